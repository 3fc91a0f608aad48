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

// The steps of File / Open after the chooser: read_path read and prepared
// as the object, or the process ended with the open's messages; the title
// names shown_path (the file the user chose: a model converted into
// read_path shows the model's name); the first frame. With discard, the
// file is removed as soon as it is open, so a fatal end leaves nothing.
void open_object_file_as(WindowHandle window, const char* read_path, const char* shown_path, bool discard);

// Where the choosers start: objects/ when the working folder has one, else
// the working folder.
const char* chooser_start_folder();
