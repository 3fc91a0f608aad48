// The environment map: a 256 x 256 texture of colour numbers and its
// palette, read once at start-up from the block-compressed file "env.map".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct EnvironmentMap {
    uint8_t palette[768];    // 256 x (red, green, blue), map numbering
    uint8_t texture[65536];  // texel (u, v) is byte v * 256 + u
};

extern EnvironmentMap g_environment_map;

constexpr size_t ENV_COMPRESSED_CAPACITY = 16384;
constexpr size_t ENV_BLOCK_CAPACITY = 32768;
constexpr size_t ENV_IMAGE_CAPACITY = 70000;
constexpr size_t ENV_IMAGE_LAYOUT_SIZE = 66336;  // header 32 + palette 768 + texture 65536
constexpr size_t ENV_HEADER_SIZE = 32;
constexpr size_t ENV_PALETTE_OFFSET = 32;
constexpr size_t ENV_TEXTURE_OFFSET = 800;

// What can go wrong while reading a block chain. The first three are the
// classic read failures; the rest are the limits that keep the reader inside
// its buffers. Each has a one-line message (environment_map_fault_message).
enum EnvironmentMapFault : int {
    ENV_OK = 0,
    ENV_FAULT_BLOCK_LENGTH = 1,         // "Can't read block length.\n"
    ENV_FAULT_STORED_BLOCK = 2,         // "Can't read uncompressed block.\n"
    ENV_FAULT_COMPRESSED_BLOCK = 3,     // "Can't read compressed block.\n"
    ENV_FAULT_COMPRESSED_TOO_LONG = 4,  // compressed block over 16384 bytes
    ENV_FAULT_EXPANSION_TOO_LONG = 5,   // a block expands past 32768 bytes
    ENV_FAULT_IMAGE_TOO_LONG = 6,       // the blocks give more than 70000 bytes
    ENV_FAULT_COPY_BEFORE_BLOCK = 7,    // a copy reaches before its block's first byte
    ENV_FAULT_ITEM_PAST_END = 8,        // an item's bytes run past the end of its block
    ENV_FAULT_CONTROL_PAST_END = 9,     // a control word runs past the end of its block
    ENV_FAULT_NOT_AN_ENV_MAP = 10,      // the first length is beyond every limit: some other file
};

// Reads "env.map" in the working directory into g_environment_map, or ends
// the process with exit status 1 and two lines on stderr: the fault's
// message, then one naming the file, the folder it was looked for in and
// the reason ("env.map in /some/folder: No such file or directory.").
void load_environment_map();

// The same for another path (glint --env, tests).
void load_environment_map_from(const char* path);

// Reads a block chain from an open binary stream into g_environment_map.
// Returns 0, or a fault code for environment_map_fault_message; never exits.
// This is the routine the fuzz target and the file loaders share. On a fault
// g_environment_map is left as it was.
int read_environment_map_stream(FILE* stream);

// The one-line message (ending in "\n") for a fault code of
// read_environment_map_stream.
const char* environment_map_fault_message(int fault);

// Expands one compressed block of input_length bytes into output (the block
// buffer, ENV_BLOCK_CAPACITY bytes) and returns the number of bytes written.
// A malformed block ends the process like the other env.map faults.
uint32_t decompress_block(const uint8_t* input, uint16_t input_length, uint8_t* output);

// The checked expansion behind decompress_block and the stream reader: it
// reads only input[0 .. input_length) and writes only
// output[0 .. output_capacity). Returns ENV_OK with the byte count in
// *produced, or a fault code (ENV_FAULT_EXPANSION_TOO_LONG,
// ENV_FAULT_COPY_BEFORE_BLOCK, ENV_FAULT_ITEM_PAST_END,
// ENV_FAULT_CONTROL_PAST_END) with *produced set to the bytes written before
// the fault. Never exits, so a fuzz target may call it on any bytes.
int expand_block_checked(const uint8_t* input, size_t input_length, uint8_t* output, size_t output_capacity,
                         uint32_t* produced);

// Writes the printf-style message to stderr and exits with status 1.
[[noreturn]] void exit_with_message(const char* format, ...);

// Called with the message of exit_with_message (its one line, with the line
// feed) just before the exit, when set: an edition whose users never see a
// standard error, a Windows program started by a double click, shows the
// line as well. nullptr (the default) leaves standard error alone.
using FatalMessageNotice = void (*)(const char* message);
void set_fatal_message_notice(FatalMessageNotice notice);
