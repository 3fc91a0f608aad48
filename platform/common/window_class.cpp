/*
 * Checks a window class and keeps what later window creation compares against. Only the name is
 * copied by content; the menu name stays the caller's pointer, so that string must outlive the
 * kept class.
 */
#include "platform/common/window_class.h"

#include <cstring>

bool window_class_acceptable(const WindowClass* window_class) {
    return window_class != nullptr && window_class->procedure != nullptr && window_class->class_name != nullptr &&
           std::strlen(window_class->class_name) < sizeof KeptWindowClass::name;
}

void keep_window_class(KeptWindowClass* kept, const WindowClass* window_class) {
    // The copy has no bound of its own: window_class_acceptable must have passed first, which
    // holds the name to 63 characters and its NUL.
    std::memcpy(kept->name, window_class->class_name, std::strlen(window_class->class_name) + 1);
    kept->procedure = window_class->procedure;
    kept->menu_name = window_class->menu_name;
    kept->registered = true;
}

uint16_t register_kept_window_class(KeptWindowClass* kept, const WindowClass* window_class) {
    if (!window_class_acceptable(window_class)) return 0;
    keep_window_class(kept, window_class);
    return 1;
}

bool is_kept_window_class(const KeptWindowClass& kept, const char* class_name) {
    return kept.registered && class_name != nullptr && std::strcmp(class_name, kept.name) == 0;
}
