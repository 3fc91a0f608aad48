// Keys, mouse drags, menu commands and the dialogs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

intptr_t handle_key_down(WindowHandle window, uint32_t key);
intptr_t handle_command(WindowHandle window, uintptr_t wparam, intptr_t lparam);
intptr_t handle_button_down(WindowHandle window, int32_t x, int32_t y);
intptr_t handle_mouse_move(WindowHandle window, int32_t x, int32_t y);
intptr_t handle_button_up(WindowHandle window, int32_t x, int32_t y);

void apply_drag(int32_t x, int32_t y);

// Runs "IntInput" over the window to edit *field; 1 after OK, 0 after Cancel.
int ask_integer(WindowHandle window, const char* prompt, int32_t* field);

intptr_t int_input_procedure(WindowHandle dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t about_box_procedure(WindowHandle dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
