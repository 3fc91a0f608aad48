#include "platform/common/viewer_arguments.h"

namespace {

// The messages name the problem and the one form the viewer takes. A file
// whose name starts with '-' is still reachable as ./-name, as with any
// command that has options.
constexpr const char* TOO_MANY = "glintvale: the viewer opens one file at a time; usage: glintvale [FILE.plg]";
constexpr const char* AN_OPTION =
    "glintvale: the viewer takes no options; usage: glintvale [FILE.plg] (a file named -x is ./-x)";
constexpr const char* EMPTY_NAME = "glintvale: the file name is empty; usage: glintvale [FILE.plg]";

}  // namespace

ViewerArguments check_viewer_arguments(int count, const char* const* arguments) {
    if (count <= 1 || arguments == nullptr) return {ViewerStart::plain, nullptr, nullptr};
    if (count > 2) return {ViewerStart::refused, nullptr, TOO_MANY};
    const char* argument = arguments[1];
    // An empty argument names no file; opening "" could only fail, and with
    // a message about share locking rather than about the command line.
    if (argument == nullptr || argument[0] == '\0') return {ViewerStart::refused, nullptr, EMPTY_NAME};
    if (argument[0] == '-') return {ViewerStart::refused, nullptr, AN_OPTION};
    return {ViewerStart::open_file, argument, nullptr};
}
