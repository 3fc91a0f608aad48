/*
 * Turns the text of a scenario into typed steps for the test drivers to play, and the key table
 * into the names that `key` and `hold` accept. A file passes through read_scenario to
 * read_scenario_text, which hands each line to read_line; there the edition prefix comes off,
 * parse_step matches the words, and the step is appended. An empty string means success throughout
 * the line parsers, and any other string is the problem, to which the file name and line number
 * are added. ReadState carries the marks and the last view from line to line, so lines must be
 * read in file order. Reading stops at the first problem.
 */
#include "tests/support/scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The client area's centre in frame pixels, where a wheel or a drop goes by
// default.
constexpr ScenarioPoint CENTRE = {300, 200};

// The verbs as describe_step writes them (and the browser's reader names
// them), in the order of ScenarioVerb.
const char* const VERB_NAMES[] = {
    "start",   "title",      "object-title", "blank",     "corner",     "open",        "open-cancel", "reopen",
    "copy",    "drop",       "key",          "hold",      "drag",       "drag-out",    "click",       "move",
    "wheel",   "menubar",    "about",        "help",      "options",    "field-shows", "field-type",  "dialog",
    "refused", "box",        "running",      "no-window", "no-windows", "ended",       "view",        "mark",
    "exit",    "output",     "output-once",  "stdout",    "stderr",     "notice",      "environment", "model",
    "sample",  "test-model", "first-view",   "border",
};
// Checks the count only: a verb added to the enumeration without a name fails to compile, provided
// BORDER is still the last one. Two names in the wrong order would pass and mislabel steps in
// describe_step, which indexes the array by the verb's value.
static_assert(sizeof(VERB_NAMES) / sizeof(VERB_NAMES[0]) == static_cast<size_t>(ScenarioVerb::BORDER) + 1);

// Kept out of mark names by is_mark_name, so that the words after `view` can be told apart: `view
// yaw ...` cannot also mean a mark called yaw.
const char* const VIEW_WORDS[] = {"yaw", "pitch", "distance", "solid", "wireframe"};

// Splits on any white space, so a carriage return at the end of a line does not stick to the last
// word and the words returned are not empty. Callers rely on that when they look at the first or
// last character of a word.
std::vector<std::string> split_words(const std::string& line) {
    std::istringstream split(line);
    std::vector<std::string> words;
    for (std::string word; split >> word;) words.push_back(word);
    return words;
}

// A whole decimal number, optionally signed; false for anything else.
bool parse_int(const std::string& word, int* value) {
    // On false *value keeps what it held. The digit limit further down also keeps the result
    // within an int: the largest number accepted is 9999999, while 10000000 is refused.
    if (word.empty()) return false;
    // The count of sign characters to skip, 1 or 0. A sign alone is then as long as the word
    // itself and is refused: for "-", digits is 1 and so is the size.
    const size_t digits = word[0] == '+' || word[0] == '-' ? 1 : 0;
    if (digits == word.size() ||
        !std::all_of(word.begin() + static_cast<long>(digits), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Seven digits at most, as the browser's reader takes them.
    if (word.size() - digits > 7) return false;
    *value = static_cast<int>(std::strtol(word.c_str(), nullptr, 10));
    return true;
}

// A change of a relative view: a number with its sign written.
bool parse_change(const std::string& word, int* value) {
    // The sign is compulsory so that `yaw 5` after a mark is an error rather than a guess between
    // "set to 5" and "add 5"; "+5" and "-5" pass.
    return !word.empty() && (word[0] == '+' || word[0] == '-') && parse_int(word, value);
}

// Reads "x3" as 3. parse_int would take a sign, so "x+3" needs the separate look at word[1]; "x0"
// fails on the count being positive. *count may already be written when the answer is false.
bool parse_repeat(const std::string& word, int* count) {
    return word.size() > 1 && word[0] == 'x' && parse_int(word.substr(1), count) && *count > 0 && word[1] != '+' &&
           word[1] != '-';
}

// Needs two words from `at` on, and checks that before it reads them. When the second is not a
// number, point->x has already been set; parse_step's callers drop the whole step in that case.
bool parse_point(const std::vector<std::string>& words, size_t at, ScenarioPoint* point) {
    return at + 1 < words.size() && parse_int(words[at], &point->x) && parse_int(words[at + 1], &point->y);
}

// The text after the first N words, as written (inner spaces kept).
std::string rest_after(const std::string& line, int words) {
    // Each turn moves `at` to the blank that ends the next word. When the line ends first there is
    // nothing after the words, and the result is empty.
    size_t at = 0;
    for (int i = 0; i < words; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = at == std::string::npos ? std::string::npos : line.find_first_of(" \t", at);
        if (at == std::string::npos) return "";
    }
    // For "title  My viewer" with a carriage return at the end and one word skipped, `at` is 5,
    // start is 7 and end is 15, which gives "My viewer": outer blanks and the carriage return go,
    // inner spaces stay.
    const size_t start = line.find_first_not_of(" \t", at);
    const size_t end = line.find_last_not_of(" \t\r");
    return start == std::string::npos ? "" : line.substr(start, end - start + 1);
}

bool one_of(const std::string& word, std::initializer_list<const char*> choices) {
    for (const char* choice : choices) {
        if (word == choice) return true;
    }
    return false;
}

bool is_edition(const std::string& word) {
    return std::find(SCENARIO_EDITIONS.begin(), SCENARIO_EDITIONS.end(), word) != SCENARIO_EDITIONS.end();
}

// A mark's name: a letter, then letters, digits and dashes; never a word of
// the view itself.
bool is_mark_name(const std::string& word) {
    // The cast to unsigned char is needed because the <cctype> functions are undefined for
    // negative values, which a plain char can hold for bytes beyond ASCII.
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    for (const char c : word) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    return std::none_of(std::begin(VIEW_WORDS), std::end(VIEW_WORDS), [&](const char* w) { return word == w; });
}

// Exactly six hexadecimal digits in either case, with no leading sign: "00ff7F" passes, "#00ff7F"
// does not.
bool is_colour(const std::string& word) {
    return word.size() == 6 && std::all_of(word.begin(), word.end(),
                                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// What the reader keeps between lines: the views a relative view and a
// mark refer to.
struct ReadState {
    // Set by the first step that parses, which read_line makes sure is a `start`; comments and
    // `except` lines leave it alone.
    bool started = false;
    bool after_view = false;  // the step before is a view
    // Holds absolute numbers even when the view was written relative to a mark, because parse_view
    // works the changes out first. A mark made from it therefore does not depend on another mark.
    ScenarioView last_view;
    // A name is entered once and not replaced, as parse_step refuses a second `mark` of the same
    // name; a relative view means the same thing wherever it stands after the mark.
    std::map<std::string, ScenarioView> marks;
};

std::string parse_start(const std::vector<std::string>& w, ScenarioStep* step) {
    ScenarioStart& start = step->start;
    // Let each of these options be given once, in any order. A repeated one matches no branch and
    // ends in the usage message, as does a value out of range.
    bool env_named = false, colours_named = false, scale_named = false;
    for (size_t i = 1; i < w.size(); ++i) {
        // In `start colours 16 scale 2 file a.plg` the index goes 1, 3, 5: each branch steps over
        // its value and the loop over the option. At 5 the path is the last of the 7 words, so
        // `file` matches.
        const std::string& option = w[i];
        const bool has_value = i + 1 < w.size();
        if (option == "env.map" && has_value && !env_named) {
            start.env_map = w[++i];
            env_named = true;
        } else if (option == "colours" && has_value && !colours_named && parse_int(w[i + 1], &start.colours) &&
                   start.colours >= 2) {
            ++i;
            colours_named = true;
        } else if (option == "scale" && has_value && !scale_named && parse_int(w[i + 1], &start.scale) &&
                   start.scale >= 1 && start.scale <= 4) {
            ++i;
            scale_named = true;
        } else if (option == "file" && i + 2 == w.size()) {
            // The path goes into the arguments as well; has_file is what tells it from the same
            // word given through `arguments`. Both forms use up the rest of the line, so the other
            // options must come before them.
            start.has_file = true;
            start.arguments = {w[i + 1]};
            return "";
        } else if (option == "arguments" && has_value) {
            // '' stands for an empty argument.
            for (++i; i < w.size(); ++i) start.arguments.push_back(w[i] == "''" ? "" : w[i]);
            return "";
        } else {
            return "start takes [env.map NAME|none] [colours N] [scale N] [file PATH | arguments WORD...]";
        }
    }
    // A bare `start` is valid and leaves the defaults of ScenarioStart in place.
    return "";
}

std::string parse_view(const std::vector<std::string>& w, ReadState* state, ScenarioStep* step) {
    const size_t n = w.size();
    step->verb = ScenarioVerb::VIEW;
    // The absolute form has a fixed order and all its parts: eight words, nothing left out.
    // Anything else starting with `yaw` falls through to the usage message, since yaw cannot be a
    // mark.
    if (n == 8 && w[1] == "yaw" && w[3] == "pitch" && w[5] == "distance" && parse_int(w[2], &step->view.yaw) &&
        parse_int(w[4], &step->view.pitch) && parse_int(w[6], &step->view.distance) &&
        one_of(w[7], {"solid", "wireframe"})) {
        step->view.wireframe = w[7] == "wireframe";
        return "";
    }
    const std::string usage =
        "view needs `yaw Y pitch P distance D solid|wireframe` or `MARK [yaw ±N] [pitch ±N] [distance ±N] "
        "[solid|wireframe]`";
    if (n < 2 || !is_mark_name(w[1])) return usage;
    const auto mark = state->marks.find(w[1]);
    if (mark == state->marks.end()) return "no mark named " + w[1] + " before this view";
    // A copy, so the changes below do not move the mark itself and later views can start from it
    // again.
    ScenarioView view = mark->second;
    size_t at = 2;
    int change = 0;
    // Goes through the three fields once, in this order, and takes each if it is the next word.
    // With yaw 10 in the mark `front`, `view front yaw +2 wireframe` gives yaw 12 and leaves `at`
    // on the fourth index. With `pitch +5 yaw +2` the yaw comes too late and is left over.
    for (const auto& [word, field] :
         {std::pair<const char*, int*>{"yaw", &view.yaw}, {"pitch", &view.pitch}, {"distance", &view.distance}}) {
        if (at < n && w[at] == word) {
            if (at + 1 >= n || !parse_change(w[at + 1], &change)) return usage + " (a change has its sign: +2, -5)";
            *field += change;
            at += 2;
        }
    }
    // Without either word the view keeps the mark's own drawing mode.
    if (at < n && one_of(w[at], {"solid", "wireframe"})) view.wireframe = w[at++] == "wireframe";
    // Words still left are unknown, repeated or out of order; step->view is written only after
    // this check.
    if (at != n) return usage;
    step->view = view;
    return "";
}

std::string parse_drop(const std::vector<std::string>& w, ScenarioStep* step) {
    // `end` is one past the last file name once the tail has been taken off. The function works
    // from the back because the number of names is open.
    size_t end = w.size() - 1;
    const std::string usage = "drop needs `NAME... [at X Y] opens|ignored`";
    if (w.size() < 3 || !one_of(w[end], {"opens", "ignored"})) return usage;
    step->verb = ScenarioVerb::DROP;
    step->name = w[end];
    step->to = CENTRE;
    // In `drop a.plg at 10 20 opens` end is 5, `at` is word 2 and the point is words 3 and 4; end
    // then becomes 2 and word 1 is the only file.
    if (end >= 4 && w[end - 3] == "at") {
        if (!parse_point(w, end - 2, &step->to)) return usage;
        end -= 3;
    }
    for (size_t i = 1; i < end; ++i) {
        // An `at` still among the names belongs to a malformed position, so it is refused rather
        // than taken for a file.
        if (w[i] == "at") return usage;
        step->files.push_back(w[i]);
    }
    return step->files.empty() ? usage : "";
}

std::string key_list(const std::vector<ScenarioKey>& keys) {
    std::string list;
    for (const ScenarioKey& key : keys) list += (list.empty() ? "" : " ") + key.name;
    return list;
}

// One line's step (its edition prefix taken off); an empty message when it
// is one, else what is wrong.
std::string parse_step(const std::string& line, const std::vector<std::string>& w, const std::vector<ScenarioKey>& keys,
                       ReadState* state, ScenarioStep* step) {
    // The caller must pass at least one word, with `line` and `w` both past any edition prefix:
    // the matching uses `w`, the free text comes from `line`.
    const std::string& verb = w[0];
    const size_t n = w.size();
    // Returns the empty message that means success, so a branch can fill in the step and accept it
    // in one statement.
    auto named = [&](ScenarioVerb v, const std::string& name) {
        step->verb = v;
        step->name = name;
        return std::string();
    };
    // Takes the text from the line and not from the words, which keeps runs of spaces. `words` is
    // how many leading words to skip: 1 for `title TEXT`, 2 for `output once TEXT`.
    auto with_text = [&](ScenarioVerb v, int words) {
        step->verb = v;
        step->text = rest_after(line, words);
        return std::string();
    };
    if (verb == "start") {
        step->verb = ScenarioVerb::START;
        return parse_start(w, step);
    }
    if (verb == "title") {
        // Must come before the plain title. Only exactly three words count as the object form:
        // `title object my torus` is a literal title.
        if (n == 3 && w[1] == "object") return named(ScenarioVerb::OBJECT_TITLE, w[2]);
        if (n < 2) return "title needs the title or `object NAME`";
        return with_text(ScenarioVerb::TITLE, 1);
    }
    if (verb == "blank" && n == 1) return named(ScenarioVerb::BLANK, "");
    if (verb == "corner" && n == 2 && is_colour(w[1])) return with_text(ScenarioVerb::CORNER, 1);
    // The word `cancel` is reserved here, so a model of that name cannot be opened by this step.
    if (verb == "open" && n == 2) return named(w[1] == "cancel" ? ScenarioVerb::OPEN_CANCEL : ScenarioVerb::OPEN, w[1]);
    if (verb == "reopen" && n == 1) return named(ScenarioVerb::REOPEN, "");
    if (verb == "copy" && n == 4 && w[2] == "as") {
        step->text = w[3];
        return named(ScenarioVerb::COPY, w[1]);
    }
    if (verb == "drop") return parse_drop(w, step);
    if (verb == "key" || verb == "hold") {
        step->verb = verb == "key" ? ScenarioVerb::KEY : ScenarioVerb::HOLD;
        // The name must match the key table exactly, case included; on a miss the message lists
        // the keys there are.
        const bool known =
            n >= 2 && std::any_of(keys.begin(), keys.end(), [&](const ScenarioKey& key) { return key.name == w[1]; });
        if (!known) return "unknown key (" + key_list(keys) + ")";
        step->name = w[1];
        if (n == 3 && parse_repeat(w[2], &step->count)) return "";
        // A press without a count keeps the default count of ScenarioStep. `hold` has no such form
        // and must say how long.
        if (n == 2 && verb == "key") return "";
        return verb + " NAME needs a count xN" + (verb == "key" ? " or none" : "");
    }
    // These conditions fill in the step while they are still testing it. That does no harm when
    // one fails, because no later form accepts the line and read_line discards the step.
    if ((verb == "drag" || verb == "drag-out") && n == 6 && w[3] == "to" && parse_point(w, 1, &step->from) &&
        parse_point(w, 4, &step->to))
        return named(verb == "drag" ? ScenarioVerb::DRAG : ScenarioVerb::DRAG_OUT, "");
    if ((verb == "click" || verb == "move") && n == 3 && parse_point(w, 1, &step->to))
        return named(verb == "click" ? ScenarioVerb::CLICK : ScenarioVerb::MOVE, "");
    // The count is signed and must not be 0. Without `at` the wheel turns over the centre of the
    // client area.
    if (verb == "wheel" && (n == 2 || (n == 5 && w[2] == "at" && parse_point(w, 3, &step->to))) &&
        parse_int(w[1], &step->count) && step->count != 0) {
        if (n == 2) step->to = CENTRE;
        return named(ScenarioVerb::WHEEL, "");
    }
    if (verb == "menubar" && n == 2 && one_of(w[1], {"F10", "Alt"})) return named(ScenarioVerb::MENUBAR, w[1]);
    if (verb == "about" && n == 2 && one_of(w[1], {"open", "enter", "close"})) return named(ScenarioVerb::ABOUT, w[1]);
    if (verb == "help" && n == 2 && w[1] == "keys") return named(ScenarioVerb::HELP, w[1]);
    if (verb == "options" && n == 2 && one_of(w[1], {"left-right", "up-down", "zoom"}))
        return named(ScenarioVerb::OPTIONS, w[1]);
    if (verb == "field" && n == 3 && one_of(w[1], {"shows", "type"})) {
        step->text = w[2];
        return named(w[1] == "shows" ? ScenarioVerb::FIELD_SHOWS : ScenarioVerb::FIELD_TYPE, "");
    }
    if (verb == "dialog" && n == 2 && one_of(w[1], {"ok", "enter", "cancel", "esc", "close"}))
        return named(ScenarioVerb::DIALOG, w[1]);
    if (verb == "refused" && n == 1) return named(ScenarioVerb::REFUSED, "");
    // Must precede the general form, or `box ok` would be read as a box whose text is "ok".
    if (verb == "box" && n == 2 && w[1] == "ok") return named(ScenarioVerb::BOX, "ok");
    if (verb == "box" && n >= 2) return with_text(ScenarioVerb::BOX, 1);
    if (verb == "running" && n == 1) return named(ScenarioVerb::RUNNING, "");
    if (verb == "no-window" && n == 1) return named(ScenarioVerb::NO_WINDOW, "");
    if (verb == "no-windows" && n == 1) return named(ScenarioVerb::NO_WINDOWS, "");
    if (verb == "ended" && n == 2 && parse_int(w[1], &step->count) && step->count >= 0 && step->count <= 255)
        return named(ScenarioVerb::ENDED, "");
    if (verb == "view") return parse_view(w, state, step);
    if (verb == "mark" && n == 2 && is_mark_name(w[1])) {
        // Only the step directly before counts, so two marks in a row are refused. Comments, blank
        // lines and `except` lines may stand between, as they do not touch the state.
        if (!state->after_view) return "a mark follows the `view` whose view it names";
        if (state->marks.count(w[1]) != 0) return "the mark " + w[1] + " is named already";
        state->marks[w[1]] = state->last_view;
        return named(ScenarioVerb::MARK, w[1]);
    }
    if (verb == "exit" && n == 2 && one_of(w[1], {"menu", "close"})) return named(ScenarioVerb::EXIT, w[1]);
    // Tried before plain `output`. With only two words, `output once` falls to the next form and
    // looks for the text "once".
    if (verb == "output" && n >= 3 && w[1] == "once") return with_text(ScenarioVerb::OUTPUT_ONCE, 2);
    if (verb == "output" && n >= 2) return with_text(ScenarioVerb::OUTPUT, 1);
    if (verb == "stdout" && n == 2 && w[1] == "empty") return named(ScenarioVerb::STDOUT, "empty");
    if (verb == "stdout" && n >= 3 && w[1] == "starts") {
        step->name = w[1];
        return with_text(ScenarioVerb::STDOUT, 2);
    }
    if (verb == "stderr" && n >= 3 && one_of(w[1], {"has", "starts"})) {
        step->name = w[1];
        return with_text(ScenarioVerb::STDERR, 2);
    }
    if (verb == "stderr" && n == 2 && one_of(w[1], {"one-line", "clean", "empty"}))
        return named(ScenarioVerb::STDERR, w[1]);
    if (verb == "notice" && n >= 2) return with_text(ScenarioVerb::NOTICE, 1);
    if (verb == "environment" && (n == 2 || (n == 3 && w[2] == "refused"))) {
        step->text = n == 3 ? w[2] : "";
        return named(ScenarioVerb::ENVIRONMENT, w[1]);
    }
    if (verb == "sample" && n == 2) return named(ScenarioVerb::SAMPLE, w[1]);
    if (verb == "model" && n == 2) return named(ScenarioVerb::MODEL, w[1]);
    if (verb == "test-model" && n == 2) return named(ScenarioVerb::TEST_MODEL, w[1]);
    if (verb == "first-view" && n == 1) return named(ScenarioVerb::FIRST_VIEW, "");
    // A border as wide as the frame's height or more could never hold.
    if (verb == "border" && n == 2 && parse_int(w[1], &step->count) && step->count >= 1 && step->count < 200)
        return named(ScenarioVerb::BORDER, "");
    // Reached by unknown verbs and by known ones with the wrong words, unless their branch has a
    // message of its own, as `title`, `drop`, `key`, `view` and `mark` have.
    return "not a step: " + line;
}

// A leading "qt,windows:" names the editions that play the step; false
// with *problem when it names one that is not an edition.
bool take_editions(std::string* line, std::vector<std::string>* words, std::vector<std::string>* editions,
                   std::string* problem) {
    // A first word ending in a colon is read as editions even if it was meant otherwise, so a
    // misspelt edition is reported by name. The list may hold no spaces: in `qt, windows: STEP`
    // the first word ends in a comma.
    const std::string& first = (*words)[0];
    if (first.back() != ':') return true;
    const std::string names = first.substr(0, first.size() - 1);
    // For "qt,windows" `at` goes 0, 3, 11 and stops past the size of 10. The test is <= so that an
    // empty name after a trailing comma, or before a lone colon, is looked at and refused.
    for (size_t at = 0; at <= names.size();) {
        const size_t comma = std::min(names.find(',', at), names.size());
        const std::string edition = names.substr(at, comma - at);
        at = comma + 1;
        if (!is_edition(edition) || std::find(editions->begin(), editions->end(), edition) != editions->end()) {
            *problem = "not an edition: " + edition + " (qt, windows, browser)";
            return false;
        }
        editions->push_back(edition);
    }
    if (editions->empty() || words->size() < 2) {
        *problem = "a step after the editions, as `qt,windows: STEP`";
        return false;
    }
    *line = rest_after(*line, 1);
    // Keeps the words in step with the line, which has just lost its prefix; parse_step needs both
    // to begin at the verb.
    words->erase(words->begin());
    return true;
}

// One line: a step, an `except`, or nothing; an empty message when it is
// one of them.
std::string read_line(std::string line, int number, const std::vector<ScenarioKey>& keys, ReadState* state,
                      Scenario* scenario) {
    std::vector<std::string> words = split_words(line);
    // A comment takes up a whole line. A # later in a line is part of the step.
    if (words.empty() || words[0][0] == '#') return "";
    if (words[0] == "except") {
        // Three words at least, so that an exception read here has a reason that is not empty;
        // exception_for uses the empty string for "none".
        if (words.size() < 3 || !is_edition(words[1])) return "except needs an edition and the reason";
        scenario->exceptions.push_back({words[1], rest_after(line, 2)});
        return "";
    }
    ScenarioStep step;
    step.line = number;
    std::string problem;
    // Comes before the check for `start`, so `qt: start` may open a scenario too.
    if (!take_editions(&line, &words, &step.editions, &problem)) return problem;
    if (!state->started && words[0] != "start") return "a scenario begins with `start`, from a fresh viewer";
    problem = parse_step(line, words, keys, state, &step);
    if (!problem.empty()) return problem;
    state->started = true;
    // Set anew by each step, which is what limits a mark to the step right after its view.
    state->after_view = step.verb == ScenarioVerb::VIEW;
    if (state->after_view) state->last_view = step.view;
    scenario->steps.push_back(step);
    return "";
}

bool read_text_file(const std::string& path, std::string* text, std::string* error) {
    std::ifstream in(path);
    std::ostringstream bytes;
    // Inserting an empty stream buffer sets the fail bit, so an empty file is reported as
    // unreadable too.
    if (!in || !(bytes << in.rdbuf())) {
        *error = "cannot read " + path;
        return false;
    }
    *text = bytes.str();
    return true;
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string scenario_path(const std::string& name) {
    return std::string(GLINT_SOURCE_DIR) + "/tests/scenarios/" + name;
}

std::vector<std::string> scenario_files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scenario_path(""))) {
        const std::string name = entry.path().filename().string();
        // Only .txt files count, which leaves keys.table out; not_steps.txt is skipped by name.
        if (entry.path().extension() == ".txt" && name != "not_steps.txt") names.push_back(name);
    }
    // A directory is listed in no particular order; sorting gives the same order on each machine.
    std::sort(names.begin(), names.end());
    return names;
}

bool read_key_table(const std::string& path, std::vector<ScenarioKey>* keys, std::string* error) {
    std::string text;
    return read_text_file(path, &text, error) && read_key_table_text(text, file_name(path), keys, error);
}

bool read_key_table_text(const std::string& text, const std::string& name, std::vector<ScenarioKey>* keys,
                         std::string* error) {
    // Starts from an empty list, and on failure leaves the keys read before the bad line.
    keys->clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::vector<std::string> words = split_words(line);
        if (words.empty() || words[0][0] == '#') continue;
        // Only the first column must be unique, as steps look keys up by it; two names may share a
        // keysym.
        const bool again =
            std::any_of(keys->begin(), keys->end(), [&](const ScenarioKey& k) { return k.name == words[0]; });
        if (words.size() != 3 || again) {
            *error =
                name + ":" + std::to_string(number) + ": " +
                (again ? "the key " + words[0] + " is in the table twice" : "a key needs NAME X-KEYSYM BROWSER-KEY");
            return false;
        }
        keys->push_back({words[0], words[1], words[2]});
    }
    return true;
}

const std::vector<ScenarioKey>& scenario_keys() {
    // Read once, at the first call, and shared from then on. A bad table ends the process, because
    // the function has no way to report an error and no scenario could be checked without the
    // keys.
    static const std::vector<ScenarioKey> keys = [] {
        std::vector<ScenarioKey> read;
        std::string error;
        if (!read_key_table(scenario_path("keys.table"), &read, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return read;
    }();
    return keys;
}

bool read_scenario(const std::string& path, Scenario* scenario, std::string* error) {
    std::string text;
    return read_text_file(path, &text, error) &&
           read_scenario_text(text, file_name(path), scenario_keys(), scenario, error);
}

bool read_scenario_text(const std::string& text, const std::string& name, const std::vector<ScenarioKey>& keys,
                        Scenario* scenario, std::string* error) {
    *scenario = Scenario{};
    scenario->name = name;
    ReadState state;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string problem = read_line(line, number, keys, &state, scenario);
        if (!problem.empty()) {
            *error = name + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    // Catches a text with nothing but blank lines, comments or exceptions, which read_line accepts
    // one by one.
    if (!state.started) {
        *error = name + ": no steps; a scenario begins with `start`";
        return false;
    }
    return true;
}

bool plays_step(const ScenarioStep& step, const std::string& edition) {
    // No editions named means that the step is for all of them.
    return step.editions.empty() ||
           std::find(step.editions.begin(), step.editions.end(), edition) != step.editions.end();
}

std::string exception_for(const Scenario& scenario, const std::string& edition) {
    // The first exception for the edition wins if a scenario has several.
    for (const ScenarioException& exception : scenario.exceptions) {
        if (exception.edition == edition) return exception.reason;
    }
    return "";
}

std::string scenario_step_place(const Scenario& scenario, const ScenarioStep& step) {
    return scenario.name + ":" + std::to_string(step.line);
}

// Writes the fields whatever the verb, defaults included, so two readers of one scenario can be
// compared as text: a field that one of them sets by mistake shows up. Changing the format or a
// default changes the line for each step.
std::string describe_step(const ScenarioStep& step) {
    auto joined = [](const std::vector<std::string>& words, const char* separator) {
        std::string all;
        for (size_t i = 0; i < words.size(); ++i) all += (i == 0 ? "" : separator) + words[i];
        return all;
    };
    auto point = [](const ScenarioPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    const ScenarioView& v = step.view;
    const ScenarioStart& s = step.start;
    return std::to_string(step.line) + " " + VERB_NAMES[static_cast<size_t>(step.verb)] +
           " editions=" + joined(step.editions, ",") + " name=" + step.name + " text=" + step.text +
           " files=" + joined(step.files, ",") + " count=" + std::to_string(step.count) + " from=" + point(step.from) +
           " to=" + point(step.to) + " view=" + std::to_string(v.yaw) + "," + std::to_string(v.pitch) + "," +
           std::to_string(v.distance) + "," + (v.wireframe ? "wireframe" : "solid") + " start=" + s.env_map + ";" +
           std::to_string(s.colours) + ";" + std::to_string(s.scale) + ";" + (s.has_file ? "file" : "") + ";" +
           joined(s.arguments, "|");
}
