/*
 * Settles which folder the viewer runs in and rewrites file names so that they still hold there.
 * The move tests the working folder first, then the data folder, and prepares the file argument
 * before it calls chdir, so a failure on the way leaves both folder and argument as they were. The
 * larger path buffers are static, so two threads must not be in the same function at once.
 */
#include "platform/common/start_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

bool ends_in_separator(const char* path) {
    const size_t length = std::strlen(path);
    return length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\');
}

// folder, a separator unless it has one or is empty, and name, in out; false
// when that does not fit.
bool join_path(char* out, size_t capacity, const char* folder, const char* name) {
    const char* separator = folder[0] == '\0' || ends_in_separator(folder) ? "" : "/";
    // snprintf returns the length the whole name would have had, so a result equal to capacity
    // already means that the last character was lost to the NUL.
    const int written = std::snprintf(out, capacity, "%s%s%s", folder, separator, name);
    return written >= 0 && static_cast<size_t>(written) < capacity;
}

}  // namespace

bool folder_has_env_map(const char* folder) {
    static char path[START_PATH_CAPACITY + sizeof "/env.map"];
    if (!join_path(path, sizeof path, folder, "env.map")) return false;
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool is_absolute_path(const char* path) {
    if (path[0] == '\0') return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    const char drive = path[0];
    return path[1] == ':' && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'));
}

bool make_whole_path(char* path, size_t capacity) {
    static char joined[START_PATH_CAPACITY * 2];
    if (path[0] == '/') {
        if (std::snprintf(joined, sizeof joined, "%s", path) >= static_cast<int>(sizeof joined)) return false;
    } else {
        static char working[START_PATH_CAPACITY];
        if (getcwd(working, sizeof working) == nullptr || !join_path(joined, sizeof joined, working, path))
            return false;
    }
    // The parts one by one into out, which always starts with its "/".
    static char out[sizeof joined];
    // length counts the bytes of out in use, without a NUL. Between parts out is either empty or
    // like "/a/b", with no separator at its end, which is what both branches below rely on.
    size_t length = 0;
    for (const char* part = joined; *part != '\0';) {
        while (*part == '/') ++part;
        const char* end = part;
        while (*end != '\0' && *end != '/') ++end;
        const size_t size = static_cast<size_t>(end - part);
        // With "/home/a" as the working folder and "../b/./c.plg" as path, ".." cuts "/home/a"
        // back to "/home", then "/b" and "/c.plg" are added. At the root length is already 0, and
        // ".." takes nothing.
        if (size == 2 && part[0] == '.' && part[1] == '.') {
            while (length > 0 && out[length - 1] != '/') --length;
            if (length > 0) --length;
        } else if (size > 0 && !(size == 1 && part[0] == '.')) {
            out[length] = '/';
            std::memcpy(out + length + 1, part, size);
            length += size + 1;
        }
        part = end;
    }
    if (length == 0) out[length++] = '/';
    // Equal is too long as well, since the NUL needs a byte. path is first written after this
    // test, which keeps it unchanged on failure.
    if (length >= capacity) return false;
    std::memcpy(path, out, length);
    path[length] = '\0';
    return true;
}

bool move_to_data_folder_without_env_map(const char* data_folder, char* file_argument, size_t file_capacity) {
    if (folder_has_env_map("") || data_folder[0] == '\0' || !folder_has_env_map(data_folder)) return false;
    const bool relative_argument =
        file_argument != nullptr && file_argument[0] != '\0' && !is_absolute_path(file_argument);
    static char whole[START_PATH_CAPACITY];
    if (relative_argument) {
        // A file named from a shell is relative to where it was typed.
        // Without the folder the viewer could only open the wrong file, so
        // it stays where it was started.
        static char started_in[START_PATH_CAPACITY];
        if (getcwd(started_in, sizeof started_in) == nullptr) return false;
        if (!join_path(whole, sizeof whole, started_in, file_argument) || std::strlen(whole) >= file_capacity)
            return false;
    }
    if (chdir(data_folder) != 0) return false;
    // The length was checked against file_capacity before the move, so the name and its NUL fit.
    if (relative_argument) std::memcpy(file_argument, whole, std::strlen(whole) + 1);
    return true;
}
