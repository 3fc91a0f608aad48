/*
 * Turns the text of a walkthrough, one step per line, into a list of WalkStep records, and only
 * parses: nothing here drives a window. The file reader loads the whole text and hands it to the
 * text reader, which splits each line into words and lets parse_step choose a verb by the first
 * word and the word count. Parsing stops at the first bad line, with a message giving the source's
 * name and line number. The helpers report failure by returning false, and a step is stored only
 * once its whole line has been accepted.
 */
#include "tests/e2e/walkthrough.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Names are matched exactly, case included; a name added here must also go into the message in
// parse_step that lists them.
const std::set<std::string> KEY_NAMES = {"Left", "Right", "Up", "Down", "Space", "V", "W", "Escape"};

// A whole decimal number, optionally signed; false for anything else.
bool parse_int(const std::string& word, int* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    // Text left after the digits, as in "12px", is refused. The range check also catches overflow,
    // since strtol then returns the limits of long, and it keeps the narrowing to int exact.
    // *value is untouched on failure.
    if (*end != '\0' || number < -1000000 || number > 1000000) return false;
    *value = static_cast<int>(number);
    return true;
}

bool parse_repeat(const std::string& word, int* count) {
    // "x3" gives 3; "x", "x0" and "x-2" are refused.
    return word.size() > 1 && word[0] == 'x' && parse_int(word.substr(1), count) && *count > 0;
}

bool parse_point(const std::vector<std::string>& words, size_t at, WalkPoint* point) {
    // The bound is tested first, so a line that is too short fails without reading past the words.
    return at + 1 < words.size() && parse_int(words[at], &point->x) && parse_int(words[at + 1], &point->y);
}

// The text after the verb, as written (inner spaces kept).
std::string rest_after_verb(const std::string& line) {
    // The line must hold at least one word, which read_walkthrough_text ensures by skipping blank
    // lines.
    const size_t verb = line.find_first_not_of(" \t");
    const size_t gap = line.find_first_of(" \t", verb);
    if (gap == std::string::npos) return "";
    const size_t start = line.find_first_not_of(" \t", gap);
    // Counting \r as blank drops the carriage return of a file with Windows line ends.
    const size_t end = line.find_last_not_of(" \t\r");
    return start == std::string::npos ? "" : line.substr(start, end - start + 1);
}

bool one_of(const std::string& word, std::initializer_list<const char*> choices) {
    for (const char* choice : choices) {
        if (word == choice) return true;
    }
    return false;
}

// One line's step; an empty message when it is one, else what is wrong.
std::string parse_step(const std::string& line, const std::vector<std::string>& w, WalkStep* step) {
    const std::string& verb = w[0];
    const size_t n = w.size();
    if (verb == "title") {
        // Exactly three words select this form, so "title object torus.plg" names an object, while
        // "title object" alone is the literal title "object".
        if (n == 3 && w[1] == "object") {
            step->verb = WalkVerb::OBJECT_TITLE;
            step->name = w[2];
            return "";
        }
        if (n < 2) return "title needs the title or `object NAME`";
        step->verb = WalkVerb::TITLE;
        step->text = rest_after_verb(line);
        return "";
    }
    if (verb == "blank" && n == 1) {
        step->verb = WalkVerb::BLANK;
        return "";
    }
    if (verb == "open" && n == 2) {
        // The word cancel is reserved: it picks the cancelled dialog and cannot name a file to
        // open.
        step->verb = w[1] == "cancel" ? WalkVerb::OPEN_CANCEL : WalkVerb::OPEN;
        step->name = w[1];
        return "";
    }
    if (verb == "reopen" && n == 1) {
        step->verb = WalkVerb::REOPEN;
        return "";
    }
    if (verb == "key" || verb == "hold") {
        step->verb = verb == "key" ? WalkVerb::KEY : WalkVerb::HOLD;
        if (n < 2 || KEY_NAMES.count(w[1]) == 0) return "unknown key (Left Right Up Down Space V W Escape)";
        step->name = w[1];
        if (n == 3 && parse_repeat(w[2], &step->count)) return "";
        // Only key may omit the count, which then keeps the value a new WalkStep starts with; hold
        // must state one.
        if (n == 2 && verb == "key") return "";
        return verb + " NAME needs a count xN" + (verb == "key" ? " or none" : "");
    }
    if ((verb == "drag" || verb == "drag-out") && n == 6 && w[3] == "to" && parse_point(w, 1, &step->from) &&
        parse_point(w, 4, &step->to)) {
        step->verb = verb == "drag" ? WalkVerb::DRAG : WalkVerb::DRAG_OUT;
        return "";
    }
    if ((verb == "click" || verb == "move") && n == 3 && parse_point(w, 1, &step->to)) {
        step->verb = verb == "click" ? WalkVerb::CLICK : WalkVerb::MOVE;
        return "";
    }
    if (verb == "menubar" && n == 2 && one_of(w[1], {"F10", "Alt"})) {
        step->verb = WalkVerb::MENUBAR;
        step->name = w[1];
        return "";
    }
    if (verb == "about" && n == 2 && one_of(w[1], {"enter", "close"})) {
        step->verb = WalkVerb::ABOUT;
        step->name = w[1];
        return "";
    }
    if (verb == "options" && n == 2 && one_of(w[1], {"left-right", "up-down", "zoom"})) {
        step->verb = WalkVerb::OPTIONS;
        step->name = w[1];
        return "";
    }
    if (verb == "field" && n == 3 && one_of(w[1], {"shows", "type"})) {
        step->verb = w[1] == "shows" ? WalkVerb::FIELD_SHOWS : WalkVerb::FIELD_TYPE;
        step->text = w[2];
        return "";
    }
    if (verb == "dialog" && n == 2 && one_of(w[1], {"ok", "enter", "cancel", "esc", "close"})) {
        step->verb = WalkVerb::DIALOG;
        step->name = w[1];
        return "";
    }
    if (verb == "refused" && n == 1) {
        step->verb = WalkVerb::REFUSED;
        return "";
    }
    if (verb == "view") {
        step->verb = WalkVerb::VIEW;
        // The labels are fixed in order and number, as in "view yaw 0 pitch 60 distance 600
        // solid", which is eight words.
        if (n == 8 && w[1] == "yaw" && w[3] == "pitch" && w[5] == "distance" && parse_int(w[2], &step->view.yaw) &&
            parse_int(w[4], &step->view.pitch) && parse_int(w[6], &step->view.distance) &&
            one_of(w[7], {"solid", "wireframe"})) {
            step->view.wireframe = w[7] == "wireframe";
            return "";
        }
        return "view needs `yaw Y pitch P distance D solid|wireframe`";
    }
    if (verb == "exit" && n == 2 && one_of(w[1], {"menu", "close"})) {
        step->verb = WalkVerb::EXIT;
        step->name = w[1];
        return "";
    }
    if (verb == "output" && n >= 2) {
        step->verb = WalkVerb::OUTPUT;
        step->text = rest_after_verb(line);
        return "";
    }
    // The sign of the count is kept and zero is refused. "wheel -3 at 10 20" is five words with
    // its point at index 3; without a point the middle of the client area, 300 200, is used.
    if (verb == "wheel" && (n == 2 || (n == 5 && w[2] == "at" && parse_point(w, 3, &step->to))) &&
        parse_int(w[1], &step->count) && step->count != 0) {
        step->verb = WalkVerb::WHEEL;
        if (n == 2) step->to = {CLIENT_WIDTH / 2, CLIENT_HEIGHT / 2};
        return "";
    }
    // Reached by unknown verbs and also by known ones whose words fit no form above, such as
    // "blank now".
    return "not a step: " + line;
}

}  // namespace

std::string scenario_path(const std::string& name) {
    return std::string(GLINT_SOURCE_DIR) + "/tests/scenarios/" + name;
}

bool read_walkthrough(const std::string& path, std::vector<WalkStep>* steps, std::string* error) {
    std::ifstream in(path);
    std::ostringstream text;
    // Inserting a stream buffer that yields no characters sets the fail bit, so an empty file is
    // reported as unreadable too.
    if (!in || !(text << in.rdbuf())) {
        *error = "cannot read " + path;
        return false;
    }
    return read_walkthrough_text(text.str(), path, steps, error);
}

bool read_walkthrough_text(const std::string& text, const std::string& name, std::vector<WalkStep>* steps,
                           std::string* error) {
    // Old steps are dropped first; after an error the list holds the steps before the bad line, so
    // callers must check the result.
    steps->clear();
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines advance the number too, so it matches what an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        // The emptiness test must come first, as it guards words[0]. Looking at the first word
        // lets a comment be indented.
        if (words.empty() || words[0][0] == '#') continue;
        WalkStep step;
        step.line = number;
        const std::string problem = parse_step(line, words, &step);
        if (!problem.empty()) {
            *error = name + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

// The file name is fixed here, whereas parse errors carry the name passed by the caller.
std::string walk_step_place(const WalkStep& step) { return "walkthrough.txt:" + std::to_string(step.line); }
