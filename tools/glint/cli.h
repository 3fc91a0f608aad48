// Small helpers shared by glint's subcommands for their command lines.
#pragma once

#include <cstdint>

// True for "-h" and "--help".
bool is_help_flag(const char* argument);

// A whole decimal number in the signed 32-bit range, with an optional sign
// and nothing after it.
bool parse_int32(const char* text, int32_t* value);

// Prints "glint COMMAND: message" and a pointer to --help on stderr;
// returns 2, the usage-error status.
int usage_error(const char* command, const char* format, ...);

// Prints "glint COMMAND: message" on stderr; returns 1, the fault status.
int fault(const char* command, const char* format, ...);
