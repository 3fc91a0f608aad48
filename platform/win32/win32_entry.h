// What the Windows entry hands the backend before the shell starts: the
// command line's arguments, and the box of a fault that ends the program
// before or without its window.
#pragma once

// Refuses arguments the viewer does not take (a box, then exit status 2,
// before any window) or keeps the one file to open once the main window is
// up, through the File / Open command. No argument: nothing happens.
void win32_take_arguments(int count, const char* const* arguments);

// A stop box with no owner: the main window may not be there yet.
void win32_show_error_box(const char* text, const char* caption);
