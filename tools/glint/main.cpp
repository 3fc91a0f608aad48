// glint: the command-line companion of the Glintvale viewer.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "tools/glint/cli.h"
#include "tools/glint/commands.h"
#include "tools/glint/standard_descriptors.h"

namespace {

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

constexpr Subcommand SUBCOMMANDS[] = {
    {"check", command_check, "read a PLG file as the viewer does and report on it"},
    {"render", command_render, "draw the viewer's frame of an object into a PNG"},
    {"turntable", command_turntable, "an animated GIF of an object turning"},
    {"bench", command_bench, "time the viewer's frames of an object"},
    {"shape", command_shape, "make primitive objects (cube, sphere, torus, ...)"},
    {"envmap", command_envmap, "pack, unpack and inspect env.map files"},
    {"convert", command_convert, "turn OBJ, STL, PLY, glTF, ... models into PLG objects"},
    {"thumbnail", command_thumbnail, "a small picture of an object's first frame, for file managers"},
};

void print_help(FILE* out) {
    std::fprintf(out,
                 "Usage: glint COMMAND [ARGUMENTS]\n"
                 "\n"
                 "The command-line companion of the Glintvale viewer. Commands:\n");
    for (const Subcommand& subcommand : SUBCOMMANDS) {
        std::fprintf(out, "  %-10s %s\n", subcommand.name, subcommand.summary);
    }
    std::fprintf(out,
                 "\n"
                 "'glint help COMMAND' (or 'glint COMMAND --help') describes each command.\n"
                 "'glint --version' prints the version.\n"
                 "\n"
                 "Every option that takes a value may be given as --name VALUE or --name=VALUE;\n"
                 "every command that writes a file takes -o FILE (or --output FILE), and '-o -'\n"
                 "writes to standard output. Exit status: 0 done, 1 a fault, 2 a usage error.\n");
}

const Subcommand* find_subcommand(const char* name) {
    for (const Subcommand& subcommand : SUBCOMMANDS) {
        if (std::strcmp(name, subcommand.name) == 0) return &subcommand;
    }
    return nullptr;
}

int unknown_command(const char* name) {
    std::fprintf(stderr, "glint: unknown command '%s'; the commands are:", name);
    for (const Subcommand& subcommand : SUBCOMMANDS) std::fprintf(stderr, " %s", subcommand.name);
    std::fprintf(stderr, "\nTry 'glint --help'.\n");
    return 2;
}

// Runs the command on its arguments after the one convention of every
// command (--name=value, --output) is applied.
int run_subcommand(const Subcommand& subcommand, int argc, char** argv) {
    std::vector<std::string> words;
    if (!normalise_arguments(subcommand.name, argc, argv, &words)) return 2;
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return subcommand.run(static_cast<int>(words.size()), pointers.data());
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
        const Subcommand* subcommand = find_subcommand(argv[2]);
        if (subcommand == nullptr) return unknown_command(argv[2]);
        // "glint help envmap pack" is "glint envmap pack --help".
        char help[] = "--help";
        char* help_argv[] = {argv[2], argc > 3 ? argv[3] : help, help, nullptr};
        return subcommand->run(argc > 3 ? 3 : 2, help_argv);
    }
    const Subcommand* subcommand = find_subcommand(argv[1]);
    if (subcommand == nullptr) return unknown_command(argv[1]);
    return run_subcommand(*subcommand, argc - 1, argv + 1);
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
        std::fprintf(stderr, "glint %s: out of memory (the input is too large for this machine)\n", command);
        status = 1;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "glint %s: %s\n", command, exception.what());
        status = 1;
    }
    return finish_standard_output(status);
}
