// File / Open: choose a PLG file, read and prepare it, show its first frame.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// The chosen path; kept so the next open starts from it.
constexpr size_t OBJECT_PATH_CAPACITY = OPEN_PATH_CAPACITY;
extern char object_path[OBJECT_PATH_CAPACITY];

// The message shown when the chosen path cannot be opened.
extern const char* const OPEN_FAILED_MESSAGE;

void open_plg_file(WindowHandle window);
