#include "platform/common/start_folder.h"

#include <sys/stat.h>
#include <unistd.h>

bool folder_has_env_map(const std::string& folder) {
    const bool ends_in_separator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    const std::string path = folder.empty() || ends_in_separator ? folder + "env.map" : folder + "/env.map";
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool is_absolute_path(const std::string& path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    const char drive = path[0];
    return path.size() >= 2 && path[1] == ':' && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'));
}

bool move_to_data_folder_without_env_map(const std::string& data_folder, std::string* file_argument) {
    if (folder_has_env_map("") || data_folder.empty() || !folder_has_env_map(data_folder)) return false;
    const bool relative_argument =
        file_argument != nullptr && !file_argument->empty() && !is_absolute_path(*file_argument);
    std::string started_in;
    if (relative_argument) {
        // A file named from a shell is relative to where it was typed.
        // Without the folder the viewer could only open the wrong file, so
        // it stays where it was started.
        char folder[4096];
        if (getcwd(folder, sizeof folder) == nullptr) return false;
        started_in = folder;
    }
    if (chdir(data_folder.c_str()) != 0) return false;
    if (relative_argument) {
        const bool ends_in_separator = started_in.back() == '/' || started_in.back() == '\\';
        *file_argument = started_in + (ends_in_separator ? "" : "/") + *file_argument;
    }
    return true;
}
