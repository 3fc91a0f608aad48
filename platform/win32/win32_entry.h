// What the Windows entry (main.cpp) takes from the backend beyond
// platform.h: the box of a fault that ends the program before or without
// its window.
#pragma once

// A stop box with no owner: the main window may not be there yet.
void win32_show_error_box(const char* text, const char* caption);
