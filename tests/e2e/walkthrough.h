// The person's walk-through as data: tests/scenarios/walkthrough.txt read
// into steps, the same for every edition's driver (its grammar is written
// at the top of that file; tests/web/walkthrough.mjs reads it for the
// browser). A driver replays the steps its own way; what happens and what
// is expected is said only in the file.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/viewer_session.h"

enum class WalkVerb {
    TITLE,         // title Glintvale: text holds the title
    OBJECT_TITLE,  // title object NAME
    BLANK,
    OPEN,  // open NAME
    OPEN_CANCEL,
    REOPEN,
    KEY,   // key NAME xN: name, count
    HOLD,  // hold NAME xN
    DRAG,  // drag X Y to X Y: from, to
    DRAG_OUT,
    CLICK,  // click X Y: to
    MOVE,   // move X Y: to
    MENUBAR,
    ABOUT,    // name: enter | close
    OPTIONS,  // name: left-right | up-down | zoom
    FIELD_SHOWS,
    FIELD_TYPE,
    DIALOG,  // name: ok | enter | cancel | esc | close
    REFUSED,
    VIEW,
    EXIT,  // name: menu | close
    OUTPUT,
    WHEEL,  // count (signed), to
};

struct WalkPoint {
    int x = 0;
    int y = 0;
};

struct WalkStep {
    int line = 0;  // in the scenario file, for messages
    WalkVerb verb = WalkVerb::BLANK;
    std::string name;  // the key, object, button or option named
    std::string text;  // title, field text or output line
    int count = 1;
    WalkPoint from, to;
    View view = {0, 0, 0, false};
};

// tests/scenarios/<name> of the source tree.
std::string scenario_path(const std::string& name = "walkthrough.txt");

// The steps of a scenario file; false with *error naming the line and the
// problem when a line is not a step of the grammar, so that a step one
// driver does not know fails before anything runs.
bool read_walkthrough(const std::string& path, std::vector<WalkStep>* steps, std::string* error);
// The same for a scenario's text; NAME stands for the file in messages.
bool read_walkthrough_text(const std::string& text, const std::string& name, std::vector<WalkStep>* steps,
                           std::string* error);

// "walkthrough.txt:12", for the messages of a failed step.
std::string walk_step_place(const WalkStep& step);
