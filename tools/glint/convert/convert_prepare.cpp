#include "tools/glint/convert/convert_prepare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/regular_file.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Whether the stream, read from its start, holds a line that begins with
// end_header: read a chunk at a time, keeping the last few bytes of each
// so that a match across two chunks is found.
bool has_end_header_line(FILE* stream) {
    static constexpr std::string_view END = "end_header";
    std::vector<char> buffer(PLY_HEADER_CHUNK);
    std::string window;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), stream);
        if (got == 0) return false;
        window.append(buffer.data(), got);
        for (size_t at = window.find(END); at != std::string::npos; at = window.find(END, at + 1)) {
            if (at > 0 && (window[at - 1] == '\n' || window[at - 1] == '\r')) return true;
        }
        // The tail that could still begin a match: a line break and all but
        // the last byte of the word.
        window.erase(0, window.size() > END.size() ? window.size() - END.size() : 0);
    }
}

}  // namespace

bool check_model_structure(const char* path, std::string* error) {
    FILE* const stream = open_regular_file(path, nullptr);
    if (stream == nullptr) return true;
    char start[4] = {};
    const size_t got = std::fread(start, 1, sizeof start, stream);
    bool sound = true;
    if (got == sizeof start && std::memcmp(start, "ply", 3) == 0 &&
        (blank(start[3]) || start[3] == '\n' || start[3] == '\r')) {
        std::rewind(stream);
        sound = has_end_header_line(stream);
        if (!sound) *error = "the file looks damaged: its PLY header never ends (no end_header line)";
    }
    std::fclose(stream);
    return sound;
}

bool named_as_obj(const char* path) {
    const size_t length = std::strlen(path);
    if (length < 4) return false;
    const char* suffix = path + length - 4;
    return suffix[0] == '.' && (suffix[1] | 0x20) == 'o' && (suffix[2] | 0x20) == 'b' && (suffix[3] | 0x20) == 'j';
}

namespace {

// The library ends a line not only at LF but also at CR, NUL and form
// feed, and joins a line whose backslash stands before any of them; lines
// split here at LF alone would then hold other names than the library
// reads. So a text is taken only when its one line end is LF (a CR just
// before it dropped, as both readers do).
bool ends_lines_at_lf_alone(const std::string& text) {
    for (size_t at = text.find_first_of(std::string_view("\r\f\0", 3)); at != std::string::npos;
         at = text.find_first_of(std::string_view("\r\f\0", 3), at + 1)) {
        if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n') return false;
    }
    return true;
}

// The object the library puts faces in that come before any object line;
// an object line of this name joins them, a group line would not.
constexpr std::string_view DEFAULT_OBJECT_NAME = "defaultobject";

}  // namespace

bool obj_objects_as_groups(const std::string& text, std::string* rewritten) {
    if (!ends_lines_at_lf_alone(text)) return false;
    std::vector<size_t> object_lines;
    std::unordered_set<std::string_view> names;
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        std::string_view content(text.data() + line, end - line);
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        // A line continued onto the next hides what that line begins with.
        if (!content.empty() && content.back() == '\\') return false;
        const size_t first = content.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            const char keyword = content[first];
            // Groups would mix with the turned lines; object lines anywhere
            // but at the start of the line, or with more than one space, or
            // with anything after the name, might be read differently.
            if (keyword == 'g') return false;
            if (keyword == 'o') {
                if (first != 0 || content.size() < 3 || content[1] != ' ') return false;
                const std::string_view name = content.substr(2);
                if (name.find_first_of(" \t\v\f") != std::string_view::npos || name == DEFAULT_OBJECT_NAME)
                    return false;
                if (!names.insert(name).second) return false;
                object_lines.push_back(line);
            }
        }
        line = end + 1;
    }
    if (static_cast<int64_t>(object_lines.size()) < MIN_REWRITTEN_OBJECTS) return false;
    *rewritten = text;
    for (const size_t at : object_lines) (*rewritten)[at] = 'g';
    return true;
}
