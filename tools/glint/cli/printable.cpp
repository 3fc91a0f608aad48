/*
 * Turns control characters into visible \xNN text, for one string or for everything written to a
 * stream. The stream form wraps stdout or stderr in a cookie stream whose write callback passes
 * each chunk through the string form, keeping line feeds. The result then goes to the real stream.
 */
#include "tools/glint/cli/printable.h"

#include <sys/types.h>

#include <cstdio>
#include <string>

std::string printable(const std::string& text, bool keep_line_feeds) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const bool kept_control = byte == '\t' || (byte == '\n' && keep_line_feeds);
        if ((byte < 0x20 && !kept_control) || byte == 0x7F) {
            // Room for a backslash, x, two hex digits and the closing null.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F, the C1 controls: U+009B is CSI, the one-byte
            // start of an escape sequence for a terminal that reads UTF-8.
            char escape[9];
            std::snprintf(escape, sizeof escape, "\\xC2\\x%02X", static_cast<unsigned char>(text[i + 1]));
            shown += escape;
            // The second byte is already in the escape; without this step it would be handled
            // again by itself.
            ++i;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

namespace {

extern "C" ssize_t write_printable(void* cookie, const char* bytes, size_t size) {
    const std::string shown = printable(std::string(bytes, size), true);
    if (std::fwrite(shown.data(), 1, shown.size(), static_cast<FILE*>(cookie)) != shown.size()) return -1;
    // The count is of the bytes taken in, not of the longer escaped text: an ESC byte becomes four
    // characters but counts as one.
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
    // Both wrappers are made once, on the first call, and kept until the process ends.
    static FILE* const out = open_printable_stream(stdout);
    static FILE* const err = open_printable_stream(stderr);
    if (target == stdout) return out;
    if (target == stderr) return err;
    return target;
}
