#include "platform/qt/qt_template_dialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_keys.h"
#include "resources/resources.h"

namespace qt_backend {

namespace {

// A dialog laid out from a template; its procedure gets MSG_COMMAND with the
// control ids, Enter, Esc and the close box included.
class TemplateDialog : public QDialog {
public:
    TemplateDialog(QtWindow* window, QWidget* owner)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint),
          window_(window) {}

    // Nothing is delivered once the dialog has ended, so a late click or key cannot reach the
    // procedure again. The cast through uint32_t keeps a negative id from being sign-extended: -1
    // arrives as 0xFFFFFFFF. QDialog::done() ends exec() without passing through accept() or
    // reject(), which would come back here.
    void command(int32_t id) {
        if (window_->ended) return;
        deliver(window_, MSG_COMMAND, static_cast<uintptr_t>(static_cast<uint32_t>(id)), 0);
        // The dialog closes once the procedure has returned.
        if (window_->ended) QDialog::done(0);
    }

    // Qt's own accept and reject become commands, so the dialog stays open until the procedure
    // ends it; the base versions would close it at once.
    void reject() override { command(ID_CANCEL); }
    void accept() override { command(ID_OK); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Enter on the keypad carries KeypadModifier; masking it out makes that key count as
        // plain, while Ctrl+Enter does not.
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
        // An ignored close event leaves the dialog on the screen, so the procedure decides whether
        // ID_CANCEL closes it.
        event->ignore();
        command(ID_CANCEL);
    }

private:
    // The first enabled button in template order wins. In "Nice &one!" the ampersand is at 5, so
    // the letter compared is the "o" at 6, without regard to case; an ampersand at the very end
    // marks nothing.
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

    QtWindow* window_;
};

// Dialog base units of the template's font, as the dialog manager computes
// them: the average width of the 52 letters, rounded, and the line height.
struct DialogUnits {
    int base_x;
    int base_y;
    // A horizontal unit is a quarter of base_x and a vertical one an eighth of base_y; adding half
    // the divisor rounds to the nearest pixel. With base_x 7, 50 units give (350 + 2) / 4 = 88.
    int x(int units) const { return (units * base_x + 2) / 4; }
    int y(int units) const { return (units * base_y + 4) / 8; }
};

DialogUnits dialog_units_of(const QFont& font) {
    QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, so adding 1 before halving rounds it: 338
    // pixels give 13, then 14 / 2 = 7 for an average of 6.5.
    DialogUnits units = {(letters / 26 + 1) / 2, metrics.height()};
    if (units.base_x < 1) units.base_x = 1;
    if (units.base_y < 1) units.base_y = 1;
    return units;
}

QWidget* make_control(const DialogControl& control, TemplateDialog* dialog, QtWindow* window) {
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
        case CONTROL_GROUP_BOX: return new QGroupBox(text, dialog);
    }
    return new QWidget(dialog);  // a kind this backend does not know: an empty place
}

void set_tab_order(QtWindow* window, const DialogTemplate* dialog_template) {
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

void focus_first_tab_stop(QtWindow* window, const DialogTemplate* dialog_template) {
    for (int32_t i = 0; i < dialog_template->control_count; ++i) {
        if (dialog_template->controls[i].style & STYLE_TAB_STOP) {
            // As Tab gives it, which selects an edit field's text, as the
            // dialog manager of Windows does for the first tab stop.
            window->items[static_cast<size_t>(i)].widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// The top left corner of a window's client area on the screen; dialogs are
// placed relative to it.
QPoint client_origin(QWidget* owner, QtWindow* owner_window) {
    if (owner == nullptr) return QPoint(0, 0);
    QWidget* client = owner;
    if (owner_window != nullptr && !owner_window->is_dialog && owner_window->client != nullptr)
        client = owner_window->client;
    return client->mapToGlobal(QPoint(0, 0));
}

}  // namespace

intptr_t run_template_dialog(const DialogTemplate* dialog_template, WindowHandle owner, DialogProcedure procedure,
                             intptr_t init_param) {
    QWidget* owner_widget = widget_of(owner);

    QtWindow window;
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
        widget->setGeometry(units.x(control.x), units.y(control.y), units.x(control.width), units.y(control.height));
        window.items.push_back({control.id, widget});
    }
    // A group box frames the controls; it must not cover them.
    for (const DialogItem& item : window.items) {
        if (qobject_cast<QGroupBox*>(item.widget) != nullptr) item.widget->lower();
    }
    set_tab_order(&window, dialog_template);
    dialog.setFixedSize(units.x(dialog_template->width), units.y(dialog_template->height));
    dialog.move(client_origin(owner_widget, qt_window(owner)) +
                QPoint(units.x(dialog_template->x), units.y(dialog_template->y)));

    if (deliver(&window, MSG_INIT_DIALOG, 0, init_param) != 0) focus_first_tab_stop(&window, dialog_template);
    if (!window.ended) dialog.exec();
    window.destroyed = true;
    if (g_focus_fallback == &window) g_focus_fallback = nullptr;
    reactivate(owner);
    return window.result;
}

QWidget* dialog_item_widget(WindowHandle dialog, int32_t control_id) {
    if (dialog == nullptr || !dialog->is_dialog || dialog->destroyed) return nullptr;
    for (const DialogItem& item : qt_window(dialog)->items) {
        if (item.id == control_id) return item.widget;
    }
    return nullptr;
}

}  // namespace qt_backend
