// Small helpers shared by glint's subcommands for their command lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// Reads a whole decimal option value in [low, high]; on failure prints the
// usage error and returns false (the caller returns 2).
bool parse_option_value(const char* command, const char* option, const char* text, int32_t low, int32_t high,
                        int32_t* value);

// The one command-line convention of every glint command. main() hands
// each command its arguments through normalise_arguments, so a command's
// own parser only ever sees "-o FILE" and "--name VALUE":
// - "--name=value" is "--name value" (the flags below take no value, so
//   "--json=1" is a usage error saying so);
// - "--output" is "-o", the output of every command that writes a file;
// - after "--" nothing is rewritten (file names that start with "-").
// A new command's flags (options without a value) go into FLAG_OPTIONS.
extern const char* const FLAG_OPTIONS[];

// Rewrites argv[1..] of `command` into *words (argv[0] kept); false after a
// usage error message.
bool normalise_arguments(const char* command, int argc, char** argv, std::vector<std::string>* words);

// "s" unless count is 1, for "1 frame" and "2 frames".
const char* plural_s(long long count);

// The text of a file (an object's name, say) made safe for a terminal:
// control bytes other than line feed and tab (escape sequences could
// rewrite the screen) and DEL become \xNN; everything else, UTF-8
// included, stays.
std::string printable(const std::string& text);

// A stream that passes what is written to `target` (stdout or stderr)
// through printable(), for text that carries bytes of a file, such as the
// reader's "Reading NAME ..." lines. Unbuffered, so it never holds text back.
FILE* printable_stream(FILE* target);
