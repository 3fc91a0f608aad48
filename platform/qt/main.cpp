// The viewer's main(): Qt's application object, the command line checked
// (refused, or its one file kept for the open after start-up) with the start
// folder, then the shell's entry routine, which registers the class, opens
// the window and runs the loop. The Windows viewer's main.cpp reads alike.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/common/start_folder.h"
#include "platform/common/viewer_arguments.h"
#include "platform/common/window_head.h"
#include "platform/installed/data_folder.h"
#include "platform/qt/qt_platform.h"
#include "shell/main_window.h"

namespace {

// Returned by take_command_line when the viewer goes on to start.
constexpr int START_THE_VIEWER = -1;

// What Qt has left of the command line after taking its own options
// (-platform, -style and the like), as platform/common's check reads it: a
// refusal is one line before any window, --help and --version their answer,
// each with the status the viewer ends with; the one file waits to open once
// the main window is up, through the menu command of its kind.
int take_command_line(int count, const char* const* words) {
    const ViewerArguments checked = check_viewer_arguments(count, words);
    if (checked.start == ViewerStart::refused) {
        std::fprintf(stderr, "%s\n", checked.message);
        return VIEWER_USAGE_STATUS;
    }
    if (checked.start == ViewerStart::answered) {
        std::fputs(checked.message, stdout);
        return 0;
    }
    // Started elsewhere than a folder with an env.map, an installed viewer
    // moves to the installed data folder; the file keeps naming what it
    // named where the viewer was started. A name longer than any path stays
    // as given, and the viewer where it was started: the open names the
    // fault then.
    static char file[START_PATH_CAPACITY];
    const char* named = checked.start == ViewerStart::open_file ? checked.path : "";
    if (std::strlen(named) < sizeof file) {
        std::memcpy(file, named, std::strlen(named) + 1);
        // The chooser and a drop give whole paths; a name typed in a shell
        // is made one, so the title and the messages read the same.
        if (file[0] != '\0') make_whole_path(file, sizeof file);
        move_to_data_folder_without_env_map(installed_data_folder().c_str(), file, sizeof file);
        named = file;
    }
    open_after_start(named);
    return START_THE_VIEWER;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version are answered before Qt needs a display.
    if (const ViewerArguments early = check_viewer_arguments(argc, argv); early.start == ViewerStart::answered) {
        std::fputs(early.message, stdout);
        return 0;
    }
    QApplication application(argc, argv);
    // Qt takes the user's locale for the whole C library, and the PLG reader
    // reads coordinates with sscanf, which then expects the locale's decimal
    // mark: "1.5" would stop at the point under a German locale and the file
    // be refused. Files are written with a point whatever the locale, so the
    // numeric part stays "C", as it is in glint and the other editions.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Glintvale"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    // Ties the window to the installed glintvale.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("glintvale"));
    QApplication::setWindowIcon(glintvale_window_icon());
    // The shell ends the loop itself when its window is destroyed; a message
    // box shown before the window exists must not end it either.
    QApplication::setQuitOnLastWindowClosed(false);
    const int status = take_command_line(argc, argv);
    if (status != START_THE_VIEWER) return status;
    return glintvale_entry(qt_instance(), nullptr, "", 1);
}
