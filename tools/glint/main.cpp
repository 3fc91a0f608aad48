// glint: the command-line companion of the Glintvale viewer.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/cli/printable.h"
#include "tools/glint/files/standard_descriptors.h"

namespace {

void print_help(FILE* out) { std::fputs(glint_overview().c_str(), out); }

const GlintCommand* find_subcommand(const char* name) {
    for (const GlintCommand& command : glint_commands()) {
        if (std::strcmp(name, command.name()) == 0) return &command;
    }
    return nullptr;
}

int unknown_command(const char* name) {
    std::fprintf(stderr, "glint: unknown command '%s'; the commands are:", printable(name).c_str());
    for (const GlintCommand& command : glint_commands()) std::fprintf(stderr, " %s", command.name());
    std::fprintf(stderr, "\nTry 'glint --help'.\n");
    return 2;
}

int dispatch(int argc, char** argv) {
    if (argc < 2) {
        print_help(stderr);
        return 2;
    }
    if (is_help_flag(argv[1])) {
        print_help(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "version") == 0) {
        std::printf("glint %s (Glintvale)\n", GLINT_VERSION);
        return 0;
    }
    if (std::strcmp(argv[1], "help") == 0) {
        if (argc < 3) {
            print_help(stdout);
            return 0;
        }
        const GlintCommand* subcommand = find_subcommand(argv[2]);
        if (subcommand == nullptr) return unknown_command(argv[2]);
        // "glint help envmap pack" is "glint envmap pack --help".
        char help[] = "--help";
        char* help_argv[] = {argv[2], argc > 3 ? argv[3] : help, help, nullptr};
        return run_command(*subcommand, argc > 3 ? 3 : 2, help_argv);
    }
    const GlintCommand* subcommand = find_subcommand(argv[1]);
    if (subcommand == nullptr) return unknown_command(argv[1]);
    return run_command(*subcommand, argc - 1, argv + 1);
}

// Whatever went to standard output must have arrived: a report that was
// lost (a full disk, a closed pipe) is a failure, not a success.
int finish_standard_output(int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && std::ferror(stdout) == 0) return status;
    std::fprintf(stderr, "glint: standard output: cannot write: %s\n",
                 !flushed && reason != 0 ? std::strerror(reason) : "a write failed");
    return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
    open_missing_standard_descriptors();
    const char* command = argc >= 2 ? argv[1] : "";
    int status = 1;
    // Nothing the standard library throws reaches the user as a crash: an
    // input too large for memory is a fault like any other. Unwinding also
    // removes a half-written output.
    try {
        status = dispatch(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "glint %s: out of memory (the input is too large for this machine)\n",
                     printable(command).c_str());
        status = 1;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "glint %s: %s\n", printable(command).c_str(), printable(exception.what()).c_str());
        status = 1;
    }
    return finish_standard_output(status);
}
