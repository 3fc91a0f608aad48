// The real window backend: platform.h on Qt 6 Widgets.
//
// The shell sees only window procedures and messages; the backend turns Qt's
// events into those messages and the shell's requests into widgets. The main
// window is a fixed-size top-level widget holding the menu bar and a client
// widget of exactly the requested logical size, which shows a QImage of
// Format_RGB32 that present_frame writes into (qt_window_widgets). Dialogs
// are QDialogs laid out from the templates of resources/, in dialog units
// (qt_template_dialog). This file holds the entry points of platform.h.
//
// Test hook: GLINTVALE_PALETTE_SIZE=<n> makes platform_display_palette_size
// report n instead of what the screen says, so the 16-colour refusal can be
// seen on a true-colour display.
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/backend_calls.h"
#include "platform/common/file_commands.h"
#include "platform/common/window_class.h"
#include "platform/common/window_head.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_standard_dialogs.h"
#include "platform/qt/qt_template_dialog.h"
#include "platform/qt/qt_window_widgets.h"
#include "resources/resources.h"

using namespace qt_backend;

namespace {

PlatformInstance g_instance = {0};

KeptWindowClass g_class = {};

bool g_quit_posted = false;
int g_quit_code = 0;

}  // namespace

InstanceHandle qt_instance() { return &g_instance; }

QIcon glintvale_window_icon() {
    // Every size the build rendered from the one SVG; Qt picks the nearest
    // for each place the icon is shown.
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& name : icons.entryList(QDir::Files)) icon.addFile(icons.filePath(name));
    return icon;
}

uint16_t platform_register_class(const WindowClass* window_class) {
    return register_kept_window_class(&g_class, window_class);
}

WindowHandle backend_create_window(const char* class_name, const char* title, int32_t client_width,
                                   int32_t client_height) {
    if (!is_kept_window_class(g_class, class_name)) return nullptr;
    if (client_width <= 0 || client_height <= 0 || qApp == nullptr) return nullptr;

    auto* window = new QtWindow;
    window->procedure = g_class.procedure;
    window->image = QImage(client_width, client_height, QImage::Format_RGB32);
    // Until a frame covers it the client area shows the button face.
    window->image.fill(button_face_colour());
    window->target = {reinterpret_cast<uint32_t*>(window->image.bits()), client_width, client_height,
                      static_cast<int32_t>(window->image.bytesPerLine() / 4)};

    build_main_window_widgets(window, title, client_width, client_height, find_menu_template(g_class.menu_name));

    if (deliver(window, MSG_CREATE, 0, 0) == -1) {
        window->destroyed = true;
        window->widget->deleteLater();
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
    if (QWidget* client = qt_window(window)->client) client->setFocus(Qt::ActiveWindowFocusReason);
    // The first paint happens now, as the window appears.
    deliver(window, MSG_PAINT, 0, 0);
    // Then, from the message loop, the file the viewer was started with.
    if (window->is_dialog) return;
    if (const char* file = take_file_to_open_after_start())
        queue_open_through_command(window, QByteArray(file), command_for_named_file(file));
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
    QMetaObject::invokeMethod(
        qApp, [window] { deliver(window, MSG_CLOSE, 0, 0); }, Qt::QueuedConnection);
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

void backend_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind) {
    wait_until_placed(widget_of(owner));
    const QMessageBox::Icon icon = kind == MESSAGE_BOX_STOP ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok, widget_of(owner));
    box.setTextFormat(Qt::PlainText);
    fit_box_to_caption(&box);
    box.exec();
    reactivate(owner);
}

intptr_t platform_dialog_box(InstanceHandle, const char* template_name, WindowHandle owner, DialogProcedure procedure,
                             intptr_t init_param) {
    const DialogTemplate* dialog_template = find_dialog_template(template_name);
    if (dialog_template == nullptr || procedure == nullptr) return -1;
    return run_template_dialog(dialog_template, owner, procedure, init_param);
}

void backend_set_item_text(WindowHandle dialog, int32_t control_id, const char* text) {
    QWidget* widget = dialog_item_widget(dialog, control_id);
    const QString value = QString::fromUtf8(text);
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
    QWidget* widget = dialog_item_widget(dialog, control_id);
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

bool backend_choose_open_file(WindowHandle owner, const char* filter_name, const char* pattern,
                              const char* initial_folder, char* path, size_t capacity) {
    // Qt's own dialog, not the desktop's: it behaves the same everywhere,
    // under Xvfb included.
    QFileDialog dialog(widget_of(owner));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The chooser does not insist that the file exist; opening it decides.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Several patterns come as "*.a;*.b"; Qt's filter lists them with spaces.
    const QString patterns = QString::fromUtf8(pattern).replace(QLatin1Char(';'), QLatin1Char(' '));
    dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(filter_name), patterns));
    if (initial_folder[0] != '\0') dialog.setDirectory(QFile::decodeName(initial_folder));
    // The previous choice as the file name; a full path also picks its folder.
    if (path[0] != '\0') dialog.selectFile(QFile::decodeName(path));
    size_file_chooser(&dialog);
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

void backend_set_window_title(WindowHandle window, const char* title) {
    if (QWidget* widget = widget_of(window)) widget->setWindowTitle(QString::fromUtf8(title));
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
    if (window == nullptr || window->is_dialog || window->destroyed || qt_window(window)->image.isNull())
        return nullptr;
    return &qt_window(window)->target;
}

void platform_release_drawing_target(WindowHandle window, DrawingTarget*) {
    if (window == nullptr || window->destroyed || qt_window(window)->client == nullptr) return;
    show_presented_image(qt_window(window));
}

void platform_exit_process(int status) {
    std::fflush(nullptr);
    std::exit(status);
}
