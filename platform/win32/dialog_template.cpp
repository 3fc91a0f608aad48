#include "platform/win32/dialog_template.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// Every dialog of the viewer is a modal pop-up with a caption and a close
// box, laid out in the template's font.
constexpr DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The predefined window classes a template may name by atom.
constexpr uint16_t CLASS_BUTTON = 0x0080;
constexpr uint16_t CLASS_EDIT = 0x0081;
constexpr uint16_t CLASS_STATIC = 0x0082;

class TemplateWriter {
public:
    TemplateWriter(uint16_t* words, size_t capacity) : words_(words), capacity_(capacity) {}

    void word(uint16_t value) {
        if (used_ >= capacity_) {
            failed_ = true;
            return;
        }
        words_[used_++] = value;
    }

    // DWORDs are stored low word first, as the template is little-endian.
    void dword(uint32_t value) {
        word(static_cast<uint16_t>(value & 0xFFFFu));
        word(static_cast<uint16_t>(value >> 16));
    }

    // Items start on DWORD boundaries (the buffer itself is aligned).
    void align_dword() {
        if (used_ % 2 != 0) word(0);
    }

    // A NUL-terminated UTF-16 string from the table's ANSI text, in the
    // code page the A calls use.
    void text(const char* ansi) {
        if (ansi == nullptr || ansi[0] == '\0') {
            word(0);
            return;
        }
        if (failed_ || used_ >= capacity_) {
            failed_ = true;
            return;
        }
        const size_t room = capacity_ - used_;
        const int count = MultiByteToWideChar(CP_ACP, 0, ansi, -1, reinterpret_cast<wchar_t*>(words_ + used_),
                                              static_cast<int>(room < 0x7FFFFFFF ? room : 0x7FFFFFFF));
        if (count <= 0) {
            failed_ = true;
            return;
        }
        used_ += static_cast<size_t>(count);  // the terminating NUL included
    }

    size_t finish() const { return failed_ ? 0 : used_; }

private:
    uint16_t* words_;
    size_t capacity_;
    size_t used_ = 0;
    bool failed_ = false;
};

DWORD control_style(const DialogControl& control) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (control.style & STYLE_TAB_STOP) style |= WS_TABSTOP;
    if (control.style & STYLE_GROUP) style |= WS_GROUP;
    switch (control.kind) {
        case CONTROL_BUTTON: style |= (control.style & STYLE_DEFAULT_BUTTON) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON; break;
        case CONTROL_GROUP_BOX: style |= BS_GROUPBOX; break;
        case CONTROL_EDIT:
            style |= ES_LEFT;
            if (control.style & STYLE_BORDER) style |= WS_BORDER;
            if (control.style & STYLE_READ_ONLY) style |= ES_READONLY;
            if (control.style & STYLE_AUTO_HSCROLL) style |= ES_AUTOHSCROLL;
            break;
        case CONTROL_STATIC: style |= (control.style & STYLE_CENTRED) ? SS_CENTER : SS_LEFT; break;
    }
    return style;
}

uint16_t control_class(ControlKind kind) {
    switch (kind) {
        case CONTROL_EDIT: return CLASS_EDIT;
        case CONTROL_STATIC: return CLASS_STATIC;
        case CONTROL_BUTTON:
        case CONTROL_GROUP_BOX: break;
    }
    return CLASS_BUTTON;
}

// Positions and sizes are 16-bit dialog units in the template.
uint16_t unit(int32_t value) { return static_cast<uint16_t>(static_cast<int16_t>(value)); }

}  // namespace

size_t build_dialog_template(const DialogTemplate* dialog, uint16_t* words, size_t capacity) {
    if (dialog == nullptr || words == nullptr || dialog->control_count < 0 || dialog->control_count > 0xFFFF) return 0;
    TemplateWriter out(words, capacity);
    out.dword(DIALOG_STYLE);
    out.dword(0);  // extended style
    out.word(static_cast<uint16_t>(dialog->control_count));
    out.word(unit(dialog->x));
    out.word(unit(dialog->y));
    out.word(unit(dialog->width));
    out.word(unit(dialog->height));
    out.word(0);  // no menu
    out.word(0);  // the dialog class
    out.text(dialog->caption);
    out.word(static_cast<uint16_t>(dialog->font_points));
    out.text(dialog->font_name);

    for (int32_t i = 0; i < dialog->control_count; ++i) {
        const DialogControl& control = dialog->controls[i];
        out.align_dword();
        out.dword(control_style(control));
        out.dword(0);  // extended style
        out.word(unit(control.x));
        out.word(unit(control.y));
        out.word(unit(control.width));
        out.word(unit(control.height));
        // Ids are 16 bits here; -1, a static text without an id, is 0xFFFF.
        out.word(static_cast<uint16_t>(control.id));
        out.word(0xFFFF);
        out.word(control_class(control.kind));
        out.text(control.text);
        out.word(0);  // no creation data
    }
    return out.finish();
}
