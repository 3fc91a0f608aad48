// A scenario file of tests/scenarios read into steps, the same for every
// edition's driver (the grammar is tests/scenarios/README.md; the browser's
// reader, tests/web/scenario.mjs, is held to the same steps by
// tests/support/scenario_test.cpp). A driver replays the steps its own way;
// what happens and what is expected is said only in the file.
#pragma once

#include <string>
#include <vector>

enum class ScenarioVerb {
    START,         // start: options in start
    TITLE,         // title TEXT: text holds the title
    OBJECT_TITLE,  // title object NAME
    BLANK,
    CORNER,  // corner RRGGBB: colour
    OPEN,    // open NAME
    OPEN_CANCEL,
    REOPEN,
    COPY,  // copy NAME as NEW: name, text the new name
    DROP,  // drop NAME... [at X Y] opens|ignored: files, to, name
    KEY,   // key NAME xN: name, count
    HOLD,  // hold NAME xN
    DRAG,  // drag X Y to X Y: from, to
    DRAG_OUT,
    CLICK,  // click X Y: to
    MOVE,   // move X Y: to
    WHEEL,  // wheel N [at X Y]: count (signed), to
    MENUBAR,
    ABOUT,    // name: open | enter | close
    HELP,     // help keys: Help / Keys..., its box left showing; name: keys
    OPTIONS,  // name: left-right | up-down | zoom
    FIELD_SHOWS,
    FIELD_TYPE,
    DIALOG,  // name: ok | enter | cancel | esc | close
    REFUSED,
    BOX,  // box TITLE: text; box ok: name "ok"
    RUNNING,
    NO_WINDOW,
    NO_WINDOWS,
    ENDED,  // ended N: count the status
    VIEW,
    MARK,         // mark NAME
    EXIT,         // name: menu | close
    OUTPUT,       // output TEXT
    OUTPUT_ONCE,  // output once TEXT
    STDOUT,       // stdout empty, stdout starts TEXT: name the check, text
    STDERR,       // stderr has|starts TEXT, stderr one-line|clean|empty: name the check, text
    NOTICE,       // notice TEXT
    ENVIRONMENT,  // environment NAME [refused]: name, text "refused" or ""
    MODEL,        // model NAME
    SAMPLE,       // sample NAME: File / Open PLG... of assets/objects/NAME
    TEST_MODEL,   // test-model NAME: a model of first_view_models.h, opened as the edition opens models
    FIRST_VIEW,   // first-view: the frame of the open object's first view
    BORDER,       // border N: count the background's width on every side
};

// The three editions, as a scenario names them.
inline const std::vector<std::string> SCENARIO_EDITIONS = {"qt", "windows", "browser"};

struct ScenarioPoint {
    int x = 0;
    int y = 0;
};

struct ScenarioView {
    int yaw = 0;
    int pitch = 0;
    int distance = 0;
    bool wireframe = false;
};

// How a `start` step starts the viewer.
struct ScenarioStart {
    std::string env_map;                 // "": the shipped one; "none": no env.map; else a file of tests/e2e/data
    int colours = 0;                     // 0: the display's own; else a display of that many colours
    int scale = 1;                       // device pixels per frame pixel
    bool has_file = false;               // `file PATH`: the one argument, an object to open
    std::vector<std::string> arguments;  // the command line after the program's name
};

struct ScenarioStep {
    int line = 0;  // in the scenario file, for messages
    ScenarioVerb verb = ScenarioVerb::BLANK;
    std::vector<std::string> editions;  // the editions that play the step; empty: all
    std::string name;                   // the key, object, button, option, mark or check named
    std::string text;                   // title, field text, printed line, box title
    std::vector<std::string> files;     // the files of a drop
    int count = 1;
    ScenarioPoint from, to;
    ScenarioView view;
    ScenarioStart start;
};

// An edition that does not play the scenario, and why (`except`).
struct ScenarioException {
    std::string edition;
    std::string reason;
};

// One key of the scenarios' key table (tests/scenarios/keys.table): its
// name in a scenario and what each driver presses for it.
struct ScenarioKey {
    std::string name;
    std::string x_keysym;     // xdotool's key symbol (the Qt and Windows editions under X)
    std::string browser_key;  // the browser's key value (puppeteer)
};

struct Scenario {
    std::string name;  // the file's name, for messages
    std::vector<ScenarioStep> steps;
    std::vector<ScenarioException> exceptions;
};

// tests/scenarios/<name> of the source tree.
std::string scenario_path(const std::string& name);
// Every scenario file of tests/scenarios (the .txt files but not_steps.txt),
// sorted by name.
std::vector<std::string> scenario_files();

// The key table; false with *error naming the line of a malformed row.
bool read_key_table(const std::string& path, std::vector<ScenarioKey>* keys, std::string* error);
bool read_key_table_text(const std::string& text, const std::string& name, std::vector<ScenarioKey>* keys,
                         std::string* error);
// The key table of tests/scenarios; a malformed table fails the test.
const std::vector<ScenarioKey>& scenario_keys();

// The steps of a scenario file; false with *error naming the line and the
// problem when a line is not a step of the grammar, so that a step one
// driver does not know fails before anything runs.
bool read_scenario(const std::string& path, Scenario* scenario, std::string* error);
// The same for a scenario's text with the given keys; NAME stands for the
// file in messages.
bool read_scenario_text(const std::string& text, const std::string& name, const std::vector<ScenarioKey>& keys,
                        Scenario* scenario, std::string* error);

// True when EDITION plays the step.
bool plays_step(const ScenarioStep& step, const std::string& edition);
// The reason the scenario gives for EDITION not playing it; empty when it
// plays it.
std::string exception_for(const Scenario& scenario, const std::string& edition);

// "walkthrough.txt:12", for the messages of a failed step.
std::string scenario_step_place(const Scenario& scenario, const ScenarioStep& step);

// A step as one line of text, every field that the verb uses written out,
// so that two readers can be compared step by step
// (tests/web/scenario.mjs's describeStep writes the same).
std::string describe_step(const ScenarioStep& step);
