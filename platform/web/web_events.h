// What the page posts to the browser backend's queue. The page's scripts
// take these numbers from the module that shared_numbers.cpp generates at
// build time, so they are written only here.
#pragma once

#include <cstdint>

enum WebEventKind : int32_t {
    EVENT_KEY = 1,               // wparam: key code
    EVENT_MOUSE = 2,             // wparam: a MouseAction; lparam: packed point
    EVENT_COMMAND = 3,           // wparam: menu item id
    EVENT_CLOSE = 4,             // the main window's close was asked for
    EVENT_PAINT = 5,             // the main window needs painting
    EVENT_CONTROL = 6,           // target: dialog token; wparam: control id
    EVENT_BOX_DONE = 7,          // target: box token
    EVENT_CHOOSER_DONE = 8,      // target: chooser token; wparam: 1 chosen, 0 cancelled
    EVENT_OPEN_FILE = 9,         // a file (dropped, or named in the address) is waiting in the file system;
                                 // wparam 1 when it was dropped
    EVENT_WHEEL = 10,            // wparam: wheel delta in 120ths of a notch, positive away from the user
    EVENT_CONVERSION_DONE = 11,  // target: conversion token; wparam: its ConversionResult
};

enum MouseAction : int32_t {
    MOUSE_MOVE = 0,
    MOUSE_PRESS = 1,
    MOUSE_RELEASE = 2,
};

struct WebEvent {
    int32_t kind;
    int32_t target;
    int32_t wparam;
    int32_t lparam;
};
