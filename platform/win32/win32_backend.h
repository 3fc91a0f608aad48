// The native Windows backend: platform.h on the Win32 API itself. What its
// parts share: the record behind each window handle and the few calls one
// part makes into another. Internal to platform/win32; the shell sees only
// platform.h.
//
// The calls are the ANSI ones, since every text the viewer shows is a byte
// string: RegisterClassA, CreateWindowA, MessageBoxA, GetOpenFileNameA,
// SetWindowTextA. The parts:
//   win32_window.cpp   the class, the main window and its messages (drops
//                      included), the menu bar and the message loop
//   win32_dialogs.cpp  the template dialogs, message boxes and the chooser
//   win32_frame.cpp    the frame's DIB section, the display's scale and
//                      palette
//   main.cpp           the entry: the command line checked, the start folder
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

#include "platform/common/window_head.h"
#include "platform/platform.h"

// Behind the common head (platform/common/window_head.h).
struct Win32Window : PlatformWindow {
    HWND hwnd = nullptr;

    // Main window.
    bool creating = false;        // inside CreateWindowA, before WM_CREATE has returned
    bool create_refused = false;  // the procedure answered MSG_CREATE with -1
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
    Win32Window* outer = nullptr;  // the dialog this one was opened over, if any
};

// The one main window; the shell never opens a second.
extern Win32Window g_main;

// The module the class was registered with.
extern HINSTANCE g_class_instance;

// The dialogs open now, innermost first, for platform_focus_window.
extern Win32Window* g_innermost_dialog;

inline Win32Window* win32_window(WindowHandle window) { return static_cast<Win32Window*>(window); }

// The window's HWND; nullptr for none or a destroyed one.
HWND hwnd_of(WindowHandle window);

// win32_frame.cpp: the frame's home, a top-down 32-bit DIB section selected
// into a memory DC, and its release.
bool create_frame_surface(Win32Window* window, int32_t width, int32_t height);
void release_frame_surface(Win32Window* window);

// The display's whole-number scale, 1 on an unscaled display.
int32_t display_scale();

// A mouse message's client position in frame pixels.
intptr_t frame_point_of(const Win32Window* window, LPARAM lparam);
