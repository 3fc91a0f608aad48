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

// What Qt has left of the command line after taking its own options
// (-platform, -style and the like), as platform/common's check reads it: a
// refusal is one line before any window, and false; the one file waits to
// open once the main window is up, through the File / Open command.
bool take_command_line(int count, const char* const* words) {
    const ViewerArguments checked = check_viewer_arguments(count, words);
    if (checked.start == ViewerStart::refused) {
        std::fprintf(stderr, "%s\n", checked.message);
        return false;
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
        move_to_data_folder_without_env_map(installed_data_folder().c_str(), file, sizeof file);
        named = file;
    }
    open_after_start(named);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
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
    if (!take_command_line(argc, argv)) return VIEWER_USAGE_STATUS;
    return glintvale_entry(qt_instance(), nullptr, "", 1);
}
