// The native Windows backend: platform.h on the Win32 API itself.
//
// The calls are the ANSI ones, since every text the viewer shows is a byte
// string: RegisterClassA, CreateWindowA, MessageBoxA, GetOpenFileNameA,
// SetWindowTextA. The main window's messages become ours one for one (the
// virtual-key codes already are the key codes the controls know); the menu
// bar and the dialogs are built at run time from the tables of resources/,
// the dialogs as in-memory DLGTEMPLATEs, so those tables stay the one copy
// of their texts and layouts. Frames go into a 600 x 400 top-down 32-bit DIB
// section and reach the window with one BitBlt.
//
// On a scaled display (the manifest declares the program DPI-aware, so the
// system does not blur it by stretching the window's image) the client area
// is the frame at the display's whole-number factor, 2 at 200 %, and every
// frame pixel a block of factor x factor screen pixels by nearest-neighbour
// stretching; the mouse positions are mapped back to frame pixels, so the
// shell sees a 600 x 400 window at any factor. A display between whole
// factors (150 %) takes the factor below it: an uneven stretch would show
// every other row and column twice.
//
// A file named on the command line or dropped on the window opens through
// the shell's own File / Open command: the file waits as the pending open,
// which the chooser answers with instead of showing the dialog.
//
// Test hooks: GLINTVALE_PALETTE_SIZE=<n> makes platform_display_palette_size
// report n instead of what the display says, as in the Qt backend, so the
// 16-colour refusal can be seen on a true-colour display.
// GLINTVALE_DISPLAY_DEVICE=palette:<n> or true-colour:<n> stands in for the
// display device's own two answers (whether it is a palette device, and its
// SIZEPALETTE), which Wine cannot be made to give: it has no 16-colour mode,
// and a true-colour display of Wine's answers 0 either way.
#include "platform/common/backend_calls.h"
#include "platform/common/no_converter.h"
#include "platform/common/pending_open.h"
#include "platform/common/viewer_arguments.h"
#include "platform/common/window_class.h"
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/dialog_template.h"
#include "platform/win32/win32_entry.h"
#include "resources/resources.h"

struct PlatformWindow {
    HWND hwnd = nullptr;
    WindowProcedure procedure = nullptr;  // window or dialog procedure
    bool is_dialog = false;

    // Main window.
    bool creating = false;        // inside CreateWindowA, before WM_CREATE has returned
    bool create_refused = false;  // the procedure answered MSG_CREATE with -1
    bool destroyed = false;       // MSG_DESTROY delivered; nothing more reaches the procedure
    bool painting = false;        // between BeginPaint and EndPaint
    PAINTSTRUCT paint = {};
    HDC frame_dc = nullptr;  // memory DC holding the DIB section
    HBITMAP frame_bitmap = nullptr;
    HGDIOBJ replaced_bitmap = nullptr;
    DrawingTarget target = {};
    int32_t scale = 1;               // screen pixels per frame pixel, each way
    bool pressed_in_client = false;  // a button press reached the shell and its release has not

    // Dialog.
    intptr_t init_param = 0;
    PlatformWindow* outer = nullptr;  // the dialog this one was opened over, if any
};

namespace {

constexpr DWORD MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Posted to the main window by the message loop: open the argument.
constexpr UINT WM_OPEN_ARGUMENT = WM_APP + 1;

KeptWindowClass g_class = {};
HINSTANCE g_class_instance = nullptr;

// The one main window; the shell never opens a second.
PlatformWindow g_main;

// The dialogs open now, innermost first, for platform_focus_window.
PlatformWindow* g_innermost_dialog = nullptr;

intptr_t deliver(PlatformWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window == nullptr || window->destroyed || window->procedure == nullptr) return 0;
    return window->procedure(window, message, wparam, lparam);
}

// The mouse messages carry the position in the low 32 bits of lParam, x in
// the low and y in the high 16 bits, which is how ours carry it too.
intptr_t point_of(LPARAM lparam) { return static_cast<intptr_t>(static_cast<uint32_t>(lparam)); }

// The same position in frame pixels: divided by the scale, rounding down,
// so each block of screen pixels is its one frame pixel. Signed, because a
// position left of or above the client area is negative.
intptr_t frame_point_of(const PlatformWindow* window, LPARAM lparam) {
    if (window->scale == 1) return point_of(lparam);
    const int32_t scale = window->scale;
    const int32_t x = static_cast<int16_t>(static_cast<uint16_t>(lparam & 0xFFFF));
    const int32_t y = static_cast<int16_t>(static_cast<uint16_t>((lparam >> 16) & 0xFFFF));
    const int32_t frame_x = (x >= 0 ? x : x - (scale - 1)) / scale;
    const int32_t frame_y = (y >= 0 ? y : y - (scale - 1)) / scale;
    return pack_point(static_cast<uint16_t>(frame_x), static_cast<uint16_t>(frame_y));
}

// The display's whole-number scale: its pixels per logical inch over the
// 96 of an unscaled display, rounded down. Capped so that the client area's
// positions still fit the 16-bit fields of the mouse messages.
constexpr int32_t LARGEST_SCALE = 8;

int32_t display_scale() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 1;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const int32_t scale = dpi / 96;
    if (scale < 1) return 1;
    return scale < LARGEST_SCALE ? scale : LARGEST_SCALE;
}

// The argument, opened once the message loop runs, after the window has
// been shown and painted.
char g_argument[32768 * 3];
bool g_open_at_start = false;

// Whether a name ends in ".plg", in any case, as the chooser's filter and
// the browser's drop take it.
bool has_plg_suffix(const char* name) {
    const size_t length = std::strlen(name);
    if (length < 4) return false;
    const char* suffix = name + length - 4;
    return suffix[0] == '.' && (suffix[1] == 'p' || suffix[1] == 'P') && (suffix[2] == 'l' || suffix[2] == 'L') &&
           (suffix[3] == 'g' || suffix[3] == 'G');
}

// Opens through the shell's own command, as File / Open with this file
// chosen would: same title, same reset, same messages.
void open_through_command(PlatformWindow* window, const char* path);

// A drop of files from Explorer: the first one when it is a .plg file,
// nothing otherwise.
void open_dropped_file(PlatformWindow* window, HDROP drop) {
    static wchar_t name[32768];
    static char utf8[32768 * 3];
    bool named = false;
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
        if (length > 0 && length < 32768 && DragQueryFileW(drop, 0, name, length + 1) == length)
            named = WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr) != 0;
    }
    // The drop's memory is the system's to free before the open, which may
    // end the process with a box.
    DragFinish(drop);
    if (named && has_plg_suffix(utf8)) open_through_command(window, utf8);
}

// The menu bar from the template: pop-ups in order, items with their ids,
// separators where the table has no text.
HMENU build_menu(const MenuTemplate* menu) {
    if (menu == nullptr) return nullptr;
    HMENU bar = CreateMenu();
    if (bar == nullptr) return nullptr;
    for (int32_t p = 0; p < menu->popup_count; ++p) {
        const MenuPopup& popup = menu->popups[p];
        HMENU items = CreatePopupMenu();
        if (items == nullptr) {
            DestroyMenu(bar);
            return nullptr;
        }
        for (int32_t i = 0; i < popup.item_count; ++i) {
            const MenuItem& item = popup.items[i];
            if (item.text == nullptr)
                AppendMenuA(items, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenuA(items, MF_STRING, static_cast<UINT_PTR>(static_cast<uint32_t>(item.id)), item.text);
        }
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(items), popup.text);
    }
    return bar;
}

// The frame's home: a top-down 32-bit DIB section (row 0 at the top, each
// pixel 0x00RRGGBB in memory order blue, green, red, unused), selected into
// a memory DC from which one BitBlt shows it.
bool create_frame_surface(PlatformWindow* window, int32_t width, int32_t height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    window->frame_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (window->frame_bitmap == nullptr || bits == nullptr) return false;
    window->frame_dc = CreateCompatibleDC(nullptr);
    if (window->frame_dc == nullptr) return false;
    window->replaced_bitmap = SelectObject(window->frame_dc, window->frame_bitmap);
    // 32-bit rows are always a whole number of DWORDs: no padding.
    window->target = {static_cast<uint32_t*>(bits), width, height, width};
    return true;
}

void release_frame_surface(PlatformWindow* window) {
    if (window->frame_dc != nullptr) {
        if (window->replaced_bitmap != nullptr) SelectObject(window->frame_dc, window->replaced_bitmap);
        DeleteDC(window->frame_dc);
    }
    if (window->frame_bitmap != nullptr) DeleteObject(window->frame_bitmap);
    window->frame_dc = nullptr;
    window->frame_bitmap = nullptr;
    window->replaced_bitmap = nullptr;
    window->target = {};
}

LRESULT CALLBACK main_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    PlatformWindow* window = &g_main;
    // The first messages arrive inside CreateWindowA, before it has
    // returned the handle.
    if (window->creating && window->hwnd == nullptr) window->hwnd = hwnd;
    if (hwnd == window->hwnd && message == WM_NCDESTROY) {
        // The last message of the window: the frame has nowhere to go now.
        window->destroyed = true;
        release_frame_surface(window);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    if (hwnd != window->hwnd || window->destroyed) return DefWindowProcA(hwnd, message, wparam, lparam);

    switch (message) {
        case WM_CREATE:
            if (deliver(window, MSG_CREATE, 0, 0) == -1) {
                window->create_refused = true;
                return -1;
            }
            return 0;
        case WM_DESTROY:
            // A window whose creation was refused was never the shell's.
            if (!window->create_refused) deliver(window, MSG_DESTROY, 0, 0);
            window->destroyed = true;
            return 0;
        case WM_PAINT:
            deliver(window, MSG_PAINT, 0, 0);
            // A procedure that did not validate the update region would be
            // asked again at once, for ever.
            if (window->painting) {
                EndPaint(hwnd, &window->paint);
                window->painting = false;
            }
            ValidateRect(hwnd, nullptr);
            return 0;
        case WM_CLOSE: deliver(window, MSG_CLOSE, 0, 0); return 0;
        case WM_KEYDOWN: deliver(window, MSG_KEY_DOWN, static_cast<uintptr_t>(wparam), 0); return 0;
        case WM_COMMAND:
            deliver(window, MSG_COMMAND, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam));
            return 0;
        case WM_MOUSEMOVE: deliver(window, MSG_MOUSE_MOVE, 0, frame_point_of(window, lparam)); return 0;
        case WM_LBUTTONDOWN:
            window->pressed_in_client = true;
            deliver(window, MSG_BUTTON_DOWN, 0, frame_point_of(window, lparam));
            return 0;
        case WM_LBUTTONUP:
            // A release whose press went elsewhere, say the second click of
            // a double click that closed the file dialog above the client
            // area, is not the end of a drag.
            if (!window->pressed_in_client) return 0;
            window->pressed_in_client = false;
            deliver(window, MSG_BUTTON_UP, 0, frame_point_of(window, lparam));
            return 0;
        case WM_MOUSEWHEEL: {
            // The position is on the screen; only a wheel turned over the
            // client area is the viewer's.
            POINT pointer = {static_cast<int16_t>(static_cast<uint16_t>(lparam & 0xFFFF)),
                             static_cast<int16_t>(static_cast<uint16_t>((lparam >> 16) & 0xFFFF))};
            RECT client = {};
            if (!ScreenToClient(hwnd, &pointer) || !GetClientRect(hwnd, &client) || !PtInRect(&client, pointer))
                return 0;
            const int32_t delta = static_cast<int16_t>(HIWORD(wparam));
            deliver(window, MSG_MOUSE_WHEEL, static_cast<uintptr_t>(static_cast<intptr_t>(delta)), 0);
            return 0;
        }
        case WM_DROPFILES:
            // While a dialog or box of the viewer's is up (the window is
            // disabled then) an open would run inside it: the drop is
            // ignored, as the browser edition ignores one under a dialog.
            if (!IsWindowEnabled(hwnd)) {
                DragFinish(reinterpret_cast<HDROP>(wparam));
                return 0;
            }
            open_dropped_file(window, reinterpret_cast<HDROP>(wparam));
            return 0;
        case WM_OPEN_ARGUMENT: open_through_command(window, g_argument); return 0;
        default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

void open_through_command(PlatformWindow* window, const char* path) {
    set_pending_open(path);
    deliver(window, MSG_COMMAND, static_cast<uintptr_t>(CMD_OPEN), 0);
    // A command that asked for no file leaves none waiting for the next.
    clear_pending_open();
}

INT_PTR CALLBACK dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<PlatformWindow*>(lparam);
        SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
        dialog->hwnd = hwnd;
        // Nonzero: the dialog manager puts the focus on the first tab stop.
        return deliver(dialog, MSG_INIT_DIALOG, 0, dialog->init_param) != 0 ? TRUE : FALSE;
    }
    auto* dialog = reinterpret_cast<PlatformWindow*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (dialog == nullptr) return FALSE;  // messages before WM_INITDIALOG
    // Buttons, Enter (the default button), Esc and the close box (IDCANCEL)
    // all arrive here with the control id in the low word and the
    // notification, 0 for a click, in the high word.
    if (message == WM_COMMAND)
        return deliver(dialog, MSG_COMMAND, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam)) != 0 ? TRUE
                                                                                                                : FALSE;
    return FALSE;
}

HWND hwnd_of(WindowHandle window) {
    if (window == nullptr || window->destroyed) return nullptr;
    return window->hwnd;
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

uint16_t platform_register_class(const WindowClass* window_class) {
    if (!window_class_acceptable(window_class)) return 0;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(window_class->instance);
    if (instance == nullptr) instance = GetModuleHandleA(nullptr);

    WNDCLASSA wc = {};
    wc.style = 0;
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = instance;
    // The viewer's own icon (resource 1); the default one when it is missing.
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    if (wc.hIcon == nullptr) wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Until a frame covers it the client area shows the button face.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    // The menu is built from its table when the window is created: a class
    // can only name a menu of the executable's resources.
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = window_class->class_name;
    const ATOM atom = RegisterClassA(&wc);
    if (atom == 0) return 0;

    keep_window_class(&g_class, window_class);
    g_class_instance = instance;
    return atom;
}

WindowHandle backend_create_window(const char* class_name, const char* title, int32_t client_width,
                                   int32_t client_height) {
    if (!is_kept_window_class(g_class, class_name)) return nullptr;
    if (client_width <= 0 || client_height <= 0 || g_main.hwnd != nullptr) return nullptr;

    PlatformWindow* window = &g_main;
    *window = PlatformWindow{};
    window->procedure = g_class.procedure;
    if (!create_frame_surface(window, client_width, client_height)) {
        release_frame_surface(window);
        return nullptr;
    }
    HMENU menu = build_menu(find_menu_template(g_class.menu_name));

    // The client area in screen pixels; the frame surface keeps the asked-for size.
    window->scale = display_scale();
    client_width *= window->scale;
    client_height *= window->scale;

    // The outer size that gives exactly the asked-for client area under
    // this caption, border and menu bar.
    RECT outer = {0, 0, client_width, client_height};
    AdjustWindowRect(&outer, MAIN_WINDOW_STYLE, menu != nullptr ? TRUE : FALSE);
    const int outer_width = outer.right - outer.left;
    const int outer_height = outer.bottom - outer.top;

    window->creating = true;
    HWND hwnd = CreateWindowA(g_class.name, title, MAIN_WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, outer_width,
                              outer_height, nullptr, menu, g_class_instance, nullptr);
    window->creating = false;
    if (hwnd == nullptr) {
        // A menu that never became the window's is still ours to free.
        if (menu != nullptr && IsMenu(menu)) DestroyMenu(menu);
        release_frame_surface(window);
        *window = PlatformWindow{};
        return nullptr;
    }
    window->hwnd = hwnd;
    DragAcceptFiles(hwnd, TRUE);

    // AdjustWindowRect assumes a menu bar of one line; one that wraps is
    // taller. Whatever the system made of it, the client area ends up at
    // the asked-for size.
    RECT client = {};
    GetClientRect(hwnd, &client);
    if (client.right != client_width || client.bottom != client_height) {
        SetWindowPos(hwnd, nullptr, 0, 0, outer_width + client_width - client.right,
                     outer_height + client_height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return window;
}

void platform_show_window(WindowHandle window) {
    HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) return;
    // The first show of a process follows how it was started (a shortcut
    // set to start minimised, say).
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);
}

int platform_run_message_loop() {
    // The argument opens once the window is up, as if File / Open had been
    // the first thing chosen in it.
    if (g_open_at_start) {
        g_open_at_start = false;
        if (HWND hwnd = hwnd_of(&g_main)) PostMessageA(hwnd, WM_OPEN_ARGUMENT, 0, 0);
    }
    MSG message = {};
    // GetMessageA answers -1 on an invalid call: no message to wait for.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

void platform_post_quit(int exit_code) { PostQuitMessage(exit_code); }

void platform_post_close(WindowHandle window) {
    HWND hwnd = hwnd_of(window);
    // As from the system menu: the default handling turns it into WM_CLOSE.
    if (hwnd != nullptr) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

intptr_t platform_default_procedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message == MSG_CLOSE && window == &g_main && window->hwnd != nullptr && !window->destroyed)
        DestroyWindow(window->hwnd);
    return 0;
}

WindowHandle platform_focus_window() {
    HWND focus = GetFocus();
    if (focus == nullptr) return nullptr;
    HWND root = GetAncestor(focus, GA_ROOT);
    if (root != nullptr && root == g_main.hwnd && !g_main.destroyed) return &g_main;
    for (PlatformWindow* dialog = g_innermost_dialog; dialog != nullptr; dialog = dialog->outer) {
        if (dialog->hwnd == root) return dialog;
    }
    return nullptr;  // a window that is not ours, a message box say
}

void backend_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind) {
    const UINT type = kind == MESSAGE_BOX_STOP ? (MB_OK | MB_ICONHAND) : MB_OK;
    MessageBoxA(hwnd_of(owner), text, caption, type);
}

intptr_t platform_dialog_box(InstanceHandle instance, const char* template_name, WindowHandle owner,
                             DialogProcedure procedure, intptr_t init_param) {
    const DialogTemplate* dialog_template = find_dialog_template(template_name);
    if (dialog_template == nullptr || procedure == nullptr) return -1;
    // DLGTEMPLATE and its items must start on DWORD boundaries.
    alignas(4) uint16_t words[DIALOG_TEMPLATE_WORDS];
    if (build_dialog_template(dialog_template, words, DIALOG_TEMPLATE_WORDS) == 0) return -1;

    PlatformWindow dialog;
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
    if (dialog == nullptr || !dialog->is_dialog || dialog->hwnd == nullptr) return;
    SetDlgItemTextA(dialog->hwnd, control_id, text);
}

int32_t platform_get_item_text(WindowHandle dialog, int32_t control_id, char* buffer, int32_t max_count) {
    if (buffer == nullptr || max_count <= 0) return 0;
    buffer[0] = '\0';
    if (dialog == nullptr || !dialog->is_dialog || dialog->hwnd == nullptr) return 0;
    const UINT count = GetDlgItemTextA(dialog->hwnd, control_id, buffer, max_count);
    buffer[max_count - 1] = '\0';
    return static_cast<int32_t>(count < static_cast<UINT>(max_count) ? count : static_cast<UINT>(max_count - 1));
}

void platform_end_dialog(WindowHandle dialog, intptr_t result) {
    if (dialog == nullptr || !dialog->is_dialog || dialog->hwnd == nullptr) return;
    EndDialog(dialog->hwnd, static_cast<INT_PTR>(result));
}

bool backend_choose_open_file(WindowHandle owner, const char* filter_name, const char* pattern,
                              const char* initial_folder, char* path, size_t capacity) {
    char filter[256];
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

void backend_set_window_title(WindowHandle window, const char* title) {
    if (HWND hwnd = hwnd_of(window)) SetWindowTextA(hwnd, title);
}

void platform_begin_paint(WindowHandle window) {
    if (window != &g_main || window->hwnd == nullptr || window->painting) return;
    BeginPaint(window->hwnd, &window->paint);
    window->painting = true;
}

void platform_end_paint(WindowHandle window) {
    if (window != &g_main || !window->painting) return;
    EndPaint(window->hwnd, &window->paint);
    window->painting = false;
}

void platform_paint_now(WindowHandle window) {
    HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) return;
    // The whole client area, without erasing: the frame covers all of it.
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

namespace {

struct PaletteCapabilities {
    int raster_caps;   // RASTERCAPS
    int size_palette;  // SIZEPALETTE
};

bool display_palette_capabilities(PaletteCapabilities* capabilities) {
    if (const char* device = std::getenv("GLINTVALE_DISPLAY_DEVICE")) {
        const char* size = std::strchr(device, ':');
        if (size == nullptr) return false;
        const bool palette = std::strncmp(device, "palette:", 8) == 0;
        *capabilities = {palette ? RC_PALETTE : 0, std::atoi(size + 1)};
        return true;
    }
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (display == nullptr) return false;
    *capabilities = {GetDeviceCaps(display, RASTERCAPS), GetDeviceCaps(display, SIZEPALETTE)};
    DeleteDC(display);
    return true;
}

}  // namespace

int32_t platform_display_palette_size() {
    if (const char* forced = std::getenv("GLINTVALE_PALETTE_SIZE")) return static_cast<int32_t>(std::atoi(forced));
    PaletteCapabilities capabilities = {};
    if (!display_palette_capabilities(&capabilities)) return 0;
    // SIZEPALETTE means something only on a palette device; a true-colour
    // display has no palette.
    if (!(capabilities.raster_caps & RC_PALETTE)) return 0;
    return static_cast<int32_t>(capabilities.size_palette);
}

DrawingTarget* platform_acquire_drawing_target(WindowHandle window) {
    if (window != &g_main || window->destroyed || window->target.pixels == nullptr) return nullptr;
    // GDI may still be working on the bitmap from the last blit.
    GdiFlush();
    return &window->target;
}

void platform_release_drawing_target(WindowHandle window, DrawingTarget*) {
    if (window != &g_main || window->destroyed || window->hwnd == nullptr || window->frame_dc == nullptr) return;
    HDC dc = GetDC(window->hwnd);
    if (dc == nullptr) return;
    const int32_t width = window->target.width;
    const int32_t height = window->target.height;
    if (window->scale == 1) {
        BitBlt(dc, 0, 0, width, height, window->frame_dc, 0, 0, SRCCOPY);
    } else {
        // COLORONCOLOR drops or repeats whole pixels and never blends, so a
        // whole-number factor repeats each one exactly.
        const int previous_mode = SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 0, 0, width * window->scale, height * window->scale, window->frame_dc, 0, 0, width, height,
                   SRCCOPY);
        if (previous_mode != 0) SetStretchBltMode(dc, previous_mode);
    }
    ReleaseDC(window->hwnd, dc);
}

void platform_exit_process(int status) {
    std::fflush(nullptr);
    std::exit(status);
}

void win32_show_error_box(const char* text, const char* caption) {
    MessageBoxA(nullptr, text != nullptr ? text : "", caption != nullptr ? caption : "", MB_OK | MB_ICONHAND);
}

void win32_take_arguments(int count, const char* const* arguments) {
    const ViewerArguments checked = check_viewer_arguments(count, arguments);
    if (checked.start == ViewerStart::refused) {
        // Standard error for a console that started it; the box, captioned
        // like the other refusal before the window, for everyone else.
        std::fprintf(stderr, "%s\n", checked.message);
        std::fflush(stderr);
        win32_show_error_box(checked.message, "Fatal Error");
        platform_exit_process(VIEWER_USAGE_STATUS);
    }
    if (checked.start == ViewerStart::answered) {
        // Standard output for a console that started it (which a windowed
        // program does not share), and a box for everyone else.
        std::fputs(checked.message, stdout);
        std::fflush(stdout);
        // Captioned with the command line it answers.
        char caption[64];
        std::snprintf(caption, sizeof caption, "glintvale %s", arguments[1]);
        MessageBoxA(nullptr, checked.message, caption, MB_OK | MB_ICONINFORMATION);
        platform_exit_process(0);
    }
    if (checked.start != ViewerStart::open_file) return;
    const int written = std::snprintf(g_argument, sizeof g_argument, "%s", checked.path);
    g_open_at_start = written >= 0 && static_cast<size_t>(written) < sizeof g_argument;
}
