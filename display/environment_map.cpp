// Reading "env.map": a chain of length-prefixed blocks, stored or RDC
// compressed, whose bytes together form the header, palette and texture.
//
// The file is outside input, so every length, item and back-reference is
// checked against the ends of its buffer before it is used; a file that
// breaks a limit is refused with a message naming the fault rather than
// read past its buffers.
#include "display/environment_map.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <direct.h>
#else
#include <unistd.h>
#endif

#include "base/regular_file.h"

EnvironmentMap g_environment_map;

namespace {

// The reader's buffers: static, zero at program start, never freed.
uint8_t g_compressed_block[ENV_COMPRESSED_CAPACITY];
uint8_t g_block_buffer[ENV_BLOCK_CAPACITY];
uint8_t g_image[ENV_IMAGE_CAPACITY];

uint32_t read_le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool read_exactly(FILE* stream, uint8_t* destination, size_t count) {
    return std::fread(destination, 1, count, stream) == count;
}

// Byte-at-a-time forward semantics: where the source overlaps the bytes
// being written (distance below count) the pattern repeats, as a copy of
// the block's own output must. Non-overlapping copies take the fast path.
void copy_back_reference(uint8_t* output, size_t position, size_t distance, size_t count) {
    uint8_t* destination = output + position;
    const uint8_t* source = destination - distance;
    if (distance >= count) {
        std::memcpy(destination, source, count);
        return;
    }
    for (size_t i = 0; i < count; ++i) destination[i] = source[i];
}

// The number of bytes an item occupies in the block, from its first byte.
size_t item_length(uint8_t command_byte, bool is_command) {
    if (!is_command) return 1;
    const unsigned command = command_byte >> 4;
    return command == 1 || command == 2 ? 3 : 2;
}

void copy_image_into_map() {
    std::memcpy(g_environment_map.palette, g_image + ENV_PALETTE_OFFSET, sizeof g_environment_map.palette);
    std::memcpy(g_environment_map.texture, g_image + ENV_TEXTURE_OFFSET, sizeof g_environment_map.texture);
}

}  // namespace

int expand_block_checked(const uint8_t* input, size_t input_length, uint8_t* output, size_t output_capacity,
                         uint32_t* produced) {
    size_t in = 0;
    size_t out = 0;
    uint16_t control = 0;
    uint16_t mask = 0;
    int fault = ENV_OK;
    while (in < input_length) {
        mask = static_cast<uint16_t>(mask >> 1);
        if (mask == 0) {
            if (input_length - in < 2) {
                fault = ENV_FAULT_CONTROL_PAST_END;
                break;
            }
            control = static_cast<uint16_t>(input[in] | input[in + 1] << 8);
            in += 2;
            mask = 0x8000;
            // A control word is only read when an item is to follow it.
            if (in == input_length) {
                fault = ENV_FAULT_ITEM_PAST_END;
                break;
            }
        }
        const bool is_command = (control & mask) != 0;
        const uint8_t c = input[in];
        if (input_length - in < item_length(c, is_command)) {
            fault = ENV_FAULT_ITEM_PAST_END;
            break;
        }
        if (!is_command) {
            if (out == output_capacity) {
                fault = ENV_FAULT_EXPANSION_TOO_LONG;
                break;
            }
            output[out++] = c;
            in += 1;
            continue;
        }
        const unsigned command = c >> 4;
        const size_t low = c & 15u;
        size_t count = 0;
        size_t distance = 0;
        bool is_run = false;
        uint8_t run_byte = 0;
        switch (command) {
            case 0:
                is_run = true;
                count = low + 3;
                run_byte = input[in + 1];
                in += 2;
                break;
            case 1:
                is_run = true;
                count = low + 16u * input[in + 1] + 19;
                run_byte = input[in + 2];
                in += 3;
                break;
            case 2:
                distance = low + 16u * input[in + 1] + 3;
                count = static_cast<size_t>(input[in + 2]) + 16;
                in += 3;
                break;
            default:
                distance = low + 16u * input[in + 1] + 3;
                count = command;
                in += 2;
                break;
        }
        if (!is_run && distance > out) {
            fault = ENV_FAULT_COPY_BEFORE_BLOCK;
            break;
        }
        if (count > output_capacity - out) {
            fault = ENV_FAULT_EXPANSION_TOO_LONG;
            break;
        }
        if (is_run) {
            std::memset(output + out, run_byte, count);
        } else {
            copy_back_reference(output, out, distance, count);
        }
        out += count;
    }
    *produced = static_cast<uint32_t>(out);
    return fault;
}

uint32_t decompress_block(const uint8_t* input, uint16_t input_length, uint8_t* output) {
    uint32_t produced = 0;
    const int fault = expand_block_checked(input, input_length, output, ENV_BLOCK_CAPACITY, &produced);
    if (fault != ENV_OK) exit_with_message("%s", environment_map_fault_message(fault));
    return produced;
}

int read_environment_map_stream(FILE* stream) {
    size_t written = 0;
    for (bool first = true;; first = false) {
        uint8_t length_bytes[4];
        if (!read_exactly(stream, length_bytes, 4)) return ENV_FAULT_BLOCK_LENGTH;
        // Widened so that the stored length of INT32_MIN negates safely.
        const int64_t length = static_cast<int32_t>(read_le32(length_bytes));
        if (length == 0) break;
        // No env.map starts with a length beyond every limit; any text (a
        // PLG file picked by mistake) or picture does, its first four bytes
        // read as one.
        if (first && (length > static_cast<int64_t>(ENV_COMPRESSED_CAPACITY) ||
                      -length > static_cast<int64_t>(ENV_IMAGE_CAPACITY)))
            return ENV_FAULT_NOT_AN_ENV_MAP;
        const size_t room = ENV_IMAGE_CAPACITY - written;
        if (length < 0) {
            // Stored bytes go straight into the image, so one stored block
            // may fill all the room the image has left.
            const uint64_t stored = static_cast<uint64_t>(-length);
            if (stored > room) return ENV_FAULT_IMAGE_TOO_LONG;
            if (!read_exactly(stream, g_image + written, stored)) return ENV_FAULT_STORED_BLOCK;
            written += stored;
            continue;
        }
        if (static_cast<uint64_t>(length) > ENV_COMPRESSED_CAPACITY) return ENV_FAULT_COMPRESSED_TOO_LONG;
        if (!read_exactly(stream, g_compressed_block, static_cast<size_t>(length))) return ENV_FAULT_COMPRESSED_BLOCK;
        uint32_t produced = 0;
        const int fault = expand_block_checked(g_compressed_block, static_cast<size_t>(length), g_block_buffer,
                                               ENV_BLOCK_CAPACITY, &produced);
        if (fault != ENV_OK) return fault;
        if (produced > room) return ENV_FAULT_IMAGE_TOO_LONG;
        std::memcpy(g_image + written, g_block_buffer, produced);
        written += produced;
    }
    // Bytes the blocks did not give count as 0, also when an earlier read
    // (a test, a fuzz run) left something in the image buffer.
    if (written < ENV_IMAGE_LAYOUT_SIZE) std::memset(g_image + written, 0, ENV_IMAGE_LAYOUT_SIZE - written);
    copy_image_into_map();
    return ENV_OK;
}

const char* environment_map_fault_message(int fault) {
    switch (fault) {
        case ENV_FAULT_BLOCK_LENGTH: return "Can't read block length.\n";
        case ENV_FAULT_STORED_BLOCK: return "Can't read uncompressed block.\n";
        case ENV_FAULT_COMPRESSED_BLOCK: return "Can't read compressed block.\n";
        case ENV_FAULT_COMPRESSED_TOO_LONG: return "Compressed block longer than 16384 bytes.\n";
        case ENV_FAULT_EXPANSION_TOO_LONG: return "Block expands to more than 32768 bytes.\n";
        case ENV_FAULT_IMAGE_TOO_LONG: return "Blocks give more than 70000 bytes.\n";
        case ENV_FAULT_COPY_BEFORE_BLOCK: return "Copy reaches before the start of its block.\n";
        case ENV_FAULT_ITEM_PAST_END: return "Item runs past the end of its block.\n";
        case ENV_FAULT_CONTROL_PAST_END: return "Control word runs past the end of its block.\n";
        case ENV_FAULT_NOT_AN_ENV_MAP: return "Not an env.map file.\n";
        default: return "Can't read environment map.\n";
    }
}

void load_environment_map() { load_environment_map_from("env.map"); }

namespace {

// The working folder, or a stand-in when it cannot be had.
const char* working_folder() {
    static char folder[4096];
    return getcwd(folder, sizeof folder) != nullptr ? folder : "the working folder";
}

bool is_separator(char c) {
#if defined(_WIN32)
    if (c == '\\') return true;
#endif
    return c == '/';
}

// The fault's own line, then one saying which file it was and where it was
// looked for: the viewer names only "env.map", and started from a menu, a
// shortcut or a build tree it may not be in the folder its user thinks.
[[noreturn]] void refuse_map_file(const char* path, const char* fault_line, const char* reason) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (is_separator(*p)) name = p + 1;
    static char folder[8192];
    const size_t folder_length = static_cast<size_t>(name - path);
    if (folder_length == 0) {
        std::snprintf(folder, sizeof folder, "%s", working_folder());
    } else {
        const bool whole = is_separator(path[0]) || (folder_length >= 2 && path[1] == ':');
        // The folder without its last separator, unless that is all of it.
        const int kept = static_cast<int>(folder_length > 1 ? folder_length - 1 : folder_length);
        std::snprintf(folder, sizeof folder, "%s%s%.*s", whole ? "" : working_folder(), whole ? "" : "/", kept, path);
    }
    exit_with_message("%s%s in %s: %s.\n", fault_line, name, folder, reason);
}

const char* open_failure_reason(int error) {
    return error == NOT_A_REGULAR_FILE ? "not a regular file" : std::strerror(error);
}

const char* fault_reason(int fault) {
    return fault == ENV_FAULT_NOT_AN_ENV_MAP ? "some other kind of file" : "a damaged env.map";
}

}  // namespace

void load_environment_map_from(const char* path) {
    // A file that cannot be opened (or is no regular file: a FIFO would hang
    // start-up) reads as one whose first length is missing.
    int error = 0;
    FILE* stream = open_regular_file(path, &error);
    if (stream == nullptr)
        refuse_map_file(path, environment_map_fault_message(ENV_FAULT_BLOCK_LENGTH), open_failure_reason(error));
    const int fault = read_environment_map_stream(stream);
    std::fclose(stream);
    if (fault != ENV_OK) refuse_map_file(path, environment_map_fault_message(fault), fault_reason(fault));
}

namespace {
FatalMessageNotice g_fatal_message_notice = nullptr;
}  // namespace

void set_fatal_message_notice(FatalMessageNotice notice) { g_fatal_message_notice = notice; }

void exit_with_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list for_notice;
    va_copy(for_notice, arguments);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    if (g_fatal_message_notice != nullptr) {
        // The messages are single short lines; a longer one is cut, on
        // standard error it is whole.
        static char message[512];
        std::vsnprintf(message, sizeof message, format, for_notice);
        std::fflush(stderr);
        g_fatal_message_notice(message);
    }
    va_end(for_notice);
    std::exit(1);
}
