// File / Open Model... and File / Open Environment...: what the viewer
// reads through a helper program, a model of another format converted into
// a PLG object, and the environment, an env.map or a picture packed into
// one. Both keep what is shown when the helper refuses or is cancelled.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// The last choices, so each chooser starts from its own.
constexpr size_t CHOSEN_PATH_CAPACITY = OPEN_PATH_CAPACITY;
extern char model_path[CHOSEN_PATH_CAPACITY];
extern char environment_path[CHOSEN_PATH_CAPACITY];

// Chooses a model, has it converted, and opens the result as File / Open
// opens a PLG file, with the model's name in the title. A refusal shows
// the helper's message; the object that was open stays.
void open_model_file(WindowHandle window);

// Chooses an env.map or a picture (packed first), and replaces the
// environment for the rest of the session; the next frame shows it. A
// damaged file shows a box naming the fault and keeps the environment.
void open_environment_file(WindowHandle window);
