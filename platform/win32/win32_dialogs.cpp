// The dialogs, message boxes and the file chooser of the Windows backend.
// The dialogs are built at run time from the tables of resources/ as
// in-memory DLGTEMPLATEs (dialog_template.h), so those tables stay the one
// copy of their texts and layouts.
#include "platform/common/backend_calls.h"
#include "platform/common/no_converter.h"
#include "platform/win32/win32_backend.h"

#include <commdlg.h>

#include <cstring>

#include "platform/win32/dialog_template.h"
#include "platform/win32/win32_entry.h"
#include "resources/resources.h"

Win32Window* g_innermost_dialog = nullptr;

namespace {

// The procedure's answer as the dialog manager takes it; a dialog its
// procedure ended (platform_end_dialog) closes once the procedure has
// returned.
INT_PTR answer_dialog(Win32Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    const bool handled = deliver(dialog, message, wparam, lparam) != 0;
    if (dialog->ended) EndDialog(dialog->hwnd, static_cast<INT_PTR>(dialog->result));
    return handled ? TRUE : FALSE;
}

INT_PTR CALLBACK dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<Win32Window*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
        dialog->hwnd = hwnd;
        // Nonzero: the dialog manager puts the focus on the first tab stop.
        return answer_dialog(dialog, MSG_INIT_DIALOG, 0, dialog->init_param);
    }
    auto* dialog = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (dialog == nullptr) return FALSE;  // messages before WM_INITDIALOG
    // Buttons, Enter (the default button), Esc and the close box (IDCANCEL)
    // all arrive here with the control id in the low word and the
    // notification, 0 for a click, in the high word.
    if (message == WM_COMMAND)
        return answer_dialog(dialog, MSG_COMMAND, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam));
    return FALSE;
}

// "name\0pattern\0\0", the filter list of the common dialog; false when the
// texts do not fit.
bool build_filter(const char* name, const char* pattern, char* filter, size_t capacity) {
    const size_t name_length = std::strlen(name);
    const size_t pattern_length = std::strlen(pattern);
    if (name_length + pattern_length + 3 > capacity) return false;
    std::memcpy(filter, name, name_length + 1);
    std::memcpy(filter + name_length + 1, pattern, pattern_length + 1);
    filter[name_length + pattern_length + 2] = '\0';
    return true;
}

}  // namespace

void backend_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind) {
    const UINT type = kind == MESSAGE_BOX_STOP ? (MB_OK | MB_ICONHAND) : MB_OK;
    MessageBoxA(hwnd_of(owner), text, caption, type);
}

void win32_show_error_box(const char* text, const char* caption) {
    MessageBoxA(nullptr, text != nullptr ? text : "", caption != nullptr ? caption : "", MB_OK | MB_ICONHAND);
}

void win32_show_information_box(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
}

intptr_t platform_dialog_box(InstanceHandle instance, const char* template_name, WindowHandle owner,
                             DialogProcedure procedure, intptr_t init_param) {
    const DialogTemplate* dialog_template = find_dialog_template(template_name);
    if (dialog_template == nullptr || procedure == nullptr) return -1;
    // DLGTEMPLATE and its items must start on DWORD boundaries.
    alignas(4) uint16_t words[DIALOG_TEMPLATE_WORDS];
    if (build_dialog_template(dialog_template, words, DIALOG_TEMPLATE_WORDS) == 0) return -1;

    Win32Window dialog;
    dialog.procedure = procedure;
    dialog.is_dialog = true;
    dialog.init_param = init_param;
    dialog.outer = g_innermost_dialog;
    g_innermost_dialog = &dialog;
    HINSTANCE module = reinterpret_cast<HINSTANCE>(instance);
    if (module == nullptr) module = g_class_instance;
    const INT_PTR result = DialogBoxIndirectParamA(module, reinterpret_cast<LPCDLGTEMPLATEA>(words), hwnd_of(owner),
                                                   dialog_proc, reinterpret_cast<LPARAM>(&dialog));
    g_innermost_dialog = dialog.outer;
    return static_cast<intptr_t>(result);
}

void backend_set_item_text(WindowHandle dialog, int32_t control_id, const char* text) {
    if (dialog == nullptr || !dialog->is_dialog || win32_window(dialog)->hwnd == nullptr) return;
    SetDlgItemTextA(win32_window(dialog)->hwnd, control_id, text);
}

int32_t platform_get_item_text(WindowHandle dialog, int32_t control_id, char* buffer, int32_t max_count) {
    if (buffer == nullptr || max_count <= 0) return 0;
    buffer[0] = '\0';
    if (dialog == nullptr || !dialog->is_dialog || win32_window(dialog)->hwnd == nullptr) return 0;
    const UINT count = GetDlgItemTextA(win32_window(dialog)->hwnd, control_id, buffer, max_count);
    buffer[max_count - 1] = '\0';
    return static_cast<int32_t>(count < static_cast<UINT>(max_count) ? count : static_cast<UINT>(max_count - 1));
}

bool backend_choose_open_file(WindowHandle owner, const char* filter_name, const char* pattern,
                              const char* initial_folder, char* path, size_t capacity) {
    // Room for the longest list the viewer offers, Open Model's patterns
    // of every format the converter reads (some 450 characters).
    static char filter[2048];
    if (!build_filter(filter_name, pattern, filter, sizeof filter)) return false;

    // The dialog is given a full path: how it reads a relative initial
    // folder differs between Windows versions.
    static char folder[32768];
    const char* start = nullptr;
    if (initial_folder[0] != '\0') {
        const DWORD length = GetFullPathNameA(initial_folder, sizeof folder, folder, nullptr);
        if (length > 0 && length < sizeof folder) start = folder;
    }

    // The dialog writes into its own buffer, so a cancelled dialog leaves
    // the caller's path alone; it starts with the previous choice.
    static char chosen[32768];
    const size_t room = capacity < sizeof chosen ? capacity : sizeof chosen;
    const size_t previous = strnlen(path, capacity);
    if (previous >= room) return false;
    std::memcpy(chosen, path, previous);
    chosen[previous] = '\0';

    OPENFILENAMEA request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = hwnd_of(owner);
    request.hInstance = g_class_instance;
    request.lpstrFilter = filter;
    request.nFilterIndex = 1;
    request.lpstrFile = chosen;
    request.nMaxFile = static_cast<DWORD>(room);
    request.lpstrInitialDir = start;
    // Not OFN_FILEMUSTEXIST: a typed name that names nothing reaches the
    // open command, which reports it.
    request.Flags = OFN_HIDEREADONLY;

    // Browsing may move the process's working folder, and the next open's
    // objects folder is found from it.
    static char working_folder[32768];
    const DWORD working_length = GetCurrentDirectoryA(sizeof working_folder, working_folder);
    const BOOL answered = GetOpenFileNameA(&request);
    if (working_length > 0 && working_length < sizeof working_folder) SetCurrentDirectoryA(working_folder);
    // Zero is a cancel or a failure (a path longer than the buffer among
    // them): either way nothing was chosen.
    if (!answered) return false;
    const size_t length = strnlen(chosen, room);
    if (length == 0 || length >= capacity || length >= room) return false;
    std::memcpy(path, chosen, length + 1);
    return true;
}

// The Windows edition reads PLG objects and env.map files itself; for a
// model or a picture it says what to run instead (glint is the Linux
// edition's).
ConversionResult backend_convert_file(WindowHandle, ConversionKind kind, const char* input, char*, size_t,
                                      char* message, size_t message_capacity) {
    return write_no_converter_message(kind, input, message, message_capacity);
}
void platform_discard_converted_file(const char*) {}
