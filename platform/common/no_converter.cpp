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

}  // namespace

ConversionResult write_no_converter_message(ConversionKind kind, const char* input, char* message, size_t capacity) {
    const char* name = file_name_of(input != nullptr ? input : "");
    if (kind == CONVERT_PICTURE) {
        std::snprintf(message, capacity,
                      "This edition reads env.map files only: make one of %s with \"glint envmap pack %s -o "
                      "env.map\" (glint comes with the Linux edition), then open that.",
                      name, name);
    } else {
        std::snprintf(message, capacity,
                      "This edition opens PLG objects only: convert %s with \"glint convert %s -o OBJECT.plg\" "
                      "(glint comes with the Linux edition), then open OBJECT.plg.",
                      name, name);
    }
    return CONVERSION_UNAVAILABLE;
}
