/*
 * Brings a command's arguments into one uniform shape, checks numeric option values and prints
 * messages with control bytes escaped. normalise_arguments turns argv into words before a
 * command's own parser reads them; parse_option_value checks one value through parse_int32 and
 * reports a refusal through usage_error. usage_error and fault share print_prefixed and differ in
 * the status they return. printable does the escaping for messages and, by way of
 * printable_stream, for whole streams.
 */
#include "tools/glint/cli.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool is_help_flag(const char* argument) {
    return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0;
}

bool parse_int32(const char* text, int32_t* value) {
    if (text == nullptr || *text == '\0') return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale error from an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

namespace {

// Messages quote file names and what libraries found in files, so they go
// through printable(): a damaged file cannot send escape sequences to the
// terminal by way of an error message.
void print_prefixed(const char* command, const char* format, va_list arguments) {
    va_list copy;
    // The first vsnprintf only measures, but it uses up the list it is given, so it works on a
    // copy and leaves `arguments` for the second pass. "-o needs a value" measures 16, and the
    // terminator lands in the slot just past the string's end.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    std::fprintf(stderr, "glint %s: %s\n", command, printable(message).c_str());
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

bool parse_option_value(const char* command, const char* option, const char* text, int32_t low, int32_t high,
                        int32_t* value) {
    if (text == nullptr) {
        usage_error(command, "%s needs a value", option);
        return false;
    }
    // parse_int32 stores the number before the range is checked, so after a refusal *value may
    // hold a number outside [low, high].
    if (!parse_int32(text, value) || *value < low || *value > high) {
        usage_error(command, "%s wants a whole number from %d to %d, not '%s'", option, low, high, text);
        return false;
    }
    return true;
}

const char* const FLAG_OPTIONS[] = {"--help", "--json", "--wireframe", "--dither", "--half-turn", "--version", nullptr};

namespace {

bool is_flag_option(const std::string& name) {
    for (const char* const* flag = FLAG_OPTIONS; *flag != nullptr; ++flag) {
        if (name == *flag) return true;
    }
    return false;
}

}  // namespace

bool normalise_arguments(const char* command, int argc, char** argv, std::vector<std::string>* words) {
    words->clear();
    if (argc > 0) words->push_back(argv[0]);
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options_done || argument.rfind("--", 0) != 0) {
            words->push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_done = true;
            words->push_back(argument);
            continue;
        }
        const size_t equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        // The name is replaced before the '=' case is settled, so "--output=a.png" and "--output
        // a.png" both end as "-o" followed by "a.png".
        if (name == "--output") name = "-o";
        if (equals == std::string::npos) {
            words->push_back(name);
            continue;
        }
        if (is_flag_option(name)) {
            usage_error(command, "%s takes no value (write just %s)", name.c_str(), name.c_str());
            return false;
        }
        words->push_back(name);
        words->push_back(argument.substr(equals + 1));
    }
    return true;
}

const char* plural_s(long long count) { return count == 1 ? "" : "s"; }

std::string printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        // As a signed char, a UTF-8 byte such as 0xC3 would be negative and fall below 0x20; the
        // cast keeps it out of the escape branch.
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

namespace {

extern "C" ssize_t write_printable(void* cookie, const char* bytes, size_t size) {
    const std::string shown = printable(std::string(bytes, size));
    if (std::fwrite(shown.data(), 1, shown.size(), static_cast<FILE*>(cookie)) != shown.size()) return -1;
    // stdio wants to know how many of its own bytes were taken, not how many came out: one ESC
    // byte is written as four characters, yet counts as 1.
    return static_cast<ssize_t>(size);
}

FILE* open_printable_stream(FILE* target) {
    cookie_io_functions_t functions{};
    functions.write = write_printable;
    FILE* stream = fopencookie(target, "w", functions);
    if (stream == nullptr) return target;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

}  // namespace

FILE* printable_stream(FILE* target) {
    // Both streams are made on the first call, whichever target is asked for, and shared by later
    // calls, so a caller must not close them.
    static FILE* const out = open_printable_stream(stdout);
    static FILE* const err = open_printable_stream(stderr);
    if (target == stdout) return out;
    if (target == stderr) return err;
    return target;
}
