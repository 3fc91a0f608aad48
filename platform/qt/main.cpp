// The viewer's main(): Qt's application object, then the shell's entry
// routine, which registers the class, opens the window and runs the loop.
#include <QApplication>
#include <string>

#include "platform/common/start_folder.h"
#include "platform/installed/data_folder.h"
#include "platform/qt/qt_platform.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
    // Started elsewhere than a folder with an env.map, an installed viewer
    // moves to the installed data folder.
    move_to_data_folder_without_env_map(installed_data_folder());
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
