// The one window class the viewer registers, as the windowed backends keep
// it: a copy of its name (the caller's string need not outlive the call),
// its procedure and its menu's name. No window system here; each backend
// does its own registering around these checks.
#pragma once

#include "platform/platform.h"

struct KeptWindowClass {
    char name[64];
    WindowProcedure procedure;
    const char* menu_name;
    bool registered;
};

// Whether the class can be kept: it has a procedure and a name that fits.
bool window_class_acceptable(const WindowClass* window_class);

// Keeps an acceptable class, replacing the one kept before.
void keep_window_class(KeptWindowClass* kept, const WindowClass* window_class);

// The whole registering of a backend with no window system class of its
// own: keeps an acceptable class and answers 1, or answers 0 and keeps
// nothing.
uint16_t register_kept_window_class(KeptWindowClass* kept, const WindowClass* window_class);

// Whether class_name names the kept class: the check before a window of it
// is created.
bool is_kept_window_class(const KeptWindowClass& kept, const char* class_name);
