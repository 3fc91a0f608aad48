// What a shell command line prints on standard output, for tests that run
// programs and tools the way a user's shell would.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

// Runs LINE with /bin/sh and returns its standard output; its exit status
// goes to *status (-1 when it did not exit normally).
inline std::string shell_output(const std::string& line, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) *status = -1;
        return output;
    }
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    const int raw = pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

}  // namespace test_support
