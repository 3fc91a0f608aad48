// The scenario files are read here, in the fast run, by both readers: a
// mistyped step, a view that names no mark, a file the drivers cannot find
// or a browser reader that reads a line otherwise than this one fails
// before any edition replays anything.
#include "tests/support/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/framing.h"
#include "tests/tools/convert/first_view_models.h"

namespace {

// Streams the whole file in one go. A file that cannot be opened gives an empty string rather than
// an error, so callers have to notice missing content themselves.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of not_steps.txt that are cases (not comments or empty).
std::vector<std::string> refused_lines() {
    // A missing not_steps.txt yields no cases here; the count check in the refusal test is what
    // turns that into a failure.
    std::istringstream lines(read_text(scenario_path("not_steps.txt")));
    std::vector<std::string> cases;
    for (std::string line; std::getline(lines, line);) {
        // The empty test comes first because it guards line[0]. A line that starts with a space is
        // neither empty nor a comment, so it is kept as a case.
        if (!line.empty() && line[0] != '#') cases.push_back(line);
    }
    return cases;
}

// Reads scenario text that is meant to be valid. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value, so after a failure the caller still gets whatever was read;
// callers check the number of steps before they index into them.
Scenario read_or_fail(const std::string& text) {
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(read_scenario_text(text, "case", scenario_keys(), &scenario, &error)) << error;
    return scenario;
}

// What a program wrote to its standard output, and its status.
std::string program_output(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // *status is left untouched when the pipe cannot be opened, so callers start it at -1 to make
    // their check for 0 fail in that case.
    if (pipe == nullptr) return output;
    char buffer[4096];
    // Appending by the count that was read keeps output of any length whole. Only standard output
    // comes through the pipe. The status taken from pclose is a wait status, which is 0 only for a
    // normal exit with code 0.
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    *status = pclose(pipe);
    return output;
}

// The newline that ends the last line adds no empty element: "a\nb\n" gives two lines, so the size
// can be compared directly with a number of steps.
std::vector<std::string> lines_of(const std::string& text) {
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    return all;
}

TEST(ScenarioFiles, EveryFileIsAScenarioWhoseFilesTheDriversCanFind) {
    const std::vector<std::string> names = scenario_files();
    // Without this floor, an empty list of names would let the loop below pass without checking
    // anything.
    ASSERT_GE(names.size(), 8u);
    const std::string data = std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Scenario scenario;
        std::string error;
        ASSERT_TRUE(read_scenario(scenario_path(name), &scenario, &error)) << error;
        // Objects made by a `copy` of the scenario, beside those of data/.
        std::vector<std::string> copies;
        // Captures copies by reference, so it sees the names added as the loop advances. A drop of
        // a copied object passes only when its copy step comes earlier in the scenario.
        auto known = [&](const std::string& object) {
            return std::filesystem::exists(data + object) ||
                   std::find(copies.begin(), copies.end(), object) != copies.end();
        };
        for (const ScenarioStep& step : scenario.steps) {
            const std::string place = scenario_step_place(scenario, step);
            // For both verbs the name must be a file of data/ itself; names made by an earlier
            // copy are accepted only for drops.
            if (step.verb == ScenarioVerb::OPEN || step.verb == ScenarioVerb::COPY) {
                EXPECT_TRUE(std::filesystem::exists(data + step.name)) << place << ": no " << data << step.name;
            }
            if (step.verb == ScenarioVerb::COPY) copies.push_back(step.text);
            if (step.verb == ScenarioVerb::SAMPLE) {
                EXPECT_TRUE(std::filesystem::exists(std::string(GLINT_SOURCE_DIR) + "/assets/objects/" + step.name))
                    << place << ": no sample " << step.name;
            }
            if (step.verb == ScenarioVerb::TEST_MODEL) {
                const auto& models = convert_test::first_view_models();
                EXPECT_TRUE(
                    std::any_of(models.begin(), models.end(), [&](const auto& m) { return step.name == m.file; }))
                    << place << ": " << step.name << " is none of first_view_models.h's models";
            }
            // The border an open keeps is the framing rule's; a scenario
            // asks for no less.
            if (step.verb == ScenarioVerb::BORDER) {
                EXPECT_GE(step.count, FRAMING_MARGIN) << place;
            }
            if (step.verb == ScenarioVerb::DROP) {
                for (const std::string& file : step.files) EXPECT_TRUE(known(file)) << place << ": no object " << file;
            }
            // Every step carries a start with defaults, so this reference is valid for any verb;
            // the verb is tested before the value counts.
            const std::string& map = step.start.env_map;
            if (step.verb == ScenarioVerb::START && !map.empty() && map != "none") {
                EXPECT_TRUE(std::filesystem::exists(data + map)) << place << ": no " << data << map;
            }
        }
        for (const ScenarioException& exception : scenario.exceptions) EXPECT_FALSE(exception.reason.empty());
    }
}

TEST(ScenarioFiles, RefusesEveryLineThatIsNotAStepNamingItsLine) {
    const std::vector<std::string> cases = refused_lines();
    EXPECT_GT(cases.size(), 30u);
    for (const std::string& line : cases) {
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(read_scenario_text("start\n" + line + "\n", "case", scenario_keys(), &scenario, &error)) << line;
        EXPECT_EQ(error.rfind("case:2: ", 0), 0u) << line << ": " << error;
    }
}

// The browser's driver reads the files with its own reader; both must make
// the same steps of every file and refuse the same lines.
TEST(ScenarioFiles, TheBrowsersReaderMakesTheSameStepsAndRefusesTheSameLines) {
    const std::string node = GLINT_NODE;
    if (node.empty()) GTEST_SKIP() << "node is not installed (scripts/deps installs nodejs)";
    const std::string reader = std::string(GLINT_SOURCE_DIR) + "/tests/web/scenario.mjs";
    for (const std::string& name : scenario_files()) {
        SCOPED_TRACE(name);
        int status = -1;
        const std::vector<std::string> theirs =
            lines_of(program_output("'" + node + "' '" + reader + "' '" + scenario_path(name) + "'", &status));
        EXPECT_EQ(status, 0);
        Scenario scenario;
        std::string error;
        ASSERT_TRUE(read_scenario(scenario_path(name), &scenario, &error)) << error;
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(theirs.size(), scenario.steps.size());
        for (size_t i = 0; i < theirs.size(); ++i) EXPECT_EQ(theirs[i], describe_step(scenario.steps[i]));
    }

    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "glint_scenario_refusals";
    std::filesystem::create_directories(scratch);
    const std::vector<std::string> cases = refused_lines();
    std::string command = "'" + node + "' '" + reader + "' --refuse";
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = (scratch / ("case" + std::to_string(i))).string();
        // The temporary stream is closed at the end of this statement, so each file is completely
        // written before node is started.
        std::ofstream(path) << "start\n" << cases[i] << "\n";
        // All the cases go to a single run of the reader, one path each, and its answers are
        // matched to them by position.
        command += " '" + path + "'";
    }
    int status = -1;
    const std::vector<std::string> answers = lines_of(program_output(command, &status));
    // With --refuse the reader is expected to exit with 0 even though it refuses every file; the
    // refusals are its output.
    EXPECT_EQ(status, 0);
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(answers[i].rfind("case" + std::to_string(i) + ":2: ", 0), 0u) << cases[i] << ": " << answers[i];
    std::filesystem::remove_all(scratch);
}

TEST(ScenarioViews, AViewAfterAMarkIsThatViewChangedByWhatItSays) {
    struct Case {
        const char* written;
        ScenarioView expected;
    };
    // A field that is not mentioned keeps the mark's value, and a change is added to it: pitch 60
    // with -2 gives 58, distance 600 with -5 gives 595. A yaw below zero stays negative, so 0 with
    // -10 is -10 and not 350.
    const Case cases[] = {
        {"view first", {0, 60, 600, false}},
        {"view first yaw +6 pitch -2 distance -5", {6, 58, 595, false}},
        {"view first distance +10 wireframe", {0, 60, 610, true}},
        {"view first yaw -10", {-10, 60, 600, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // The key step between the mark and the relative view shows that the view is worked out
        // from the mark, whatever was pressed since. The view under test is the fifth step, index
        // 4.
        const Scenario scenario = read_or_fail(
            std::string("start\nview yaw 0 pitch 60 distance 600 solid\nmark first\nkey Right\n") + c.written + "\n");
        ASSERT_EQ(scenario.steps.size(), 5u);
        const ScenarioView& view = scenario.steps[4].view;
        EXPECT_EQ(view.yaw, c.expected.yaw);
        EXPECT_EQ(view.pitch, c.expected.pitch);
        EXPECT_EQ(view.distance, c.expected.distance);
        EXPECT_EQ(view.wireframe, c.expected.wireframe);
    }
}

// A mark on a relative view names the view it resolved to: a step inserted
// before the first mark moves what follows through the marks.
TEST(ScenarioViews, MarksChainThroughRelativeViews) {
    // Mark a holds yaw 2, so the second view has yaw 6 and pitch 60, and mark b takes that result.
    // The last view then keeps yaw 6 and lowers the pitch to 58.
    const Scenario scenario = read_or_fail(
        "start\nview yaw 2 pitch 60 distance 600 solid\nmark a\nview a yaw +4\nmark b\nview b pitch -2 wireframe\n");
    ASSERT_EQ(scenario.steps.size(), 6u);
    EXPECT_EQ(scenario.steps[5].view.yaw, 6);
    EXPECT_EQ(scenario.steps[5].view.pitch, 58);
    EXPECT_TRUE(scenario.steps[5].view.wireframe);
}

TEST(ScenarioViews, MarksAndRelativeViewsThatNameNothingAreRefused) {
    // Among the uncommented cases, one defines the same mark twice, one gives pitch before yaw,
    // and one uses the word yaw as a mark's name.
    const char* const refused[] = {
        "start\nmark a\n",                                                  // no view before it
        "start\nview yaw 0 pitch 0 distance 9 solid\nkey Right\nmark a\n",  // not right after the view
        "start\nview a yaw +1\n",                                           // no such mark
        "start\nview yaw 0 pitch 0 distance 9 solid\nmark a\nview yaw 0 pitch 0 distance 9 solid\nmark a\n",
        "start\nview yaw 0 pitch 0 distance 9 solid\nmark a\nview a yaw 2\n",  // a change has its sign
        "start\nview yaw 0 pitch 0 distance 9 solid\nmark a\nview a pitch +1 yaw +1\n",
        "start\nview yaw 0 pitch 0 distance 9 solid\nmark yaw\n",
    };
    for (const char* text : refused) {
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(read_scenario_text(text, "case", scenario_keys(), &scenario, &error)) << text;
    }
}

TEST(ScenarioEditions, AStepOrAScenarioCanBeLeftToSomeEditions) {
    // Four lines make three steps, because the except line goes into the scenario's exceptions
    // instead. The quoted '' must survive as an empty argument.
    const Scenario scenario = read_or_fail(
        "except browser a page has no command line\nstart arguments -x ''\nqt,windows: box Fatal Error\nended 2\n");
    EXPECT_EQ(exception_for(scenario, "browser"), "a page has no command line");
    EXPECT_EQ(exception_for(scenario, "qt"), "");
    ASSERT_EQ(scenario.steps.size(), 3u);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(scenario.steps[0].start.arguments, (std::vector<std::string>{"-x", ""}));
    EXPECT_EQ(scenario.steps[1].text, "Fatal Error");
    EXPECT_TRUE(plays_step(scenario.steps[1], "windows"));
    EXPECT_FALSE(plays_step(scenario.steps[1], "browser"));
    // plays_step looks at the step alone: a step without an edition prefix counts as played by the
    // browser even though the scenario excepts it.
    EXPECT_TRUE(plays_step(scenario.steps[2], "browser"));
}

TEST(ScenarioKeys, EveryKeyHasOneRowWithWhatEachDriverPresses) {
    const std::vector<ScenarioKey>& keys = scenario_keys();
    EXPECT_GE(keys.size(), 8u);
    std::vector<ScenarioKey> read;
    std::string error;
    EXPECT_FALSE(read_key_table_text("Left Left ArrowLeft\nLeft Left ArrowLeft\n", "t", &read, &error));
    EXPECT_EQ(error, "t:2: the key Left is in the table twice");
    EXPECT_FALSE(read_key_table_text("Home Home\n", "t", &read, &error));
    EXPECT_EQ(error.rfind("t:1: ", 0), 0u);
}

}  // namespace
