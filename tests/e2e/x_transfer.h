// A file manager's side of a drag and drop under X (the XDND protocol,
// version 5), for dropping files on a real window in tests: no tool in the
// project's packages can make one. The drop goes through the X server and
// the window's own XDND handling, as a drop from a file manager would.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

struct DropOutcome {
    bool aware = false;     // the window takes drops at all (XdndAware)
    bool accepted = false;  // it said it would take this one (XdndStatus)
    bool finished = false;  // it took it and said so (XdndFinished)
};

// Drags the files (absolute paths, sent as a text/uri-list) over window at
// the screen position (x, y) and drops them there when the window accepts;
// otherwise leaves it again. Uses a connection of its own to $DISPLAY.
DropOutcome drop_files(Window window, int x, int y, const std::vector<std::string>& files, int timeout_ms);
