#include "tools/glint/cli.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool is_help_flag(const char* argument) {
    return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0;
}

bool parse_int32(const char* text, int32_t* value) {
    if (text == nullptr || *text == '\0') return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

namespace {

void print_prefixed(const char* command, const char* format, va_list arguments) {
    std::fprintf(stderr, "glint %s: ", command);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

}  // namespace

int usage_error(const char* command, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    print_prefixed(command, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "Try 'glint %s --help'.\n", command);
    return 2;
}

int fault(const char* command, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    print_prefixed(command, format, arguments);
    va_end(arguments);
    return 1;
}
