// What the Windows entry (main.cpp) takes from the backend beyond
// platform.h: the boxes it shows before or without the main window.
#pragma once

// A stop box with no owner: the main window may not be there yet.
void win32_show_error_box(const char* text, const char* caption);

// An information box with no owner, for what the command line asked to be
// told (--help, --version).
void win32_show_information_box(const char* text, const char* caption);
