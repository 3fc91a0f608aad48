// Which menu command opens a file handed to the viewer without its chooser
// (a drop on the window, the command-line argument): File / Open for a PLG
// object, Open Model for a model the converter reads, Open Environment for
// an env.map or a picture. The backend sets the pending open and delivers
// that command, so each goes through its command's own steps and messages.
#pragma once

#include <cstdint>

// The command for a dropped file; 0 for a file of no kind the viewer takes,
// which a drop ignores.
int32_t command_for_dropped_file(const char* path);

// The command for the file named on the command line: as for a drop, and
// File / Open for a file of any other kind, which then reports what is
// wrong with it as File / Open always has.
int32_t command_for_named_file(const char* path);

// Whether the page takes a dropped file by its name alone (it asks this of
// the module): a PLG object, an env.map or a picture, the files that go
// through the shell's commands as they are (a model, with the files it
// names, is the page's own business). Anything else is left alone.
bool opens_when_dropped(const char* path);
