/*
 * Turns a list of file addresses into the path of a local file. dropped_local_path takes the first
 * address line, checks its scheme and host and decodes the rest into the caller's buffer;
 * dropped_plg_path runs it and keeps the result only if the name opens when dropped. The list is
 * handled by pointer and length, so it needs no NUL at its end. Once the buffer is known to be
 * usable, a refusal leaves it holding the empty string.
 */
#include "platform/common/dropped_file.h"

#include <cstring>

#include "platform/common/file_commands.h"

namespace {

// Changes ASCII letters only, whatever the locale; other bytes pass through.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_without_case(const char* a, size_t length, const char* b) {
    if (std::strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first line of the list that is not a comment nor empty.
bool first_address(const char* list, size_t length, const char** start, size_t* address_length) {
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && list[end] != '\n') ++end;
        size_t line_end = end;
        // Without this a blank line ending in CR LF would count as an address, and a real address
        // would keep the CR in its name.
        if (line_end > at && list[line_end - 1] == '\r') --line_end;
        if (line_end > at && list[at] != '#') {
            *start = list + at;
            *address_length = line_end - at;
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The escapes of the path as the bytes they stand for; false on a NUL, a
// malformed escape, a query or fragment, or a path that does not fit.
bool decode_path(const char* text, size_t length, char* path, size_t capacity) {
    size_t written = 0;
    for (size_t i = 0; i < length; ++i) {
        char byte = text[i];
        if (byte == '?' || byte == '#' || byte == '\0') return false;
        if (byte == '%') {
            // An escape cut short, such as a final "%F", leaves high at -1, and the test on high
            // then keeps text[i + 2] from being read past the end.
            const int high = i + 2 < length ? hex_value(text[i + 1]) : -1;
            const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
            if (low < 0) return false;
            // "%FC" gives 15 * 16 + 12 = 252 as one byte. An escaped question mark (%3F) stays in
            // the name, since the test above sees only the raw character.
            byte = static_cast<char>(high * 16 + low);
            // A NUL would end the name early: "notes%00.plg" is not notes.
            if (byte == '\0') return false;
            i += 2;
        }
        // Keeps one byte for the NUL: a buffer of 10 takes a path of at most 9 bytes.
        if (written + 1 >= capacity) return false;
        path[written++] = byte;
    }
    path[written] = '\0';
    return true;
}

}  // namespace

bool names_this_host(const char* host, size_t host_length, const char* this_host) {
    return host_length == 0 || same_without_case(host, host_length, "localhost") ||
           (this_host != nullptr && this_host[0] != '\0' && same_without_case(host, host_length, this_host));
}

bool dropped_plg_path(const char* list, size_t length, const char* this_host, char* path, size_t capacity) {
    if (!dropped_local_path(list, length, this_host, path, capacity)) return false;
    if (opens_when_dropped(path)) return true;
    path[0] = '\0';
    return false;
}

bool dropped_local_path(const char* list, size_t length, const char* this_host, char* path, size_t capacity) {
    if (path == nullptr || capacity == 0) return false;
    path[0] = '\0';
    const char* address = nullptr;
    size_t address_length = 0;
    if (list == nullptr || !first_address(list, length, &address, &address_length)) return false;
    if (address_length < 5 || !same_without_case(address, 5, "file:")) return false;
    const char* rest = address + 5;
    size_t rest_length = address_length - 5;
    // file://HOST/path, or file:/path without an authority.
    if (rest_length >= 2 && rest[0] == '/' && rest[1] == '/') {
        const char* host = rest + 2;
        const char* host_end = static_cast<const char*>(std::memchr(host, '/', rest_length - 2));
        if (host_end == nullptr || !names_this_host(host, static_cast<size_t>(host_end - host), this_host)) {
            return false;
        }
        // For "//localhost/a.plg" the length drops from 17 by 11 to 6, which leaves "/a.plg"; the
        // slash after the host belongs to the path.
        rest_length -= static_cast<size_t>(host_end - rest);
        rest = host_end;
    }
    if (rest_length == 0 || rest[0] != '/') return false;
    if (!decode_path(rest, rest_length, path, capacity)) {
        // A refused decode may already have written the front of the path, with no NUL after it.
        path[0] = '\0';
        return false;
    }
    return true;
}
