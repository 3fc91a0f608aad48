#include "shell/converted_opens.h"

#include <cstdio>
#include <cstring>

#include "base/regular_file.h"
#include "display/display_surface.h"
#include "display/environment_map.h"
#include "resources/file_kinds.h"
#include "shell/open_command.h"

char model_path[CHOSEN_PATH_CAPACITY];
char environment_path[CHOSEN_PATH_CAPACITY];

namespace {

constexpr const char* MODEL_CAPTION = "Open Model";
constexpr const char* ENVIRONMENT_CAPTION = "Open Environment";

// What the helper made, and what it said; static, as the whole core.
char g_made[CHOSEN_PATH_CAPACITY];
char g_message[CHOSEN_PATH_CAPACITY + 1024];

// A picture to pack, by its name or, named otherwise, by its first bytes
// (PNG's signature, JPEG's start of image): a renamed photograph is still
// one, and an env.map has neither.
bool is_picture(const char* path) {
    if (file_kind_of_name(path) == FileKind::picture) return true;
    FILE* stream = open_regular_file(path, nullptr);
    if (stream == nullptr) return false;
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, stream);
    std::fclose(stream);
    static const unsigned char PNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == sizeof head && std::memcmp(head, PNG, sizeof PNG) == 0) return true;
    return got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// The helper's result as the user sees it: true when g_made holds a file.
bool converted(WindowHandle window, ConversionKind kind, const char* input, const char* caption) {
    const ConversionResult result =
        platform_convert_file(window, kind, input, g_made, sizeof g_made, g_message, sizeof g_message);
    if (result == CONVERSION_MADE) return true;
    if (result == CONVERSION_REFUSED || result == CONVERSION_UNAVAILABLE)
        platform_message_box(window, g_message, caption, MESSAGE_BOX_STOP);
    return false;
}

// "PATH: the reader's one line", or why the file did not open.
void describe_environment_fault(const char* path, int fault, int open_error) {
    if (open_error == NOT_A_REGULAR_FILE) {
        std::snprintf(g_message, sizeof g_message, "%s: not a regular file.", path);
    } else if (open_error != 0) {
        std::snprintf(g_message, sizeof g_message, "%s: %s.", path, std::strerror(open_error));
    } else {
        std::snprintf(g_message, sizeof g_message, "%s: %s", path, environment_map_fault_message(fault));
        // The reader's lines end in a line feed, for standard error.
        const size_t length = std::strlen(g_message);
        if (length > 0 && g_message[length - 1] == '\n') g_message[length - 1] = '\0';
    }
}

}  // namespace

void open_model_file(WindowHandle window) {
    if (!platform_choose_open_file(window, "Models", model_chooser_pattern(), chooser_start_folder(), model_path,
                                   sizeof model_path))
        return;
    if (!converted(window, CONVERT_MODEL, model_path, MODEL_CAPTION)) return;
    open_object_file_as(window, g_made, model_path, true);
}

void open_environment_file(WindowHandle window) {
    if (!platform_choose_open_file(window, "Environments", environment_chooser_pattern(), ".", environment_path,
                                   sizeof environment_path))
        return;
    const bool packed = is_picture(environment_path);
    if (packed && !converted(window, CONVERT_PICTURE, environment_path, ENVIRONMENT_CAPTION)) return;
    int open_error = 0;
    const int fault = replace_environment_map(packed ? g_made : environment_path, &open_error);
    if (packed) platform_discard_converted_file(g_made);
    if (fault != ENV_OK) {
        describe_environment_fault(environment_path, fault, open_error);
        platform_message_box(window, g_message, ENVIRONMENT_CAPTION, MESSAGE_BOX_STOP);
        return;
    }
    platform_paint_now(window);
}
