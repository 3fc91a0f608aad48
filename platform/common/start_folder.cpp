#include "platform/common/start_folder.h"

#include <sys/stat.h>
#include <unistd.h>

bool folder_has_env_map(const std::string& folder) {
    const bool ends_in_separator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    const std::string path = folder.empty() || ends_in_separator ? folder + "env.map" : folder + "/env.map";
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool move_to_data_folder_without_env_map(const std::string& data_folder) {
    if (folder_has_env_map("") || data_folder.empty() || !folder_has_env_map(data_folder)) return false;
    return chdir(data_folder.c_str()) == 0;
}
