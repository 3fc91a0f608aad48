// The environment map: a 256 x 256 texture of colour numbers and its
// palette, read once at start-up from the block-compressed file "env.map".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct EnvironmentMap {
    uint8_t palette[768];     // 256 x (red, green, blue), map numbering
    uint8_t texture[65536];   // texel (u, v) is byte v * 256 + u
};

extern EnvironmentMap g_environment_map;

constexpr size_t ENV_COMPRESSED_CAPACITY = 16384;
constexpr size_t ENV_BLOCK_CAPACITY = 32768;
constexpr size_t ENV_IMAGE_CAPACITY = 70000;
constexpr size_t ENV_IMAGE_LAYOUT_SIZE = 66336;  // header 32 + palette 768 + texture 65536

// Reads "env.map" in the working directory into g_environment_map, or ends
// the process with a one-line message on stderr and exit status 1.
void load_environment_map();

// The same for another path (glint --env, tests).
void load_environment_map_from(const char* path);

// Reads a block chain from an open binary stream into g_environment_map.
// Returns 0, or a fault code for environment_map_fault_message; never exits.
// This is the routine the fuzz target and the file loaders share.
int read_environment_map_stream(FILE* stream);

// The one-line message (ending in "\n") for a fault code of
// read_environment_map_stream.
const char* environment_map_fault_message(int fault);

// Expands one compressed block of input_length bytes into output (the block
// buffer, ENV_BLOCK_CAPACITY bytes) and returns the number of bytes written.
// A malformed block ends the process like the other env.map faults.
uint32_t decompress_block(const uint8_t* input, uint16_t input_length, uint8_t* output);

// Writes the printf-style message to stderr and exits with status 1.
[[noreturn]] void exit_with_message(const char* format, ...);
