// What the Windows entry hands the backend before the shell starts: the
// command line's arguments, and the box of a fault that ends the program
// before or without its window.
#pragma once

// The command line as platform/common's check reads it (arguments[0] the
// program, count of them all, at least the words the check looks at): a
// refusal is a box and exit status 2 before any window; the one file is kept
// to open once the main window is up, through the File / Open command; no
// argument changes nothing.
void win32_take_arguments(int count, const char* const* arguments);

// A stop box with no owner: the main window may not be there yet.
void win32_show_error_box(const char* text, const char* caption);
