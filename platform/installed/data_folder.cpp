#include "platform/installed/data_folder.h"

#include <unistd.h>

#include <climits>

namespace {

// The folder of the running executable, from the kernel's own link, so it
// holds however the program was started (PATH, a relative path, a symlink).
std::string executable_folder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    std::string folder(path, static_cast<size_t>(length));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

std::string installed_data_folder() {
    const std::string bin = executable_folder();
    if (bin.empty()) return std::string();
    const std::string data = bin + "/" GLINTVALE_DATA_FROM_BIN;
    return exists(data + "/env.map") ? data : std::string();
}

std::string default_env_map_path() {
    if (exists("env.map")) return "env.map";
    const std::string data = installed_data_folder();
    return data.empty() ? std::string("env.map") : data + "/env.map";
}
