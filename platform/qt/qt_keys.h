// Key presses as the shell's procedures receive them.
#pragma once

#include <QKeyEvent>

#include <cstdint>

namespace qt_backend {

// The code a key press carries to the procedure: the virtual-key numbers the
// controls know, and stable other numbers for the rest.
uint32_t key_code_of(const QKeyEvent* event);

// Keys the window system keeps for itself: Alt and Alt combinations (menu
// mnemonics, Alt+F4) and F10, which opens the menu bar.
bool is_system_key(const QKeyEvent* event);

// Alt+F4 with no other modifier: close, as from the close box.
bool is_alt_f4(const QKeyEvent* event);

}  // namespace qt_backend
