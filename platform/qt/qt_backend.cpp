#include "platform/qt/qt_backend.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>

#include "platform/common/pending_open.h"

namespace qt_backend {

namespace {

const char* const WINDOW_PROPERTY = "glintvale_window";

}  // namespace

WindowHandle g_focus_fallback = nullptr;

intptr_t deliver(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window == nullptr || window->destroyed || window->procedure == nullptr) return 0;
    return window->procedure(window, message, wparam, lparam);
}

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
    return window->widget.data();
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
    if (owner->client != nullptr) owner->client->update();
}

void destroy_window(WindowHandle window) {
    if (window == nullptr || window->destroyed) return;
    deliver(window, MSG_DESTROY, 0, 0);
    window->destroyed = true;
    if (g_focus_fallback == window) g_focus_fallback = nullptr;
    if (QWidget* widget = window->widget.data()) {
        widget->hide();
        widget->deleteLater();
    }
    // The record stays: queued events may still name it, and they find it
    // destroyed.
}

QColor button_face_colour() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }

void open_through_command(WindowHandle window, const QByteArray& path, int32_t command) {
    QMetaObject::invokeMethod(
        qApp,
        [window, path, command] {
            set_pending_open(path.constData());
            deliver(window, MSG_COMMAND, static_cast<uintptr_t>(command), 0);
            // Whatever the command did, no later chooser may answer with it.
            clear_pending_open();
        },
        Qt::QueuedConnection);
}

}  // namespace qt_backend
