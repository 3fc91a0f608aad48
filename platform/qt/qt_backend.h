// What every part of the Qt backend shares: its part of the record behind
// each window handle and the helpers around it. Internal to platform/qt;
// the shell sees only platform.h.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "platform/common/window_head.h"
#include "platform/platform.h"

class QMenuBar;

struct PlatformInstance {
    int unused;
};

struct DialogItem {
    int32_t id;
    QWidget* widget;
};

// Behind the common head (platform/common/window_head.h).
struct QtWindow : PlatformWindow {
    QPointer<QWidget> widget;  // the top-level widget: main window or dialog

    // Main window.
    QWidget* client = nullptr;  // the client area of qt_window_widgets
    QMenuBar* menu_bar = nullptr;
    QImage image;
    DrawingTarget target = {};

    // Dialog.
    std::vector<DialogItem> items;  // template order
    int32_t default_id = ID_OK;
};

namespace qt_backend {

// The Qt record of a handle this backend made.
inline QtWindow* qt_window(WindowHandle window) { return static_cast<QtWindow*>(window); }

// Marks a top-level widget as the one of window, for window_of.
void tag_widget(QWidget* widget, WindowHandle window);

// The window a widget belongs to, looking through owners (a message box is
// owned by the window it was shown over).
WindowHandle window_of(QWidget* widget);

// The window's top-level widget; nullptr once it is destroyed.
QWidget* widget_of(WindowHandle window);

// The window that has, or is about to get, the keyboard focus. Activation
// reaches Qt only when the window system confirms it, later; until then a
// box shown right after a dialog closes (a fatal error after the file
// chooser) still finds its owner here.
extern WindowHandle g_focus_fallback;

// After a modal box or dialog: the keyboard back to the owner, and the part
// of it that was covered painted again.
void reactivate(WindowHandle owner);

// MSG_DESTROY, then the widget goes; the record stays for queued events.
void destroy_window(WindowHandle window);

// The client area shows the button face until a frame covers it.
QColor button_face_colour();

// Opens path in window through the menu command (File / Open, Open Model
// or Open Environment: platform/common/file_commands.h) as if path had been
// chosen in its chooser (window_head.h). Queued, like a menu command, so
// whatever delivered the file (a drop, the start-up) has finished before
// the command shows its boxes.
void queue_open_through_command(WindowHandle window, const QByteArray& path, int32_t command);

}  // namespace qt_backend
