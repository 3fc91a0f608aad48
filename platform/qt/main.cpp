// The viewer's main(): Qt's application object, then the shell's entry
// routine, which registers the class, opens the window and runs the loop.
#include <unistd.h>

#include <QApplication>
#include <string>

#include "platform/installed/data_folder.h"
#include "platform/qt/qt_platform.h"
#include "shell/main_window.h"

namespace {

// The viewer reads env.map from its working folder and its chooser starts in
// objects/ there. Started from a menu, a shell or a file manager in some
// other folder, an installed viewer would end at once for want of env.map;
// it moves to the installed data folder instead. A folder that has an
// env.map of its own keeps it, as it always has.
void move_to_data_folder_without_env_map() {
    if (access("env.map", F_OK) == 0) return;
    const std::string data = installed_data_folder();
    if (data.empty()) return;
    // Should the move fail, the viewer stays and reports the missing env.map
    // as it does without an installation.
    if (chdir(data.c_str()) != 0) return;
}

}  // namespace

int main(int argc, char** argv) {
    move_to_data_folder_without_env_map();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glintvale"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    // Ties the window to the installed glintvale.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("glintvale"));
    QApplication::setWindowIcon(glintvale_window_icon());
    // The shell ends the loop itself when its window is destroyed; a message
    // box shown before the window exists must not end it either.
    QApplication::setQuitOnLastWindowClosed(false);
    // The command line is not the viewer's: Qt has taken its own options.
    return glintvale_entry(qt_instance(), nullptr, "", 1);
}
