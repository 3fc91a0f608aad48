// Running glint as a child process under conditions a shell cannot set up
// portably in a test: a file-size limit (a full disk), another user, a
// memory limit, standard output into a given file, a deadline.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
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
    // Run as the user nobody when the test runs as root, where a file's own
    // permission bits would stop nothing; any other user is held by them
    // already and runs glint as itself.
    bool as_nobody = false;
    std::string standard_output = "glint.out";  // opened in the folder
    // A child still running then is killed; it counts as status -SIGKILL.
    std::chrono::seconds deadline{120};
};

// The user and group nobody of Debian (and most systems).
constexpr uid_t NOBODY = 65534;

// A copy of glint that the user nobody can run. The build tree may lie below
// a folder that only its owner may enter (root's home, any `mktemp -d`
// folder), where nobody cannot reach the built glint; the copy lies in this
// process's scratch folder, which is opened to everyone (what it holds is
// made by the tests) and goes with it.
inline std::string glint_for_nobody() {
    static const std::string copy = [] {
        const fs::path root = tool_support::process_scratch_root();
        const fs::path folder = root / "glint_for_nobody";
        fs::create_directories(folder);
        for (const fs::path& opened : {root, folder})
            fs::permissions(opened, fs::perms(0755), fs::perm_options::replace);
        const fs::path program = folder / "glint";
        fs::copy_file(GLINT_EXE, program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms(0755), fs::perm_options::replace);
        return program.string();
    }();
    return copy;
}

// A message on the child's standard error (glint.err), then its end with
// `status`: the test then fails naming the step that went wrong instead of
// showing a bare exit status. write() and _exit() only, as after fork().
[[noreturn]] inline void child_fails(const char* what, const char* name, int status) {
    const char* reason = strerror(errno);
    for (const char* part : {"glint_child: ", what, " ", name, ": ", reason, "\n"})
        if (write(2, part, strlen(part)) < 0) break;
    _exit(status);
}

// Starts glint in `folder` with stdout and stderr in glint.out and glint.err
// there, under the limits.
inline Child start_glint(const fs::path& folder, const std::vector<std::string>& arguments, Limits limits = {}) {
    const bool drop_to_nobody = limits.as_nobody && geteuid() == 0;
    std::vector<std::string> words = {drop_to_nobody ? glint_for_nobody() : std::string(GLINT_EXE)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Child child;
    child.deadline = std::chrono::steady_clock::now() + limits.deadline;
    child.pid = fork();
    if (child.pid == 0) {
        if (chdir(folder.c_str()) != 0) child_fails("cannot enter", folder.c_str(), 126);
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
        // root's supplementary groups go too: a file of group root with
        // group write permission would otherwise stay writable.
        if (drop_to_nobody && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            child_fails("cannot become", "the user nobody", 126);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        child_fails("cannot run", argv[0], 127);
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
