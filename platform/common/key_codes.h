// The codes the key-down message carries for the keys platform.h does not
// name (those the shell acts on), as every edition numbers them: Windows'
// virtual-key numbers, which the Windows edition has from the system, so a
// key has the same code in the Qt and browser editions. Letters and digits
// are their capitals' and digits' character codes there too, and F2 .. F24
// follow platform.h's KEY_F1 in order. The browser page takes these from
// the module shared_numbers.cpp writes.
#pragma once

#include <cstdint>

enum : uint32_t {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_PAUSE = 19,
    KEY_CAPS_LOCK = 20,
    KEY_ESCAPE = 27,
    KEY_PAGE_UP = 33,
    KEY_PAGE_DOWN = 34,
    KEY_END = 35,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_UNKNOWN = 0xFF,  // any other key: a code no handler knows
};
