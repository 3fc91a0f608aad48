#include "platform/qt/qt_window_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <unistd.h>

#include <cmath>

#include "platform/common/dropped_file.h"
#include "platform/common/file_commands.h"
#include "platform/common/start_folder.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_keys.h"
#include "resources/resources.h"

namespace qt_backend {

namespace {

void open_menu_bar(QtWindow* window) {
    if (window == nullptr || window->menu_bar == nullptr || window->menu_bar->actions().isEmpty()) return;
    window->menu_bar->setActiveAction(window->menu_bar->actions().first());
}

// The client area: shows the window's image and turns input into messages.
class ClientArea : public QWidget {
public:
    ClientArea(QtWindow* window, int width, int height, QWidget* parent) : QWidget(parent), window_(window) {
        setFixedSize(width, height);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Inside our own paint event the blit follows anyway; elsewhere a
    // repaint is scheduled that only blits, since the image already holds
    // the frame.
    void show_presented_image() {
        if (painting_) return;
        own_update_pending_ = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A repaint Qt asks for (exposure, restore) is a paint request for
        // the procedure; one we scheduled after a presentation is not, or
        // every frame would be drawn twice.
        if (!own_update_pending_) {
            painting_ = true;
            deliver(window_, MSG_PAINT, 0, 0);
            painting_ = false;
        }
        own_update_pending_ = false;
        QPainter painter(this);
        // No smooth transform: on a scaled screen each frame pixel becomes a
        // block of device pixels (nearest neighbour).
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, width(), height()), window_->image);
    }

    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key like any other here

    void keyPressEvent(QKeyEvent* event) override {
        // F10 opens the menu bar, as Alt alone does (the menu bar itself
        // handles that), so File and Options, which have no mnemonic, are
        // reachable from the keyboard.
        if (event->key() == Qt::Key_F10 && !(event->modifiers() & Qt::AltModifier)) {
            open_menu_bar(window_);
            return;
        }
        // Alt+F4 closes the window like its close box, as the window's own
        // default handling does where no window manager takes the key.
        if (is_alt_f4(event)) {
            deliver(window_, MSG_CLOSE, 0, 0);
            return;
        }
        if (is_system_key(event)) {
            QWidget::keyPressEvent(event);
            return;
        }
        deliver(window_, MSG_KEY_DOWN, key_code_of(event), 0);
    }

    void mouseMoveEvent(QMouseEvent* event) override { deliver_mouse(MSG_MOUSE_MOVE, event); }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) deliver_mouse(MSG_BUTTON_DOWN, event);
    }

    // The window class asks for no double clicks, so the second press of a
    // double click is a press like the first.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) deliver_mouse(MSG_BUTTON_UP, event);
    }

    // The vertical turn, in Qt's unit, which is the message's: 120 per
    // notch, positive away from the user. Only the client area gets it.
    void wheelEvent(QWheelEvent* event) override {
        const int delta = event->angleDelta().y();
        if (delta == 0) {
            event->ignore();
            return;
        }
        deliver(window_, MSG_MOUSE_WHEEL, static_cast<uintptr_t>(static_cast<uint32_t>(delta)), 0);
        event->accept();
    }

private:
    // Qt grabs the mouse while a button is down; positions outside the
    // client area are dropped so moves and releases there never reach the
    // procedure, as on a window system that does not capture the pointer.
    //
    // The position is taken in the top-level window, where the window system
    // gives it in whole device pixels (event->position() passes through the
    // window's place on the screen, which Qt keeps in whole logical pixels:
    // on a scaled screen half a frame pixel off). Rounded down to a frame
    // pixel it is the one whose block of device pixels holds the pointer, as
    // the frame is drawn, nearest-neighbour, from the client area's whole
    // device pixel on.
    void deliver_mouse(uint32_t message, const QMouseEvent* event) {
        const QPointF position = event->scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
        const double x = std::floor(position.x());
        const double y = std::floor(position.y());
        if (x < 0 || y < 0 || x >= width() || y >= height()) return;
        deliver(window_, message, 0, pack_point(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
    }

    QtWindow* window_;
    bool painting_ = false;
    bool own_update_pending_ = false;
};

// The file a drop offers to open: the first of the dropped files, when it
// is a local file of a kind the viewer opens (platform/common/
// file_commands.h), with its command; empty for anything else (other
// files, text, a remote address), which the window ignores. Read from the
// addresses as the file manager sent them: Qt's own decoding makes a name
// that is not UTF-8 another name (dropped_file.h).
QByteArray dropped_file(const QMimeData* data, int32_t* command) {
    *command = 0;
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return QByteArray();
    QByteArray list = data->data(QStringLiteral("text/uri-list"));
    if (list.isEmpty()) list = data->urls().first().toEncoded();
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    static char path[START_PATH_CAPACITY];
    if (!dropped_local_path(list.constData(), static_cast<size_t>(list.size()), host, path, sizeof path)) {
        return QByteArray();
    }
    *command = command_for_dropped_file(path);
    return *command != 0 ? QByteArray(path) : QByteArray();
}

// The client area lies under the menu bar. On a screen scaled by a
// fraction, a menu bar of 23 logical pixels at 1.5 would end half-way
// through a device pixel, and with it the client area's first row: the
// frame would begin and end on half rows, its first row lost under the
// menu bar. The menu bar takes the least height of at least its own that is
// a whole number of device pixels.
void start_client_on_a_device_pixel(QMenuBar* bar) {
    const qreal scale = bar->devicePixelRatioF();
    const int natural = bar->sizeHint().height();
    for (int height = natural; height < natural + 16; ++height) {
        const qreal device = height * scale;
        if (std::abs(device - std::round(device)) < 1e-6) {
            bar->setFixedHeight(height);
            return;
        }
    }
}

// The top-level main window: the menu bar over the client area, fixed size.
class MainWindowWidget : public QWidget {
public:
    explicit MainWindowWidget(QtWindow* window)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
          window_(window) {
        setAcceptDrops(true);
    }

protected:
    // A .plg file dropped anywhere on the window opens as if chosen in
    // File / Open, a model as in Open Model, an env.map or a picture as in
    // Open Environment. While a dialog or a box is up the window takes
    // none, as it takes no other input then.
    void dragEnterEvent(QDragEnterEvent* event) override {
        int32_t command = 0;
        if (QApplication::activeModalWidget() == nullptr && !dropped_file(event->mimeData(), &command).isEmpty()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    void dropEvent(QDropEvent* event) override {
        int32_t command = 0;
        const QByteArray path = dropped_file(event->mimeData(), &command);
        if (path.isEmpty() || QApplication::activeModalWidget() != nullptr) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        queue_open_through_command(window_, path, command);
    }

    // The close box and Alt+F4 ask the procedure; its default handling
    // destroys the window.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        deliver(window_, MSG_CLOSE, 0, 0);
    }

    // Restoring a minimised window is a paint request, which redraws the
    // frame from the current view.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized) &&
                window_->client != nullptr)
                window_->client->update();
        }
        QWidget::changeEvent(event);
    }

private:
    QtWindow* window_;
};

void build_menu_bar(QMenuBar* bar, const MenuTemplate* menu, QtWindow* window) {
    for (int32_t p = 0; p < menu->popup_count; ++p) {
        const MenuPopup& popup = menu->popups[p];
        QMenu* qmenu = bar->addMenu(QString::fromUtf8(popup.text));
        for (int32_t i = 0; i < popup.item_count; ++i) {
            const MenuItem& item = popup.items[i];
            if (item.text == nullptr) {
                qmenu->addSeparator();
                continue;
            }
            QAction* action = qmenu->addAction(QString::fromUtf8(item.text));
            action->setMenuRole(QAction::NoRole);
            const int32_t id = item.id;
            // Queued, so the menu has closed before the command runs its
            // dialogs, as a menu command arrives on its own message.
            QObject::connect(action, &QAction::triggered, bar, [window, id] {
                QMetaObject::invokeMethod(
                    qApp, [window, id] { deliver(window, MSG_COMMAND, static_cast<uintptr_t>(id), 0); },
                    Qt::QueuedConnection);
            });
        }
    }
}

}  // namespace

void build_main_window_widgets(QtWindow* window, const char* title, int32_t client_width, int32_t client_height,
                               const MenuTemplate* menu) {
    auto* widget = new MainWindowWidget(window);
    window->widget = widget;
    tag_widget(widget, window);
    widget->setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's size follows its fixed contents: no sizing, no maximising.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (menu != nullptr) {
        window->menu_bar = new QMenuBar(widget);
        build_menu_bar(window->menu_bar, menu, window);
        layout->setMenuBar(window->menu_bar);
        start_client_on_a_device_pixel(window->menu_bar);
    }
    window->client = new ClientArea(window, client_width, client_height, widget);
    layout->addWidget(window->client);
    widget->setFocusProxy(window->client);
}

void show_presented_image(QtWindow* window) { static_cast<ClientArea*>(window->client)->show_presented_image(); }

}  // namespace qt_backend
