// The folder a path names its file in, as the system resolves it: the
// writer puts its temporary file there, and the model's reader may open
// only what lies there.
#pragma once

#include <string>

// "." for a bare name, "/" for a file at the root.
inline std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
