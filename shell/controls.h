// Keys, mouse drags, menu commands and the dialogs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// What a key does to the view, without the frame that follows it.
void apply_key(uint32_t key);
// The key's effect, then one frame.
intptr_t handle_key_down(WindowHandle window, uint32_t key);
intptr_t handle_command(WindowHandle window, uintptr_t wparam, intptr_t lparam);
intptr_t handle_button_down(WindowHandle window, int32_t x, int32_t y);
intptr_t handle_mouse_move(WindowHandle window, int32_t x, int32_t y);
intptr_t handle_button_up(WindowHandle window, int32_t x, int32_t y);
// Each whole notch of the wheel moves nearer (towards the screen) by a
// tenth of the distance, or farther by as much as that takes back, never by
// less than the zoom step; then one frame. Parts of a notch are kept for
// the next turn.
intptr_t handle_mouse_wheel(WindowHandle window, int32_t delta);
// A new main window starts with no part of a notch kept.
void forget_wheel_turn();

void apply_drag(int32_t x, int32_t y);

// The Keys box: every control of the viewer, one line each, from the table
// of resources/ (F1 and Help / Keys...).
void show_key_help(WindowHandle window);

// Runs "IntInput" over the window to edit *field; 1 after OK, 0 after Cancel.
int ask_integer(WindowHandle window, const char* prompt, int32_t* field);

intptr_t int_input_procedure(WindowHandle dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t about_box_procedure(WindowHandle dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
