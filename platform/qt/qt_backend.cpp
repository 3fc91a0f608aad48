#include "platform/qt/qt_backend.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>

namespace qt_backend {

namespace {

const char* const WINDOW_PROPERTY = "glintvale_window";

}  // namespace

WindowHandle g_focus_fallback = nullptr;

void tag_widget(QWidget* widget, WindowHandle window) {
    widget->setProperty(WINDOW_PROPERTY, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(window)));
}

WindowHandle window_of(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        QVariant tag = w->property(WINDOW_PROPERTY);
        if (tag.isValid()) {
            auto* window = reinterpret_cast<WindowHandle>(tag.value<quintptr>());
            if (!window->destroyed) return window;
        }
    }
    return nullptr;
}

QWidget* widget_of(WindowHandle window) {
    if (window == nullptr || window->destroyed) return nullptr;
    return qt_window(window)->widget.data();
}

// Even without a window manager to hand the keyboard over, it goes back to
// the owner; and the part of the owner the box covered needs painting: a
// paint request the procedure sees, served by whatever loop runs next (the
// nested loop of a fatal-error box, say), although Qt could show the owner
// from its backing store.
void reactivate(WindowHandle owner) {
    QWidget* widget = widget_of(owner);
    if (widget == nullptr || !widget->isVisible()) return;
    g_focus_fallback = owner;
    widget->activateWindow();
    if (QWidget* client = qt_window(owner)->client) client->update();
}

void destroy_window(WindowHandle window) {
    if (!deliver_destroy(window)) return;
    if (g_focus_fallback == window) g_focus_fallback = nullptr;
    if (QWidget* widget = qt_window(window)->widget.data()) {
        widget->hide();
        widget->deleteLater();
    }
    // The record stays: queued events may still name it, and they find it
    // destroyed.
}

QColor button_face_colour() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }

void queue_open_through_command(WindowHandle window, const QByteArray& path, int32_t command) {
    QMetaObject::invokeMethod(
        qApp, [window, path, command] { open_through_command(window, path.constData(), command); },
        Qt::QueuedConnection);
}

}  // namespace qt_backend
