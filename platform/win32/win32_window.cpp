// The main window of the Windows backend: its class, its creation at the
// asked-for client size, its messages, which become ours one for one (the
// virtual-key codes already are the key codes the controls know), the menu
// bar built at run time from the table of resources/, and the message loop.
//
// A file named on the command line or dropped on the window opens through
// the shell's own File / Open command (platform/common/window_head.h).
#include "platform/common/backend_calls.h"
#include "platform/common/file_commands.h"
#include "platform/common/window_class.h"
#include "platform/win32/win32_backend.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "resources/resources.h"

Win32Window g_main;
HINSTANCE g_class_instance = nullptr;

namespace {

constexpr DWORD MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Posted to the main window by the message loop: open the argument.
constexpr UINT WM_OPEN_ARGUMENT = WM_APP + 1;

KeptWindowClass g_class = {};

// The file named on the command line, from the start of the message loop
// until the message posted there opens it.
const char* g_argument = nullptr;

// A drop of files from Explorer: the first one when it is of a kind the
// viewer takes (file_commands.h), nothing otherwise.
void open_dropped_file(Win32Window* window, HDROP drop) {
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
    // A model or a picture too: its command says in a box what to run on it.
    const int32_t command = named ? command_for_dropped_file(utf8) : 0;
    if (command != 0) open_through_command(window, utf8, command);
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

LRESULT CALLBACK main_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Win32Window* window = &g_main;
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
        case WM_OPEN_ARGUMENT:
            if (const char* file = g_argument) {
                g_argument = nullptr;
                open_through_command(window, file, command_for_named_file(file));
            }
            return 0;
        default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

HWND hwnd_of(WindowHandle window) {
    if (window == nullptr || window->destroyed) return nullptr;
    return win32_window(window)->hwnd;
}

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

    Win32Window* window = &g_main;
    *window = Win32Window{};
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
        *window = Win32Window{};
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
    // The argument opens once the window is up, as if the menu command of
    // its kind (File / Open for a PLG file, Open Environment for an env.map)
    // had been the first thing chosen in it, as the Qt edition opens it.
    if (const char* file = take_file_to_open_after_start()) {
        if (HWND hwnd = hwnd_of(&g_main)) {
            g_argument = file;
            PostMessageA(hwnd, WM_OPEN_ARGUMENT, 0, 0);
        }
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
    if (message == MSG_CLOSE && window == &g_main && g_main.hwnd != nullptr && !window->destroyed)
        DestroyWindow(g_main.hwnd);
    return 0;
}

WindowHandle platform_focus_window() {
    HWND focus = GetFocus();
    if (focus == nullptr) return nullptr;
    HWND root = GetAncestor(focus, GA_ROOT);
    if (root != nullptr && root == g_main.hwnd && !g_main.destroyed) return &g_main;
    for (Win32Window* dialog = g_innermost_dialog; dialog != nullptr; dialog = dialog->outer) {
        if (dialog->hwnd == root) return dialog;
    }
    return nullptr;  // a window that is not ours, a message box say
}

void backend_set_window_title(WindowHandle window, const char* title) {
    if (HWND hwnd = hwnd_of(window)) SetWindowTextA(hwnd, title);
}

void platform_begin_paint(WindowHandle window) {
    if (window != &g_main || g_main.hwnd == nullptr || g_main.painting) return;
    BeginPaint(g_main.hwnd, &g_main.paint);
    g_main.painting = true;
}

void platform_end_paint(WindowHandle window) {
    if (window != &g_main || !g_main.painting) return;
    EndPaint(g_main.hwnd, &g_main.paint);
    g_main.painting = false;
}

void platform_paint_now(WindowHandle window) {
    HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) return;
    // The whole client area, without erasing: the frame covers all of it.
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

void platform_exit_process(int status) {
    std::fflush(nullptr);
    std::exit(status);
}
