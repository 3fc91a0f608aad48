/*
 * Runs a program with fork and execve, then reports how it ended and what it printed. run_child
 * creates two temporary files, start_child points the child's standard output and error at them,
 * wait_child collects the child, and the files are read back after that. Status 126 means the
 * child could not be set up and 127 that execve failed, though a program may also return either
 * value itself.
 */
#include "tests/bad_inputs/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::vector<std::string> child_environment(const ChildOptions& options) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool drop = false;
        // A name about to be set is dropped as well, so the inherited entry does not stand beside
        // the new one.
        for (const auto& [key, value] : options.environment) drop = drop || key == name;
        for (const std::string& key : options.unset) drop = drop || key == name;
        if (!drop) result.push_back(text);
    }
    // Added after the filter, so a name in both lists ends up set: unset HOME with HOME=/x gives
    // HOME=/x.
    for (const auto& [key, value] : options.environment) result.push_back(key + "=" + value);
    return result;
}

void redirect(int target, const std::string& path) {
    const int fd = open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This runs in the forked child, where _exit skips the exit handlers and stdio buffers copied
    // from the parent.
    if (fd < 0) _exit(126);
    dup2(fd, target);
    close(fd);
}

}  // namespace

pid_t start_child(const std::vector<std::string>& argv, const ChildOptions& options, const std::string& out_path,
                  const std::string& err_path) {
    // Everything the child needs is built before fork, so the child only
    // calls async-signal-safe functions.
    std::vector<std::string> environment = child_environment(options);
    std::vector<char*> env_pointers, arg_pointers;
    // Pointers are taken once the string vector is complete, since growing it could move the
    // strings.
    for (std::string& entry : environment) env_pointers.push_back(entry.data());
    env_pointers.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    for (std::string& argument : arguments) arg_pointers.push_back(argument.data());
    arg_pointers.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, 0);
    // Opened before chdir, so relative output paths count from the parent's folder, while a
    // relative program path counts from working_folder.
    redirect(1, out_path);
    redirect(2, err_path);
    if (!options.working_folder.empty() && chdir(options.working_folder.c_str()) != 0) _exit(126);
    execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    _exit(127);
}

ChildResult wait_child(pid_t pid, int time_limit_seconds) {
    ChildResult result;
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    int raw = 0;
    for (;;) {
        // Gives 0 while the child runs. Asking before looking at the clock lets a finished child
        // be collected even past the deadline.
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) break;
        if (done < 0) return result;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Blocks until the child is reaped. One that exited just before the kill ends up with
            // both timed_out and exited set.
            waitpid(pid, &raw, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(raw)) {
        result.exited = true;
        result.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        result.signal = WTERMSIG(raw);
    }
    return result;
}

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    char out_path[] = "/tmp/glint_child_out_XXXXXX";
    char err_path[] = "/tmp/glint_child_err_XXXXXX";
    close(mkstemp(out_path));
    close(mkstemp(err_path));
    ChildResult result = wait_child(start_child(argv, options, out_path, err_path), options.time_limit_seconds);
    result.out = read_whole_file(out_path);
    result.err = read_whole_file(err_path);
    unlink(out_path);
    unlink(err_path);
    return result;
}

std::string last_line(const std::string& text) {
    std::string body = text;
    // Drops a single line feed: "a\nb\n" gives "b", but "a\n\n" gives "".
    if (!body.empty() && body.back() == '\n') body.pop_back();
    const size_t start = body.rfind('\n');
    return start == std::string::npos ? body : body.substr(start + 1);
}

std::string read_whole_file(const std::string& path) {
    // A file that cannot be opened reads as "", just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_whole_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string make_temp_folder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}
