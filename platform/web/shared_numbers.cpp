// Writes the numbers the page's scripts share with the C++ side (event
// kinds, control kinds and styles, dialog answers, key codes, the frame
// size) as a script, GV_NUMBERS, taken from the headers that define them,
// and the endings of the model formats as GV_MODEL_ENDINGS.
// The build runs it (compiled for node) and joins its output to the module
// ahead of the page's own scripts, so the page keeps no copy of its own.
//
//   shared_numbers OUTPUT.js
#include <cstdint>
#include <cstdio>

#include "display/display_surface.h"
#include "platform/common/key_codes.h"
#include "platform/platform.h"
#include "platform/web/importer/page_limits.h"
#include "platform/web/web_events.h"
#include "resources/file_kinds.h"
#include "resources/resources.h"

namespace {

struct SharedNumber {
    const char* name;
    int64_t value;
};

// The C++ name is the page's name, so the two cannot drift apart.
#define SHARED(name) \
    { #name, static_cast < int64_t>(name) }
constexpr SharedNumber NUMBERS[] = {
    SHARED(EVENT_KEY),
    SHARED(EVENT_MOUSE),
    SHARED(EVENT_COMMAND),
    SHARED(CMD_OPEN_ENVIRONMENT),
    SHARED(EVENT_CLOSE),
    SHARED(EVENT_PAINT),
    SHARED(EVENT_CONTROL),
    SHARED(EVENT_BOX_DONE),
    SHARED(EVENT_CHOOSER_DONE),
    SHARED(EVENT_OPEN_FILE),
    SHARED(EVENT_WHEEL),
    SHARED(EVENT_CONVERSION_DONE),
    SHARED(CONVERSION_MADE),
    SHARED(CONVERSION_CANCELLED),
    SHARED(CONVERSION_REFUSED),
    SHARED(IMPORT_BASE_SECONDS),
    SHARED(IMPORT_SECONDS_PER_MB),
    SHARED(PAGE_MODEL_MAX_MB),
    SHARED(MOUSE_MOVE),
    SHARED(MOUSE_PRESS),
    SHARED(MOUSE_RELEASE),
    SHARED(CONTROL_BUTTON),
    SHARED(CONTROL_EDIT),
    SHARED(CONTROL_STATIC),
    SHARED(CONTROL_GROUP_BOX),
    SHARED(STYLE_TAB_STOP),
    SHARED(STYLE_DEFAULT_BUTTON),
    SHARED(STYLE_BORDER),
    SHARED(STYLE_READ_ONLY),
    SHARED(STYLE_CENTRED),
    SHARED(ID_OK),
    SHARED(ID_CANCEL),
    SHARED(KEY_SPACE),
    SHARED(KEY_LEFT),
    SHARED(KEY_UP),
    SHARED(KEY_RIGHT),
    SHARED(KEY_DOWN),
    SHARED(KEY_BACKSPACE),
    SHARED(KEY_TAB),
    SHARED(KEY_ENTER),
    SHARED(KEY_SHIFT),
    SHARED(KEY_CONTROL),
    SHARED(KEY_PAUSE),
    SHARED(KEY_CAPS_LOCK),
    SHARED(KEY_ESCAPE),
    SHARED(KEY_PAGE_UP),
    SHARED(KEY_PAGE_DOWN),
    SHARED(KEY_END),
    SHARED(KEY_HOME),
    SHARED(KEY_INSERT),
    SHARED(KEY_DELETE),
    SHARED(KEY_F1),
    SHARED(KEY_UNKNOWN),
    SHARED(FRAME_WIDTH),
    SHARED(FRAME_HEIGHT),
    SHARED(WHEEL_NOTCH),
};
#undef SHARED

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shared_numbers OUTPUT.js\n");
        return 2;
    }
    std::FILE* output = std::fopen(argv[1], "w");
    if (output == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(output,
                 "// Made at build time by platform/web/shared_numbers.cpp from the C++ headers.\n"
                 "var GV_NUMBERS = Object.freeze({\n");
    for (const SharedNumber& number : NUMBERS)
        std::fprintf(output, "  %s: %lld,\n", number.name, static_cast<long long>(number.value));
    std::fprintf(output, "});\n");
    // The endings of the models the converter reads, as the open commands
    // know them (resources/file_kinds.h).
    std::fprintf(output, "var GV_MODEL_ENDINGS = Object.freeze([");
    for (size_t i = 0; i < MODEL_ENDING_COUNT; ++i)
        std::fprintf(output, "%s'%s'", i == 0 ? "" : ", ", MODEL_ENDINGS[i]);
    std::fprintf(output, "]);\n");
    if (std::fclose(output) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
