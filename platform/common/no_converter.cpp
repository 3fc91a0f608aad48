#include "platform/common/no_converter.h"

#include <cstdio>
#include <cstring>

namespace {

const char* file_name_of(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name;
}

// Whether a shell (cmd or a POSIX one) takes the name as one word as it is.
bool is_one_word(const char* name) {
    if (name[0] == '\0') return false;
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_' || c == '+' || c == ',' || c == '@';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

ConversionResult write_no_converter_message(ConversionKind kind, const char* input, char* message, size_t capacity) {
    const char* name = file_name_of(input != nullptr ? input : "");
    // The command is meant to be typed as it stands, so a name with blanks
    // (or anything a shell reads) is quoted in it; the command itself then
    // stands without quotes of its own.
    const char* quote = is_one_word(name) ? "" : "\"";
    // A name that starts with '-' would be read as an option; as ./-name it
    // is the file, in any shell.
    const char* here = name[0] == '-' ? "./" : "";
    if (kind == CONVERT_PICTURE) {
        std::snprintf(message, capacity,
                      "This edition reads env.map files only: make one of %s by running glint envmap pack %s%s%s%s -o "
                      "env.map (glint comes with the Linux edition), then open that.",
                      name, quote, here, name, quote);
    } else {
        std::snprintf(message, capacity,
                      "This edition opens PLG objects only: convert %s by running glint convert %s%s%s%s -o OBJECT.plg "
                      "(glint comes with the Linux edition), then open OBJECT.plg.",
                      name, quote, here, name, quote);
    }
    return CONVERSION_UNAVAILABLE;
}
