// Running the programs under test as child processes: no shell in between
// (the arguments are passed as they are), standard output and error
// captured, the environment adjusted per run, and a time limit so a hung
// child fails the test instead of the whole run.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct ChildResult {
    bool exited = false;  // false: killed by a signal or by the time limit
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it otherwise
    bool timed_out = false;
    std::string out;
    std::string err;
};

struct ChildOptions {
    std::string working_folder;                                    // empty: the test's own
    std::vector<std::pair<std::string, std::string>> environment;  // set (or replace) these
    std::vector<std::string> unset;                                // and remove these
    int time_limit_seconds = 60;
};

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Starts a child without waiting; its output goes to the given files
// (empty: /dev/null). Returns the pid, or -1.
pid_t start_child(const std::vector<std::string>& argv, const ChildOptions& options, const std::string& out_path = "",
                  const std::string& err_path = "");

// Waits up to time_limit_seconds for the child; kills it (SIGKILL) past that.
ChildResult wait_child(pid_t pid, int time_limit_seconds);

// The last line of a text (without its line feed), "" for an empty text.
std::string last_line(const std::string& text);

std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::string& bytes);

// A fresh folder under /tmp, removed by the caller.
std::string make_temp_folder(const char* prefix);
