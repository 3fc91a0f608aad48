// The real window backend: platform.h on Qt 6 Widgets.
//
// The shell sees only window procedures and messages; this file turns Qt's
// events into those messages and the shell's requests into widgets. The main
// window is a fixed-size top-level widget holding the menu bar and a client
// widget of exactly the requested logical size, which shows a QImage of
// Format_RGB32 that present_frame writes into. Dialogs are QDialogs laid out
// from the templates of resources/, in dialog units.
//
// Test hook: GLINTVALE_PALETTE_SIZE=<n> makes platform_display_palette_size
// report n instead of what the screen says, so the 16-colour refusal can be
// seen on a true-colour display.
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resources/resources.h"

struct PlatformInstance {
    int unused;
};

class ClientArea;
class TemplateDialog;

struct DialogItem {
    int32_t id;
    QWidget* widget;
};

struct PlatformWindow {
    QPointer<QWidget> widget;        // the top-level widget: main window or dialog
    WindowProcedure procedure = nullptr;  // window or dialog procedure
    bool is_dialog = false;
    bool destroyed = false;          // MSG_DESTROY delivered; nothing more reaches the procedure

    // Main window.
    ClientArea* client = nullptr;
    QMenuBar* menu_bar = nullptr;
    QImage image;
    DrawingTarget target = {};

    // Dialog.
    std::vector<DialogItem> items;   // template order
    int32_t default_id = ID_OK;
    bool ended = false;
    intptr_t result = 0;
};

namespace {

PlatformInstance g_instance = {0};

struct RegisteredClass {
    char name[64];
    WindowProcedure procedure;
    const char* menu_name;
};
RegisteredClass g_class = {};
bool g_class_registered = false;

bool g_quit_posted = false;
int g_quit_code = 0;

const char* const WINDOW_PROPERTY = "glintvale_window";

intptr_t deliver(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window == nullptr || window->destroyed || window->procedure == nullptr) return 0;
    return window->procedure(window, message, wparam, lparam);
}

void tag_widget(QWidget* widget, WindowHandle window) {
    widget->setProperty(WINDOW_PROPERTY, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(window)));
}

// The window a widget belongs to, looking through owners (a message box is
// owned by the window it was shown over).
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

// The code a key press carries to the procedure: the virtual-key numbers the
// controls know, and stable other numbers for the rest. Qt's own codes for
// punctuation collide with them ('%' is 37, the left arrow's number), so only
// keys named here keep a number of their own.
uint32_t key_code_of(const QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>(key);  // 65..90, as VK_A..VK_Z
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>(key);  // 48..57
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112u + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return KEY_SPACE;
    case Qt::Key_Left: return KEY_LEFT;
    case Qt::Key_Up: return KEY_UP;
    case Qt::Key_Right: return KEY_RIGHT;
    case Qt::Key_Down: return KEY_DOWN;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0xFF;  // a code no handler knows
    }
}

// Keys the window system keeps for itself: Alt and Alt combinations (menu
// mnemonics, Alt+F4) and F10, which opens the menu bar.
bool is_system_key(const QKeyEvent* event) {
    return event->key() == Qt::Key_Alt || event->key() == Qt::Key_AltGr || event->key() == Qt::Key_F10 ||
           (event->modifiers() & Qt::AltModifier);
}

bool is_alt_f4(const QKeyEvent* event) {
    return event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

void open_menu_bar(WindowHandle window) {
    if (window == nullptr || window->menu_bar == nullptr || window->menu_bar->actions().isEmpty()) return;
    window->menu_bar->setActiveAction(window->menu_bar->actions().first());
}

void destroy_window(WindowHandle window);

// The window that has, or is about to get, the keyboard focus. Activation
// reaches Qt only when the window system confirms it, later; until then a
// box shown right after a dialog closes (a fatal error after the file
// chooser) still finds its owner here.
WindowHandle g_focus_fallback = nullptr;

void reactivate(WindowHandle owner);

}  // namespace

// The client area: shows the window's image and turns input into messages.
class ClientArea : public QWidget {
public:
    ClientArea(WindowHandle window, int width, int height, QWidget* parent) : QWidget(parent), window_(window) {
        setFixedSize(width, height);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // platform_release_drawing_target: show what was just presented. Inside
    // our own paint event the blit follows anyway; elsewhere a repaint is
    // scheduled that only blits, since the image already holds the frame.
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

private:
    // Qt grabs the mouse while a button is down; positions outside the
    // client area are dropped so moves and releases there never reach the
    // procedure, as on a window system that does not capture the pointer.
    void deliver_mouse(uint32_t message, const QMouseEvent* event) {
        const QPointF position = event->position();
        const double x = std::floor(position.x());
        const double y = std::floor(position.y());
        if (x < 0 || y < 0 || x >= width() || y >= height()) return;
        deliver(window_, message, 0, pack_point(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
    }

    WindowHandle window_;
    bool painting_ = false;
    bool own_update_pending_ = false;
};

namespace {

// The top-level main window: the menu bar over the client area, fixed size.
class MainWindowWidget : public QWidget {
public:
    explicit MainWindowWidget(WindowHandle window)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
          window_(window) {}

protected:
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
    WindowHandle window_;
};

void build_menu_bar(QMenuBar* bar, const MenuTemplate* menu, WindowHandle window) {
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

// After a modal box or dialog the keyboard goes back to its owner, even
// without a window manager to hand it over, and the part of the owner it
// covered needs painting: a paint request the procedure sees, served by
// whatever loop runs next (the nested loop of a fatal-error box, say),
// although Qt could show the owner from its backing store.
void reactivate(WindowHandle owner) {
    QWidget* widget = widget_of(owner);
    if (widget == nullptr || !widget->isVisible()) return;
    g_focus_fallback = owner;
    widget->activateWindow();
    if (owner->client != nullptr) owner->client->update();
}

QColor button_face_colour() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }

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

}  // namespace

// A dialog laid out from a template; its procedure gets MSG_COMMAND with the
// control ids, Enter, Esc and the close box included.
class TemplateDialog : public QDialog {
public:
    TemplateDialog(WindowHandle window, QWidget* owner)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint),
          window_(window) {}

    void command(int32_t id) {
        if (window_->ended) return;
        deliver(window_, MSG_COMMAND, static_cast<uintptr_t>(static_cast<uint32_t>(id)), 0);
        // The dialog closes once the procedure has returned.
        if (window_->ended) QDialog::done(0);
    }

    void reject() override { command(ID_CANCEL); }
    void accept() override { command(ID_OK); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // A focused push button takes Enter itself; elsewhere (the edit
            // fields) Enter is the default button.
            command(window_->default_id);
            return;
        }
        if ((plain && event->key() == Qt::Key_Escape) || is_alt_f4(event)) {
            command(ID_CANCEL);
            return;
        }
        // A button's mnemonic works without Alt while the focus is not in a
        // field that takes the letter ("Nice &one!" answers to O).
        if (plain && !event->text().isEmpty() && qobject_cast<QLineEdit*>(focusWidget()) == nullptr) {
            if (QPushButton* button = button_with_mnemonic(event->text().at(0))) {
                button->click();
                return;
            }
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        command(ID_CANCEL);
    }

private:
    QPushButton* button_with_mnemonic(QChar letter) const {
        for (const DialogItem& item : window_->items) {
            auto* button = qobject_cast<QPushButton*>(item.widget);
            if (button == nullptr || !button->isEnabled()) continue;
            const QString text = button->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            if (amp >= 0 && amp + 1 < text.size() && text.at(amp + 1).toUpper() == letter.toUpper()) return button;
        }
        return nullptr;
    }

    WindowHandle window_;
};

namespace {

// Dialog base units of the template's font, as the dialog manager computes
// them: the average width of the 52 letters, rounded, and the line height.
struct DialogUnits {
    int base_x;
    int base_y;
    int x(int units) const { return (units * base_x + 2) / 4; }
    int y(int units) const { return (units * base_y + 4) / 8; }
};

DialogUnits dialog_units_of(const QFont& font) {
    QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units = {(letters / 26 + 1) / 2, metrics.height()};
    if (units.base_x < 1) units.base_x = 1;
    if (units.base_y < 1) units.base_y = 1;
    return units;
}

QWidget* make_control(const DialogControl& control, TemplateDialog* dialog, WindowHandle window) {
    const QString text = QString::fromUtf8(control.text != nullptr ? control.text : "");
    switch (control.kind) {
    case CONTROL_BUTTON: {
        auto* button = new QPushButton(text, dialog);
        button->setAutoDefault(true);
        if (control.style & STYLE_DEFAULT_BUTTON) {
            button->setDefault(true);
            window->default_id = control.id;
        }
        const int32_t id = control.id;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, id] { dialog->command(id); });
        return button;
    }
    case CONTROL_EDIT: {
        auto* edit = new QLineEdit(text, dialog);
        edit->setFrame((control.style & STYLE_BORDER) != 0);
        if (control.style & STYLE_READ_ONLY) {
            edit->setReadOnly(true);
            // A read-only field reads as text on the dialog's face.
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            edit->setPalette(palette);
        }
        return edit;
    }
    case CONTROL_STATIC: {
        auto* label = new QLabel(text, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment((control.style & STYLE_CENTRED) ? (Qt::AlignHCenter | Qt::AlignTop)
                                                            : (Qt::AlignLeft | Qt::AlignTop));
        return label;
    }
    case CONTROL_GROUP_BOX:
        return new QGroupBox(text, dialog);
    }
    return new QWidget(dialog);  // a kind this backend does not know: an empty place
}

void set_tab_order(WindowHandle window, const DialogTemplate* dialog_template) {
    QWidget* previous = nullptr;
    for (int32_t i = 0; i < dialog_template->control_count; ++i) {
        QWidget* widget = window->items[static_cast<size_t>(i)].widget;
        const DialogControl& control = dialog_template->controls[i];
        const bool focusable = control.kind == CONTROL_BUTTON || control.kind == CONTROL_EDIT;
        if (!focusable) {
            widget->setFocusPolicy(Qt::NoFocus);
            continue;
        }
        if (!(control.style & STYLE_TAB_STOP)) {
            widget->setFocusPolicy(Qt::ClickFocus);
            continue;
        }
        widget->setFocusPolicy(Qt::StrongFocus);
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void focus_first_tab_stop(WindowHandle window, const DialogTemplate* dialog_template) {
    for (int32_t i = 0; i < dialog_template->control_count; ++i) {
        if (dialog_template->controls[i].style & STYLE_TAB_STOP) {
            window->items[static_cast<size_t>(i)].widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// The top left corner of a window's client area on the screen; dialogs are
// placed relative to it.
QPoint client_origin(QWidget* owner, WindowHandle owner_window) {
    if (owner == nullptr) return QPoint(0, 0);
    QWidget* client = owner;
    if (owner_window != nullptr && !owner_window->is_dialog && owner_window->client != nullptr)
        client = owner_window->client;
    return client->mapToGlobal(QPoint(0, 0));
}

QWidget* item_widget(WindowHandle dialog, int32_t control_id) {
    if (dialog == nullptr || !dialog->is_dialog || dialog->destroyed) return nullptr;
    for (const DialogItem& item : dialog->items) {
        if (item.id == control_id) return item.widget;
    }
    return nullptr;
}

}  // namespace

InstanceHandle qt_instance() { return &g_instance; }

QIcon glintvale_window_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 64.0, size / 64.0);
        // A polished ball with its equator and a meridian, and a glint.
        QRadialGradient ball(QPointF(24, 22), 40, QPointF(22, 18));
        ball.setColorAt(0.0, QColor(255, 255, 255));
        ball.setColorAt(0.25, QColor(120, 190, 240));
        ball.setColorAt(0.6, QColor(30, 80, 160));
        ball.setColorAt(1.0, QColor(10, 20, 50));
        painter.setPen(QPen(QColor(10, 20, 50), 1.5));
        painter.setBrush(ball);
        painter.drawEllipse(QPointF(32, 32), 28, 28);
        painter.setPen(QPen(QColor(255, 255, 255, 110), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(32, 32), 28, 9);
        painter.drawEllipse(QPointF(32, 32), 11, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255));
        painter.drawEllipse(QPointF(21, 18), 4, 4);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

uint16_t platform_register_class(const WindowClass* window_class) {
    if (window_class == nullptr || window_class->procedure == nullptr || window_class->class_name == nullptr ||
        std::strlen(window_class->class_name) >= sizeof g_class.name)
        return 0;
    std::memcpy(g_class.name, window_class->class_name, std::strlen(window_class->class_name) + 1);
    g_class.procedure = window_class->procedure;
    g_class.menu_name = window_class->menu_name;
    g_class_registered = true;
    return 1;
}

WindowHandle platform_create_window(const char* class_name, const char* title, int32_t client_width,
                                    int32_t client_height) {
    if (!g_class_registered || class_name == nullptr || std::strcmp(class_name, g_class.name) != 0) return nullptr;
    if (client_width <= 0 || client_height <= 0 || qApp == nullptr) return nullptr;

    auto* window = new PlatformWindow;
    window->procedure = g_class.procedure;
    window->image = QImage(client_width, client_height, QImage::Format_RGB32);
    // Until a frame covers it the client area shows the button face.
    window->image.fill(button_face_colour());
    window->target = {reinterpret_cast<uint32_t*>(window->image.bits()), client_width, client_height,
                      static_cast<int32_t>(window->image.bytesPerLine() / 4)};

    auto* widget = new MainWindowWidget(window);
    window->widget = widget;
    tag_widget(widget, window);
    widget->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's size follows its fixed contents: no sizing, no maximising.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (const MenuTemplate* menu = find_menu_template(g_class.menu_name)) {
        window->menu_bar = new QMenuBar(widget);
        build_menu_bar(window->menu_bar, menu, window);
        layout->setMenuBar(window->menu_bar);
    }
    window->client = new ClientArea(window, client_width, client_height, widget);
    layout->addWidget(window->client);
    widget->setFocusProxy(window->client);

    if (deliver(window, MSG_CREATE, 0, 0) == -1) {
        window->destroyed = true;
        widget->deleteLater();
        return nullptr;
    }
    return window;
}

void platform_show_window(WindowHandle window) {
    QWidget* widget = widget_of(window);
    if (widget == nullptr) return;
    widget->show();
    widget->raise();
    widget->activateWindow();
    g_focus_fallback = window;
    if (window->client != nullptr) window->client->setFocus(Qt::ActiveWindowFocusReason);
    // The first paint happens now, as the window appears.
    deliver(window, MSG_PAINT, 0, 0);
}

int platform_run_message_loop() {
    if (g_quit_posted || qApp == nullptr) return g_quit_code;
    const int code = QApplication::exec();
    return g_quit_posted ? g_quit_code : code;
}

void platform_post_quit(int exit_code) {
    g_quit_posted = true;
    g_quit_code = exit_code;
    // Leaves every running loop, nested ones included.
    QCoreApplication::exit(exit_code);
}

void platform_post_close(WindowHandle window) {
    if (window == nullptr || qApp == nullptr) return;
    QMetaObject::invokeMethod(qApp, [window] { deliver(window, MSG_CLOSE, 0, 0); }, Qt::QueuedConnection);
}

intptr_t platform_default_procedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message == MSG_CLOSE && window != nullptr && !window->is_dialog) destroy_window(window);
    return 0;
}

WindowHandle platform_focus_window() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) focus = QApplication::activeWindow();
    if (focus != nullptr) return window_of(focus);
    QWidget* fallback = widget_of(g_focus_fallback);
    return fallback != nullptr && fallback->isVisible() ? g_focus_fallback : nullptr;
}

void platform_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind) {
    const QMessageBox::Icon icon = kind == MESSAGE_BOX_STOP ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromUtf8(caption != nullptr ? caption : ""),
                    QString::fromUtf8(text != nullptr ? text : ""), QMessageBox::Ok, widget_of(owner));
    box.setTextFormat(Qt::PlainText);
    box.exec();
    reactivate(owner);
}

intptr_t platform_dialog_box(InstanceHandle, const char* template_name, WindowHandle owner,
                             DialogProcedure procedure, intptr_t init_param) {
    const DialogTemplate* dialog_template = find_dialog_template(template_name);
    if (dialog_template == nullptr || procedure == nullptr) return -1;
    QWidget* owner_widget = widget_of(owner);

    PlatformWindow window;
    window.procedure = procedure;
    window.is_dialog = true;
    TemplateDialog dialog(&window, owner_widget);
    window.widget = &dialog;
    tag_widget(&dialog, &window);
    dialog.setWindowTitle(QString::fromUtf8(dialog_template->caption));
    dialog.setModal(true);

    QFont font(QString::fromUtf8(dialog_template->font_name));
    font.setPointSize(dialog_template->font_points);
    dialog.setFont(font);
    const DialogUnits units = dialog_units_of(font);

    window.items.reserve(static_cast<size_t>(dialog_template->control_count));
    for (int32_t i = 0; i < dialog_template->control_count; ++i) {
        const DialogControl& control = dialog_template->controls[i];
        QWidget* widget = make_control(control, &dialog, &window);
        widget->setGeometry(units.x(control.x), units.y(control.y), units.x(control.width),
                            units.y(control.height));
        window.items.push_back({control.id, widget});
    }
    // A group box frames the controls; it must not cover them.
    for (const DialogItem& item : window.items) {
        if (qobject_cast<QGroupBox*>(item.widget) != nullptr) item.widget->lower();
    }
    set_tab_order(&window, dialog_template);
    dialog.setFixedSize(units.x(dialog_template->width), units.y(dialog_template->height));
    dialog.move(client_origin(owner_widget, owner) + QPoint(units.x(dialog_template->x), units.y(dialog_template->y)));

    if (deliver(&window, MSG_INIT_DIALOG, 0, init_param) != 0) focus_first_tab_stop(&window, dialog_template);
    if (!window.ended) dialog.exec();
    window.destroyed = true;
    if (g_focus_fallback == &window) g_focus_fallback = nullptr;
    reactivate(owner);
    return window.result;
}

void platform_set_item_text(WindowHandle dialog, int32_t control_id, const char* text) {
    QWidget* widget = item_widget(dialog, control_id);
    const QString value = QString::fromUtf8(text != nullptr ? text : "");
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(value);
    }
}

int32_t platform_get_item_text(WindowHandle dialog, int32_t control_id, char* buffer, int32_t max_count) {
    if (buffer == nullptr || max_count <= 0) return 0;
    buffer[0] = '\0';
    QWidget* widget = item_widget(dialog, control_id);
    QString value;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        value = edit->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        value = label->text();
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        value = button->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        value = group->title();
    }
    const QByteArray bytes = value.toUtf8();
    const int32_t count = static_cast<int32_t>(std::min<qsizetype>(bytes.size(), max_count - 1));
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(count));
    buffer[count] = '\0';
    return count;
}

void platform_end_dialog(WindowHandle dialog, intptr_t result) {
    if (dialog == nullptr || !dialog->is_dialog) return;
    dialog->ended = true;
    dialog->result = result;
}

bool platform_choose_open_file(WindowHandle owner, const char* filter_name, const char* pattern,
                               const char* initial_folder, char* path, size_t capacity) {
    if (path == nullptr || capacity == 0) return false;
    // Qt's own dialog, not the desktop's: it behaves the same everywhere,
    // under Xvfb included.
    QFileDialog dialog(widget_of(owner));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The chooser does not insist that the file exist; opening it decides.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(filter_name != nullptr ? filter_name : ""),
                                                        QString::fromUtf8(pattern != nullptr ? pattern : "*")));
    if (initial_folder != nullptr && initial_folder[0] != '\0') dialog.setDirectory(QFile::decodeName(initial_folder));
    // The previous choice as the file name; a full path also picks its folder.
    if (path[0] != '\0') dialog.selectFile(QFile::decodeName(path));
    const int answer = dialog.exec();
    reactivate(owner);
    if (answer != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    const QByteArray bytes = QFile::encodeName(chosen.first());
    // A path that does not fit is a failure, never a shortened path that
    // might name another file.
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= capacity) return false;
    std::memcpy(path, bytes.constData(), static_cast<size_t>(bytes.size()));
    path[bytes.size()] = '\0';
    return true;
}

void platform_set_window_title(WindowHandle window, const char* title) {
    if (QWidget* widget = widget_of(window)) widget->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
}

// Qt validates the update region itself.
void platform_begin_paint(WindowHandle) {}
void platform_end_paint(WindowHandle) {}

void platform_paint_now(WindowHandle window) { deliver(window, MSG_PAINT, 0, 0); }

int32_t platform_display_palette_size() {
    if (const char* forced = std::getenv("GLINTVALE_PALETTE_SIZE")) return static_cast<int32_t>(std::atoi(forced));
    // Screens of 8 bits or fewer are palette screens; deeper ones have none.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && screen->depth() > 0 && screen->depth() <= 8) return 1 << screen->depth();
    return 0;
}

DrawingTarget* platform_acquire_drawing_target(WindowHandle window) {
    if (window == nullptr || window->is_dialog || window->destroyed || window->image.isNull()) return nullptr;
    return &window->target;
}

void platform_release_drawing_target(WindowHandle window, DrawingTarget*) {
    if (window == nullptr || window->destroyed || window->client == nullptr) return;
    window->client->show_presented_image();
}

void platform_exit_process(int status) {
    std::fflush(nullptr);
    std::exit(status);
}
