// The command line every glint command shares: --version, help COMMAND,
// --name=value beside --name value, --output beside -o, several files for
// check, messages that say what to do, text from files made safe for a
// terminal, progress on a terminal, and a word before a huge GIF.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/glint_child.h"
#include "tests/tools/tool_support.h"

namespace {

namespace fs = std::filesystem;
using glint_child::Finished;
using glint_child::run;
using tool_support::contains;
using tool_support::folder_with_cube;
using tool_support::read_file;
using tool_support::scratch_folder;
using tool_support::write_file;

// Runs the built program in a scratch folder, a fresh one for each test, and checks what its
// commands share: how options and outputs are read, which exit status comes back and how text is
// shown. Most tests go through run, which gives back the status and both output streams; one
// starts a child and stops it midway, and one forks by hand to give the child a terminal. The
// tables of cases run in order, and a later row may read a file that an earlier one wrote.
TEST(CommandLine, VersionAndHelpForACommand) {
    const fs::path folder = folder_with_cube("version");
    const Finished version = run(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with"; the same idiom is used throughout.
    EXPECT_EQ(version.out.rfind("glint 1.", 0), 0u) << version.out;
    for (const char* command : {"check", "render", "turntable", "bench", "shape", "envmap", "convert", "thumbnail"}) {
        const Finished help = run(folder, {"help", command});
        EXPECT_EQ(help.status, 0) << command;
        // Both ways to ask for help must give the same text to the byte, and the next check ties
        // that text to the right command.
        EXPECT_EQ(help.out, run(folder, {command, "--help"}).out) << command;
        EXPECT_EQ(help.out.rfind(std::string("Usage: glint ") + command, 0), 0u) << help.out;
    }
    const Finished unknown = run(folder, {"help", "paint"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(contains(unknown.err, "unknown command 'paint'; the commands are: check render")) << unknown.err;
}

TEST(CommandLine, EqualsFormsAreTheSameAsSeparateValues) {
    const fs::path folder = folder_with_cube("equals");
    // Three spellings of one picture: all separate, all with '=', and mixed. ASSERT stops the test
    // at a failed run, since comparing files that were not written would say nothing about the
    // options.
    ASSERT_EQ(run(folder, {"render", "cube.plg", "--yaw", "30", "--distance", "900", "-o", "a.png"}).status, 0);
    ASSERT_EQ(run(folder, {"render", "cube.plg", "--yaw=30", "--distance=900", "--output=b.png"}).status, 0);
    ASSERT_EQ(run(folder, {"render", "cube.plg", "--yaw=30", "--distance", "900", "--output", "c.png"}).status, 0);
    EXPECT_EQ(read_file(folder / "a.png"), read_file(folder / "b.png"));
    EXPECT_EQ(read_file(folder / "a.png"), read_file(folder / "c.png"));
    ASSERT_EQ(run(folder, {"shape", "torus", "--triangles=200", "--name=ring", "--output=ring.plg"}).status, 0);
    EXPECT_EQ(read_file(folder / "ring.plg").rfind("ring ", 0), 0u);
    // A value may itself hold '=' or start with '-'.
    EXPECT_EQ(run(folder, {"shape", "cube", "--at=-10,0,0", "-o", "moved.plg"}).status, 0);

    // A flag given a value is refused and not quietly switched on, so "--wireframe=no" cannot come
    // to mean yes.
    const Finished flag = run(folder, {"render", "cube.plg", "--wireframe=yes"});
    EXPECT_EQ(flag.status, 2);
    EXPECT_TRUE(contains(flag.err, "--wireframe takes no value")) << flag.err;
    // After "--" nothing is taken apart.
    write_file(folder / "--odd=name.plg", read_file(folder / "cube.plg"));
    EXPECT_EQ(run(folder, {"check", "--", "--odd=name.plg"}).status, 0);
}

TEST(CommandLine, CheckTakesSeveralFilesAndExitsWithTheWorstStatus) {
    const fs::path folder = folder_with_cube("several");
    write_file(folder / "bad.plg", "bad 3 1\n0 0 0\n1 1\n");
    const Finished good = run(folder, {"check", "cube.plg", "cube.plg"});
    EXPECT_EQ(good.status, 0);
    size_t reports = 0;
    // Counts the reports by searching again from one character past each match; without the ++at
    // the same match would be found for ever. The file is named twice, so two reports are due.
    for (size_t at = 0; (at = good.out.find("cube.plg: 1 object, 8 vertices", at)) != std::string::npos; ++at)
        ++reports;
    EXPECT_EQ(reports, 2u) << good.out;

    // The faulty file comes first and the missing one last, so stopping at the first fault would
    // lose both later results. The statuses 1, 0 and 1 combine to 1.
    const Finished mixed = run(folder, {"check", "bad.plg", "cube.plg", "missing.plg"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_TRUE(contains(mixed.err, "bad.plg:3: There was a vertex line without three numbers.")) << mixed.err;
    EXPECT_TRUE(contains(mixed.out, "cube.plg: 1 object")) << "a fault does not stop the others: " << mixed.out;
    EXPECT_TRUE(contains(mixed.err, "missing.plg: cannot open")) << mixed.err;

    const Finished json = run(folder, {"check", "--json", "cube.plg", "bad.plg"});
    EXPECT_EQ(json.status, 1);
    // One line per file, in the order of the arguments: the first report must open the output and
    // the second must follow a line feed.
    ASSERT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2) << json.out;
    EXPECT_EQ(json.out.rfind("{\"file\":\"cube.plg\",\"valid\":true", 0), 0u) << json.out;
    EXPECT_TRUE(contains(json.out, "\n{\"file\":\"bad.plg\",\"valid\":false")) << json.out;
}

TEST(CommandLine, MessagesSayWhatIsWrongAndWhatToDo) {
    const fs::path folder = folder_with_cube("messages");
    const Finished kind = run(folder, {"shape", "pyramid", "-o", "p.plg"});
    EXPECT_EQ(kind.status, 2);
    EXPECT_TRUE(contains(kind.err, "unknown KIND 'pyramid'; the kinds are cube, uv-sphere, torus, torus-knot, vase"))
        << kind.err;
    // "sphere" is accepted as another word for uv-sphere, and the object written carries the full
    // name.
    const Finished sphere = run(folder, {"shape", "sphere", "-o", "s.plg"});
    EXPECT_EQ(sphere.status, 0) << sphere.err;
    EXPECT_EQ(read_file(folder / "s.plg").rfind("uv-sphere ", 0), 0u);

    // One frame and a step of -1 both take the singular: the wording goes by the size of the step,
    // not its sign. The run after it checks the plurals.
    const Finished one = run(folder, {"turntable", "cube.plg", "--frames", "1", "--step", "-1", "-o", "one.gif"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(contains(one.out, "Wrote one.gif: 1 frame, -1 degree apart\n")) << one.out;
    const Finished two = run(folder, {"turntable", "cube.plg", "--frames", "2", "--step", "2", "-o", "two.gif"});
    EXPECT_TRUE(contains(two.out, "Wrote two.gif: 2 frames, 2 degrees apart\n")) << two.out;
}

TEST(CommandLine, ControlBytesOfAFileNeverReachTheTerminalRaw) {
    const fs::path folder = folder_with_cube("control_bytes");
    // An object whose name would turn the terminal red and ring its bell.
    write_file(folder / "escape.plg", "a\x1b[31m\x07name 3 1\n0 0 0\n100 0 0\n0 100 0\n1 3 0 1 2\n");
    // Both commands announce the object by the name in its header, so both must escape it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"check", "escape.plg"}, {"render", "escape.plg", "-o", "frame.png"}}) {
        const Finished result = run(folder, arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        // Each control byte turns into a backslash, an x and two capital hex digits; the doubled
        // backslashes here stand for that visible text, while the two checks below look for the
        // raw bytes.
        EXPECT_TRUE(contains(result.out, "Reading a\\x1B[31m\\x07name with 3 vertexes")) << result.out;
        EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(result.out.find('\x07'), std::string::npos);
    }
    // Messages quote names and what was found in files: escaped as well.
    const Finished missing = run(folder, {"check", "gone\x1b]0;title\x07.plg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.err, "gone\\x1B]0;title\\x07.plg: cannot open")) << missing.err;
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);
}

TEST(CommandLine, AHugeTurntableIsAnnouncedWithItsSizeBeforeItIsWritten) {
    const fs::path folder = folder_with_cube("huge_gif");
    // The child is started without waiting for it, since 3600 frames would take far too long; the
    // test needs only the warning that comes before them.
    const glint_child::Child child = glint_child::start_glint(
        folder, {"turntable", tool_support::sample_object("torus15k.plg"), "--env",
                 std::string(GLINT_SOURCE_DIR) + "/assets/env.map", "--frames", "3600", "-o", "spin.gif"});
    std::string err;
    // Polls for a whole line, up to 1000 times 10 ms, about ten seconds. The warning quotes the
    // time of the first frame, so it cannot appear at once.
    for (int i = 0; i < 1000 && !contains(err, "\n"); ++i) {
        usleep(10000);
        err = read_file(folder / "glint.err");
    }
    kill(child.pid, SIGTERM);
    // The child must be gone before the folder is looked at, or it could still create the file
    // after the check. A stopped run leaves nothing under the output's name.
    glint_child::wait_for(folder, child);
    EXPECT_TRUE(contains(err, "glint turntable: warning: 3600 frames make a GIF of about ")) << err;
    EXPECT_TRUE(contains(err, " MiB (the first took ")) << err;
    EXPECT_FALSE(fs::exists(folder / "spin.gif"));
    // A small one says nothing.
    const Finished small = run(folder, {"turntable", "cube.plg", "--frames", "4", "-o", "small.gif"});
    EXPECT_EQ(small.err, "");
}

// Standard error on a terminal (a pseudo-terminal here), standard output
// into a file: progress appears after a second on the terminal only.
TEST(CommandLine, LongWorkShowsProgressOnATerminalAndKeepsStandardOutputClean) {
    const fs::path folder = folder_with_cube("progress");
    int master = -1, terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves by _exit, not exit: it is a copy of the test process, and exit would
        // run that process's handlers and flush its buffers a second time.
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int out = open("bench.json", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // Only standard error becomes the terminal. Standard output is a plain file, which shows
        // that progress goes by the stream it is written to.
        dup2(out, 1);
        dup2(terminal, 2);
        close(master);
        // Some seconds of frames, also under the sanitizer's slower ones.
        const char* frames = glint_child::SANITIZED ? "2000" : "4000";
        execl(GLINT_EXE, GLINT_EXE, "bench", tool_support::sample_object("torus15k.plg").c_str(), "--frames", frames,
              "--json", static_cast<char*>(nullptr));
        // Reached only if execl failed; 127 is the shell's usual status for a program that could
        // not be run.
        _exit(127);
    }
    // The parent has to drop its own copy of the terminal end. Reading from the master ends, on
    // Linux with an error, only once no process holds that end open, so with this copy left the
    // loop below would never finish.
    close(terminal);
    // The output is drained before waitpid: a terminal's buffer is small, and a child blocked on a
    // full one would never exit while the parent waited for it.
    std::string shown;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(master, buffer, sizeof buffer)) > 0) shown.append(buffer, static_cast<size_t>(got));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    // The carriage return takes the cursor back to the start of the line, so that each update
    // overwrites the one before.
    EXPECT_TRUE(contains(shown, "\rglint bench: frames... ")) << shown;
    EXPECT_TRUE(contains(shown, "100%")) << shown;
    const std::string json = read_file(folder / "bench.json");
    EXPECT_EQ(json.rfind("{\"frames\": ", 0), 0u) << json;
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << json;
}

// A small OBJ model for the commands that convert.
void write_triangle_model(const fs::path& path) { write_file(path, "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1 2 3\n"); }

// "--" ends the options of every command: a file whose name starts with
// "-" is then an input or an output like any other.
TEST(CommandLine, DoubleDashEndsTheOptionsInEveryCommand) {
    const fs::path folder = folder_with_cube("double_dash");
    write_file(folder / "-dash.plg", read_file(folder / "cube.plg"));
    write_file(folder / "-env.map", read_file(folder / "env.map"));
    write_triangle_model(folder / "-tri.obj");
    struct Case {
        std::vector<std::string> arguments;
        const char* written;  // the file it makes, or null
    };
    // The order of the rows matters: the last one packs -scene.png, which the row before it makes.
    // The names after "--" start with "-", and without it they would be taken for options.
    const Case cases[] = {
        {{"check", "--", "-dash.plg"}, nullptr},
        {{"render", "-o", "d.png", "--", "-dash.plg"}, "d.png"},
        {{"render", "--", "-dash.plg", "-d.png"}, "-d.png"},
        {{"thumbnail", "--size", "32", "--", "-dash.plg", "-t.png"}, "-t.png"},
        {{"turntable", "--frames", "1", "--", "-dash.plg", "-s.gif"}, "-s.gif"},
        {{"bench", "--frames", "1", "--", "-dash.plg"}, nullptr},
        {{"shape", "cube", "--", "-cube.plg"}, "-cube.plg"},
        {{"convert", "--", "-tri.obj", "-tri.plg"}, "-tri.plg"},
        {{"envmap", "info", "--", "-env.map"}, nullptr},
        {{"envmap", "unpack", "--", "-env.map", "-texture.png"}, "-texture.png"},
        {{"envmap", "scene", "--size", "256", "--", "-scene.png"}, "-scene.png"},
        {{"envmap", "pack", "--", "-scene.png", "-packed.map"}, "-packed.map"},
    };
    for (const Case& c : cases) {
        const Finished result = run(folder, c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments[0] << ": " << result.err;
        if (c.written != nullptr) {
            EXPECT_TRUE(fs::exists(folder / c.written)) << c.written;
        }
    }
}

// Misreadings that used to get a message about something else.
TEST(CommandLine, MistakesGetMessagesAboutWhatWasTyped) {
    const fs::path folder = folder_with_cube("true_messages");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each row must end with status 2 and a message about the very word typed. The --env row mixes
    // the two spellings, which count as the same option given twice.
    const Case cases[] = {
        {{"render", "cube.plg", "--=x"}, "'--=x' has no option name before '='"},
        {{"check", "--=", "cube.plg"}, "'--=' has no option name before '='"},
        {{"render", "cube.plg", "-o", "a.png", "-o", "b.png"}, "given twice"},
        {{"render", "cube.plg", "--env", "env.map", "--env=env.map"}, "--env is given twice"},
        // Blanks around a number are refused on either side alike.
        {{"render", "cube.plg", "--yaw", " 30"}, "--yaw wants a whole number from"},
        {{"render", "cube.plg", "--yaw", "30 "}, "--yaw wants a whole number from"},
        {{"render", "cube.plg", "--yaw=\t30"}, "--yaw wants a whole number from"},
        {{"thumbnail", "cube.plg", "--size", "\n48"}, "--size wants a whole number from"},
    };
    for (const Case& c : cases) {
        const Finished result = run(folder, c.arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_TRUE(contains(result.err, c.message)) << result.err;
    }
    // "-" is standard output for the thumbnail as for every writer, with
    // the report on standard error.
    const Finished piped = run(folder, {"thumbnail", "cube.plg", "-", "--size", "48", "--verbose"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // These eight bytes are the signature that opens every PNG file. A report line mixed into
    // standard output would come before them or damage the picture, so the report is looked for on
    // standard error.
    EXPECT_EQ(piped.out.rfind("\x89PNG\r\n\x1a\n", 0), 0u);
    EXPECT_TRUE(contains(piped.err, "Wrote - (48 x 32")) << piped.err;
}

// A command that makes one file from one input takes the output after the
// input or after -o; both at once is a usage error that writes neither.
TEST(CommandLine, EveryWriterTakesItsOutputAfterTheInputOrAfterDashO) {
    const fs::path folder = folder_with_cube("output_forms");
    write_triangle_model(folder / "tri.obj");
    // The pack command below needs a picture to read, so one is made first.
    ASSERT_EQ(run(folder, {"envmap", "scene", "--size", "256", "scene.png"}).status, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"render", "cube.plg"},
        {"thumbnail", "cube.plg", "--size", "32"},
        {"turntable", "cube.plg", "--frames", "1"},
        {"shape", "cube"},
        {"convert", "tri.obj"},
        {"envmap", "pack", "scene.png"},
        {"envmap", "unpack", "env.map"},
    };
    for (const std::vector<std::string>& command : commands) {
        // Both envmap commands share their first word, so the second one names the files;
        // otherwise pack and unpack would write to the same names.
        const std::string name = command[0] == "envmap" ? command[1] : command[0];
        std::vector<std::string> positional = command, dash_o = command, both = command;
        // The four names end in .a to .d, so none of the writers may insist on an extension of its
        // own.
        positional.push_back(name + ".a");
        dash_o.insert(dash_o.end(), {"-o", name + ".b"});
        both.insert(both.end(), {name + ".c", "-o", name + ".d"});
        EXPECT_EQ(run(folder, positional).status, 0) << name;
        EXPECT_EQ(run(folder, dash_o).status, 0) << name;
        // Only the sizes are compared. The two names are equally long, so even a name stored in
        // the output would not change its length.
        EXPECT_EQ(read_file(folder / (name + ".a")).size(), read_file(folder / (name + ".b")).size()) << name;
        const Finished twice = run(folder, both);
        EXPECT_EQ(twice.status, 2) << name;
        EXPECT_TRUE(contains(twice.err, "the output is given twice ('" + name + ".c' and -o '" + name + ".d')"))
            << twice.err;
        // The clash must be noticed before any work is done, as neither file may exist afterwards.
        EXPECT_FALSE(fs::exists(folder / (name + ".c")) || fs::exists(folder / (name + ".d"))) << name;
        // An empty name is a usage error in either place.
        std::vector<std::string> empty_positional = command, empty_dash_o = command;
        empty_positional.push_back("");
        empty_dash_o.insert(empty_dash_o.end(), {"-o", ""});
        for (const std::vector<std::string>& empty : {empty_positional, empty_dash_o}) {
            const Finished refused = run(folder, empty);
            EXPECT_EQ(refused.status, 2) << name << ": " << refused.err;
            EXPECT_TRUE(contains(refused.err, "Try 'glint ")) << refused.err;
        }
    }
}

// Every line that quotes a file name (summaries, "Wrote" lines, messages)
// escapes what a terminal would act on: ESC, the one-character CSI
// (U+009B, C2 9B in UTF-8) and line feeds, which would start a line that
// looks like glint's own.
TEST(CommandLine, EveryLineThatQuotesANameEscapesIt) {
    const fs::path folder = folder_with_cube("quoted_names");
    // The literal is in two pieces because a hex escape takes in all the hex digits that follow:
    // joined, \x9b would swallow the 3 and the 1 of "31m".
    const std::string hostile =
        "n\x1b[2J\xc2\x9b"
        "31m\nglint: fake";
    write_file(folder / (hostile + ".plg"), read_file(folder / "cube.plg"));
    write_file(folder / (hostile + ".obj"), "v 0 0 0\nv 9 0 0\nv 0 9 0\nv 0 0 9\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    // ESC becomes \x1B, the two bytes of U+009B become \xC2\x9B and the line feed \x0A; the
    // printable characters between them stay as they are.
    const std::string shown = "n\\x1B[2J\\xC2\\x9B31m\\x0Aglint: fake";
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
        bool on_stderr;
    };
    // Summaries are expected on standard output, while the last two rows fail and are looked for
    // on standard error. The thumbnail row's expected line holds no hostile name; it is there for
    // the raw-byte checks below.
    const Case cases[] = {
        {{"check", hostile + ".plg"}, shown + ".plg: 1 object", false},
        {{"render", "cube.plg", hostile + ".png"}, "Wrote " + shown + ".png (yaw", false},
        {{"thumbnail", hostile + ".plg", "t.png", "--verbose"}, "Wrote t.png", false},
        {{"turntable", "cube.plg", "--frames", "1", hostile + ".gif"}, "Wrote " + shown + ".gif: 1 frame", false},
        {{"shape", "cube", hostile + ".shape"}, "Wrote " + shown + ".shape: cube", false},
        {{"bench", hostile + ".plg", "--frames", "1"}, shown + ".plg: 1 solid frame", false},
        {{"envmap", "unpack", "env.map", hostile + ".tex"}, "Wrote " + shown + ".tex: the 256", false},
        {{"convert", hostile + ".obj", "c.plg"}, shown + ".obj: 1 mesh", false},
        {{"convert", hostile + ".obj", hostile + "_c.plg"}, "Wrote " + shown + "_c.plg: 1 object", false},
        {{"check", "missing" + hostile + ".plg"}, "missing" + shown + ".plg: cannot open", true},
        {{"paint" + hostile}, "unknown command 'paint" + shown + "'", true},
    };
    for (const Case& c : cases) {
        const Finished result = run(folder, c.arguments);
        const std::string& text = c.on_stderr ? result.err : result.out;
        EXPECT_TRUE(contains(text, c.expected)) << c.arguments[0] << ": " << text;
        // Both streams are searched, whichever holds the expected line. A line feed alone would
        // prove nothing, since output has its own; followed by the forged text it could only come
        // from the name.
        for (const std::string& raw : {std::string("\x1b"), std::string("\xc2\x9b"), std::string("\nglint: fake")}) {
            EXPECT_FALSE(contains(result.out, raw)) << c.arguments[0];
            EXPECT_FALSE(contains(result.err, raw)) << c.arguments[0];
        }
    }
}

// JSON text is UTF-8: a name whose bytes encode a UTF-16 surrogate
// (ED A0 80, which CESU-8 writers produce) is not, and each of its bytes
// becomes U+FFFD; the name's valid characters stay as they are.
TEST(CommandLine, JsonReplacesTheBytesOfAnEncodedSurrogate) {
    const fs::path folder = folder_with_cube("json_surrogate");
    write_file(folder / "\xed\xa0\x80\xc3\xa9.plg", read_file(folder / "cube.plg"));
    const Finished result = run(folder, {"check", "--json", "\xed\xa0\x80\xc3\xa9.plg"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("{\"file\":\"\\ufffd\\ufffd\\ufffd\xc3\xa9.plg\",", 0), 0u) << result.out;
}

}  // namespace
