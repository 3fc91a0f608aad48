// Running glint as a child process under conditions a shell cannot set up
// portably in a test: a file-size limit (a full disk), another user, a
// memory limit, standard output into a given file, a deadline.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sanitizer.h"
#include "tests/tools/tool_support.h"

namespace glint_child {

namespace fs = std::filesystem;
using ::SANITIZED;
using tool_support::read_file;

struct Child {
    pid_t pid = -1;
    std::chrono::steady_clock::time_point deadline;
};

struct Limits {
    rlim_t file_size = RLIM_INFINITY;
    // Under the limit SIGXFSZ is ignored, so that writes past it fail as on
    // a full disk; true leaves its default (ending the process) to glint,
    // as a shell's ulimit -f does.
    bool file_size_signal_default = false;
    rlim_t address_space = RLIM_INFINITY;
    bool as_nobody = false;
    std::string standard_output = "glint.out";  // opened in the folder
    // A child still running then is killed; it counts as status -SIGKILL.
    std::chrono::seconds deadline{120};
};

// Starts glint in `folder` with stdout and stderr in glint.out and glint.err
// there, under the limits.
inline Child start_glint(const fs::path& folder, const std::vector<std::string>& arguments, Limits limits = {}) {
    std::vector<std::string> words = {GLINT_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Child child;
    child.deadline = std::chrono::steady_clock::now() + limits.deadline;
    child.pid = fork();
    if (child.pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int out = open(limits.standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open("glint.err", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, 1);
        dup2(err, 2);
        if (limits.file_size != RLIM_INFINITY) {
            // Writes past the limit then fail with EFBIG, as on a full disk,
            // instead of ending the process.
            signal(SIGXFSZ, limits.file_size_signal_default ? SIG_DFL : SIG_IGN);
            const rlimit limit{limits.file_size, limits.file_size};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The sanitizer reserves terabytes of address space up front, so
        // there the limit is left out.
        if (limits.address_space != RLIM_INFINITY && !SANITIZED) {
            const rlimit limit{limits.address_space, limits.address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (limits.as_nobody && geteuid() == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
        }
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

struct Finished {
    int status = -1;  // exit status, or -signal
    std::string out, err;
};

inline Finished wait_for(const fs::path& folder, Child child) {
    int raw = 0;
    while (waitpid(child.pid, &raw, WNOHANG) == 0) {
        // A command that hangs (on a FIFO, say) fails its test instead of
        // holding up the whole run.
        if (std::chrono::steady_clock::now() > child.deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Finished result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? -WTERMSIG(raw) : -1000;
    result.out = read_file(folder / "glint.out");
    result.err = read_file(folder / "glint.err");
    return result;
}

inline Finished run(const fs::path& folder, const std::vector<std::string>& arguments, Limits limits = {}) {
    return wait_for(folder, start_glint(folder, arguments, limits));
}

}  // namespace glint_child
