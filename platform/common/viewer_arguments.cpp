#include "platform/common/viewer_arguments.h"

#include <cstring>

namespace {

// The messages name the problem and the one form the viewer takes. A file
// whose name starts with '-' is still reachable as ./-name, as with any
// command that has options.
constexpr const char* TOO_MANY = "glintvale: the viewer opens one file at a time; usage: glintvale [FILE.plg]";
constexpr const char* AN_OPTION =
    "glintvale: the viewer takes no options; usage: glintvale [FILE.plg] (a file named -x is ./-x)";
constexpr const char* EMPTY_NAME = "glintvale: the file name is empty; usage: glintvale [FILE.plg]";

constexpr const char* USAGE =
    "usage: glintvale [FILE.plg]\n"
    "Shows the PLG object FILE.plg (or one chosen with File / Open PLG...) environment-mapped, with the\n"
    "env.map of the working folder. A file it cannot open or read ends it with status 1; a command line\n"
    "it cannot use, with status 2.\n"
    "  --help     this text\n"
    "  --version  the version\n";
constexpr const char* VERSION = "glintvale " GLINTVALE_VERSION " (Glintvale)\n";

}  // namespace

ViewerArguments check_viewer_arguments(int count, const char* const* arguments) {
    if (count <= 1 || arguments == nullptr) return {ViewerStart::plain, nullptr, nullptr};
    if (count > 2) return {ViewerStart::refused, nullptr, TOO_MANY};
    const char* argument = arguments[1];
    // An empty argument names no file; opening "" could only fail, and with
    // a message about share locking rather than about the command line.
    if (argument == nullptr || argument[0] == '\0') return {ViewerStart::refused, nullptr, EMPTY_NAME};
    if (std::strcmp(argument, "--help") == 0) return {ViewerStart::answered, nullptr, USAGE};
    if (std::strcmp(argument, "--version") == 0) return {ViewerStart::answered, nullptr, VERSION};
    if (argument[0] == '-') return {ViewerStart::refused, nullptr, AN_OPTION};
    return {ViewerStart::open_file, argument, nullptr};
}
