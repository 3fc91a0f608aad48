// `glint check` run as a program, on fixtures made for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the built program's check command through the shell and compares its exit status, standard
// output and standard error with what each fixture must give. run_check sends the two streams to
// scratch files and hands them back in a CheckRun; check_text first puts a model's text into a
// scratch file and then goes the same way. The tests expect status 0 for a file that reads, with
// or without warnings, 1 for one that cannot be read and 2 for a usage error.
struct CheckRun {
    int status;
    std::string out;
    std::string err;
};

// Binary mode keeps the bytes as the program wrote them. A file that cannot be opened gives an
// empty string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string fixture(const char* name) { return std::string(GLINT_SOURCE_DIR) + "/tests/tools/fixtures/" + name; }

// The arguments are the tests' own (fixture paths and flags), so the shell
// command line holds nothing from outside.
CheckRun run_check(const std::string& arguments) {
    // mkstemp writes the chosen name over the six X's, so the template has to be a writable array
    // and not a pointer to a literal.
    char out_path[] = "/tmp/glint_check_out_XXXXXX";
    char err_path[] = "/tmp/glint_check_err_XXXXXX";
    const int out_fd = mkstemp(out_path);
    const int err_fd = mkstemp(err_path);
    EXPECT_GE(out_fd, 0);
    EXPECT_GE(err_fd, 0);
    // Only the names are needed from here on: the shell opens both files again for its
    // redirections. Left open, the descriptors would pass to the child and pile up with each run.
    close(out_fd);
    close(err_fd);
    const std::string command =
        std::string("'") + GLINT_EXE + "' check " + arguments + " >" + out_path + " 2>" + err_path;
    const int raw = std::system(command.c_str());
    // Members of a braced list are initialised from left to right, after the command has ended, so
    // both files are complete when read; they must be read before the unlink calls below. Status
    // -1 marks a shell that did not exit normally, a value no test here expects.
    CheckRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out_path), slurp(err_path)};
    unlink(out_path);
    unlink(err_path);
    return run;
}

// Both streams are compared whole, so one extra warning fails the test. The 6 polygons give 12
// triangles because a four-point polygon is split into two.
TEST(GlintCheck, ValidCubeReportsCountsAndExtent) {
    const CheckRun run = run_check(fixture("cube.plg"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Reading cube with 8 vertexes and 6 polygons...\n" + fixture("cube.plg") +
                           ": 1 object, 8 vertices, 12 triangles, extent 50\n");
    EXPECT_EQ(run.err, "");
}

TEST(GlintCheck, DosFileReadsLikeTheUnixOne) {
    const CheckRun run = run_check(fixture("cube_dos.plg"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(": 1 object, 8 vertices, 12 triangles, extent 50\n"));
}

// Warnings leave the status at 0. The counts fit together: of 8 vertices 2 are unused, and 3 of
// the other 6 have a zero normal sum. The four-point polygon kept as one triangle is why 4
// polygons give 4 triangles and not 5.
TEST(GlintCheck, WarnsAboutUnusedVerticesZeroNormalsFlatTrianglesAndCollapsedQuads) {
    const CheckRun run = run_check(fixture("warnings.plg"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(": 1 object, 8 vertices, 4 triangles, extent 30\n"));
    EXPECT_THAT(run.out, HasSubstr("2 vertices are used by no triangle: 6, 7\n"));
    EXPECT_THAT(run.out,
                HasSubstr("3 used vertices have a zero-length normal sum (drawn with the normal 0, 0, 0): 3, 4, 5\n"));
    EXPECT_THAT(run.out, HasSubstr("1 triangle has no area (a zero face normal): 3\n"));
    EXPECT_THAT(run.out, HasSubstr("1 four-point polygon kept as one triangle (the fourth point repeats one of the "
                                   "first three), on line 10\n"));
}

TEST(GlintCheck, WarnsWhenTheObjectIsTooLargeForThirtyTwoBitNormals) {
    // A face normal is built from products of edge lengths: 60000 * 60000 is 3,600,000,000, past
    // the 2,147,483,647 a signed 32-bit number holds. The one triangle has all three vertices, so
    // each of their sums overflows with it.
    const CheckRun run = run_check(fixture("huge.plg"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("1 triangle has a face normal beyond 32 bits, wrapped (the object is too large "
                                   "for its shading): 0\n"));
    EXPECT_THAT(run.out, HasSubstr("3 vertices have a normal sum beyond 32 bits, wrapped (the object is too large "
                                   "for its shading): 0, 1, 2\n"));
    EXPECT_THAT(run.out, HasSubstr(": 1 object, 3 vertices, 1 triangle, extent 60000\n"));
    // The counterpart: an object of ordinary size must print no warning at all, or the checks
    // above would prove little.
    const CheckRun cube = run_check(fixture("cube.plg"));
    EXPECT_THAT(cube.out, Not(HasSubstr("warning")));
}

// The octahedron glint convert used to write at extent 1000: its faces'
// facing values wrap at some views, so it is never reported clean; the same
// shape at the extent convert picks now is.
TEST(GlintCheck, WarnsAboutEveryTriangleWhoseFacingValueCanWrap) {
    const CheckRun text = run_check(fixture("octa_1000.plg"));
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("warning: " + fixture("octa_1000.plg") +
                                    ": 8 triangles are so large that the viewer's 32-bit facing value can wrap at "
                                    "some view and show a face from the wrong side (at extent 833 or less it "
                                    "cannot): 0, 1, 2, 3, 4, 5, 6, 7\n"));
    const CheckRun json = run_check("--json " + fixture("octa_1000.plg"));
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_THAT(json.out, HasSubstr("{\"kind\":\"facing_overflow\",\"count\":8,\"message\":\"8 triangles are so large "
                                    "that the viewer's 32-bit facing value can wrap"));
    EXPECT_THAT(json.out, HasSubstr("\"safe_extent\":833,\"triangles\":[0,1,2,3,4,5,6,7]}"));

    // 841 is above the 833 named for the larger file and still gives no warning, so the extent in
    // the message is one that suffices, not the largest possible.
    const CheckRun safe = run_check(fixture("octa_841.plg"));
    EXPECT_EQ(safe.status, 0) << safe.err;
    EXPECT_THAT(safe.out, HasSubstr(": 1 object, 6 vertices, 8 triangles, extent 841\n"));
    EXPECT_THAT(safe.out, Not(HasSubstr("warning")));
}

// Text output stops after ten entries and counts the rest, 12 - 10 = 2; JSON, meant for programs,
// must list all twelve.
TEST(GlintCheck, LongListsAreCutInTextButWholeInJson) {
    const CheckRun text = run_check(fixture("loose_vertices.plg"));
    EXPECT_THAT(text.out,
                HasSubstr("12 vertices are used by no triangle: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 (and 2 more)\n"));
    const CheckRun json = run_check("--json " + fixture("loose_vertices.plg"));
    EXPECT_THAT(json.out, HasSubstr("\"vertices\":[0,1,2,3,4,5,6,7,8,9,10,11]}"));
}

TEST(GlintCheck, JsonReportOfAValidFile) {
    const CheckRun run = run_check("--json " + fixture("warnings.plg"));
    EXPECT_EQ(run.status, 0) << run.err;
    // With --json the reader's progress line moves to standard error, so that standard output
    // holds nothing but the report.
    EXPECT_EQ(run.err, "Reading oddities with 8 vertexes and 4 polygons...\n");
    EXPECT_THAT(run.out, HasSubstr("\"valid\":true,\"objects\":1,\"vertices\":8,\"triangles\":4,\"extent\":30,"));
    EXPECT_THAT(run.out, HasSubstr("{\"kind\":\"unused_vertices\",\"count\":2,"));
    EXPECT_THAT(run.out, HasSubstr("\"vertices\":[6,7]}"));
    EXPECT_THAT(run.out, HasSubstr("\"kind\":\"zero_normals\",\"count\":3,"));
    EXPECT_THAT(run.out, HasSubstr("\"vertices\":[3,4,5]}"));
    EXPECT_THAT(run.out, HasSubstr("\"kind\":\"flat_triangles\",\"count\":1,"));
    EXPECT_THAT(run.out, HasSubstr("\"kind\":\"collapsed_quads\",\"count\":1,"));
    // The closing characters end, in turn, the line list, the warning, the list of warnings and
    // the report, so collapsed_quads has to be the last warning.
    EXPECT_THAT(run.out, HasSubstr("\"lines\":[10]}]}\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("\"code\"")));
    // The first line feed is also the last character: the whole report is one line.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
}

TEST(GlintCheck, FaultNamesFileLineAndMessage) {
    const CheckRun run = run_check(fixture("bad_vertex.plg"));
    EXPECT_EQ(run.status, 1);
    // The header is announced before the vertices are read, so this line appears even though the
    // file fails later. The exact match also shows that no summary follows.
    EXPECT_EQ(run.out, "Reading broken with 3 vertexes and 1 polygons...\n");
    EXPECT_EQ(run.err,
              "glint check: " + fixture("bad_vertex.plg") + ":4: There was a vertex line without three numbers.\n");
}

TEST(GlintCheck, JsonReportOfAFault) {
    const CheckRun run = run_check("--json " + fixture("bad_vertex.plg"));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("\"valid\":false,"));
    EXPECT_THAT(run.out,
                HasSubstr("\"code\":-5,\"message\":\"There was a vertex line without three numbers.\",\"line\":4}"));
    EXPECT_THAT(run.out, Not(HasSubstr("Reading")));
    EXPECT_THAT(run.err, HasSubstr("Reading broken with 3 vertexes and 1 polygons...\n"));
}

TEST(GlintCheck, MissingFileIsAFault) {
    const CheckRun run = run_check(fixture("no_such_file.plg"));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("no_such_file.plg: cannot open: No such file or directory"));
}

// An empty name makes fixture return the folder itself. Linux lets a folder be opened for reading
// and fails only at the read, so the program has to tell the two apart to give this message.
TEST(GlintCheck, UnreadableFileIsAFault) {
    const CheckRun run = run_check(fixture(""));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("fixtures/: cannot open: is a folder"));
}

// A file of the case's text in a scratch file, checked.
CheckRun check_text(const std::string& text, const std::string& options = "") {
    char path[] = "/tmp/glint_check_case_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // The count written is compared with the whole text; for the empty file of the first case both
    // are 0.
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    CheckRun run = run_check(options + " " + path);
    unlink(path);
    return run;
}

// What a user meets who wrote a comment, or an object with nothing in it:
// the file reads (or fails) as the viewer reads it, and check says why the
// view will be empty or where the likelier mistake is.
TEST(GlintCheck, WarnsOfNoTrianglesAndOfHeadersWhoseCountsAreNotNumbers) {
    const std::string triangle = "tri 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n";
    const std::string no_triangles =
        "the file has no triangles: the viewer shows an empty frame and thumbnail makes no picture";
    const std::string note =
        "PLG files have no comment lines, so a line starting with # is the header of an object named #";
    // One row per file text. An empty list checks nothing, so a row names only the streams that
    // matter to it.
    struct Case {
        const char* what;
        std::string text;
        int status;
        std::vector<std::string> out_has, out_lacks, err_has;
    };
    const Case cases[] = {
        {"an empty file", "", 0, {": 0 objects, 0 vertices, 0 triangles", no_triangles + "\n"}, {"headers"}, {}},
        {"vertices only", "dots 2 0\n0 0 0\n1 1 1\n", 0, {no_triangles}, {}, {}},
        {"a sound triangle", triangle, 0, {": 1 object, 3 vertices, 1 triangle"}, {no_triangles, "numbers"}, {}},
        {"a comment of several words",
         "# a comment\n" + triangle,
         0,
         {"1 object header has counts that are not numbers (read as their leading digits, or 0; " + note +
          "), on line 1\n"},
         {},
         {}},
        {"counts with letters after them",
         "box 3x 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n",
         0,
         {"1 object header has counts that are not numbers (read as their leading digits, or 0), on line 1\n"},
         {note, no_triangles},
         {}},
        {"a comment of two words",
         "# comment\n" + triangle,
         1,
         {},
         {},
         {":1: I didn't find the format", ":1: note: " + note}},
        {"a comment whose words are numbers", "# 3 1\n" + triangle, 1, {}, {}, {":2: ", ":1: note: " + note}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CheckRun run = check_text(c.text);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& text : c.out_has) EXPECT_THAT(run.out, HasSubstr(text));
        for (const std::string& text : c.out_lacks) EXPECT_THAT(run.out, Not(HasSubstr(text)));
        for (const std::string& text : c.err_has) EXPECT_THAT(run.err, HasSubstr(text));
    }
    // The JSON report names the kinds.
    const CheckRun json = check_text("# a comment\n", "--json");
    // The comment line alone is an object with no vertices and no polygons, so a single file
    // brings out both kinds.
    EXPECT_THAT(json.out, HasSubstr("{\"kind\":\"no_triangles\",\"count\":1,"));
    EXPECT_THAT(json.out, HasSubstr("{\"kind\":\"wordy_headers\",\"count\":1,"));
    EXPECT_THAT(json.out, HasSubstr("\"lines\":[1]}"));
}

// Status 2 is kept for a wrong command line, here no file and an unknown option, apart from the 1
// of a faulty file. Help that was asked for is a success and goes to standard output.
TEST(GlintCheck, UsageErrorsAndHelp) {
    EXPECT_EQ(run_check("").status, 2);
    EXPECT_EQ(run_check("--bogus " + fixture("cube.plg")).status, 2);
    // Several files are checked one by one (see the command-line tests).
    EXPECT_EQ(run_check(fixture("cube.plg") + " " + fixture("cube.plg")).status, 0);
    const CheckRun help = run_check("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("Usage: glint check [--json] OBJECT.plg"));
}

}  // namespace
