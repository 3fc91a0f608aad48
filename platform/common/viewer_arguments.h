// The viewer's command line, read the same way by every desktop edition
// before any window is shown: nothing, or the one PLG file to open once the
// window is up; --help and --version alone are answered with their text and
// status 0. Anything else is refused with one line and status 2, as a
// command refuses a command line it cannot use.
#pragma once

// The status of a refused command line.
constexpr int VIEWER_USAGE_STATUS = 2;

enum class ViewerStart {
    plain,      // no argument: the viewer starts as it always has
    open_file,  // one file to open after start-up, through the open command
    refused,    // print message, end with VIEWER_USAGE_STATUS, show nothing
    answered,   // --help or --version: print message, end with status 0
};

struct ViewerArguments {
    ViewerStart start;
    const char* path;  // open_file: the argument itself
    // refused: one line, "glintvale: ...", no newline; answered: the usage
    // or the version, lines ending in a newline each.
    const char* message;
};

// arguments[1 .. count-1] are what follows the program's name (on Linux,
// after Qt has taken its own options).
ViewerArguments check_viewer_arguments(int count, const char* const* arguments);
