/*
 * Feeds small PLG texts to read_plg and checks its result code, the mesh it leaves in g_mesh, the
 * counts and line numbers in g_plg_report and the progress text it prints. read_text is the common
 * path: it sets the scale, wraps the text in a stream, captures the progress and returns it with
 * the code. The mesh and the report are globals that the next read overwrites, so a test checks
 * them before it reads again. Some tests use what an earlier read left behind to show what a new
 * read does not touch.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/mesh.h"
#include "model/plg_reader.h"

namespace {

// The mesh is not part of it: a test looks at g_mesh itself after the read.
struct Outcome {
    int code;
    std::string progress;
};

// Reads `text` through an in-memory stream, as the fuzz target does, and
// collects the progress lines. The reader closes the stream on success only.
Outcome read_text(const std::string& text, int32_t scale = 1) {
    // The reader takes the scale from the global mesh, so it has to be set before the call, and on
    // each call, or the scale of an earlier test would carry over.
    g_mesh.scale = scale;
    // fmemopen wants a writable buffer and reads from it directly, so the copy has to live until
    // the stream is closed.
    std::string copy = text;
    FILE* stream = fmemopen(copy.data(), copy.size(), "r");
    EXPECT_NE(stream, nullptr);
    char* progress_text = nullptr;
    size_t progress_size = 0;
    FILE* progress = open_memstream(&progress_text, &progress_size);
    g_plg_progress_stream = progress;
    // The progress stays empty here because the memory stream's pointer and size are only settled
    // once it is flushed or closed.
    Outcome outcome{read_plg(stream), ""};
    // The global must not keep pointing at a stream that is about to be closed.
    g_plg_progress_stream = nullptr;
    if (outcome.code != PLG_OK) std::fclose(stream);
    // Closing settles progress_text and progress_size, so it has to come before the copy below.
    std::fclose(progress);
    outcome.progress.assign(progress_text, progress_size);
    // The buffer open_memstream made belongs to the caller, and outlives the stream until it is
    // freed here.
    std::free(progress_text);
    return outcome;
}

// Three vertices (0,0,0), (10,0,0), (0,10,0) under a header of P polygons.
std::string triangle_object(int polygons, const std::string& name = "tri") {
    return name + " 3 " + std::to_string(polygons) + "\n0 0 0\n10 0 0\n0 10 0\n";
}

// The values are those stored, after scaling, truncation and the change of axes. The slot is not
// held against vertex_count, so a test can also look at what lies past the count.
void expect_vertex(int32_t slot, int32_t x, int32_t y, int32_t z) {
    const Vertex& v = g_mesh.vertices[slot];
    EXPECT_EQ(v.x, x) << "vertex " << slot;
    EXPECT_EQ(v.y, y) << "vertex " << slot;
    EXPECT_EQ(v.z, z) << "vertex " << slot;
}

// The indices are positions in the whole store, not the ones counted within an object as the file
// has them.
void expect_triangle(int32_t slot, int32_t a, int32_t b, int32_t c) {
    const Triangle& t = g_mesh.triangles[slot];
    EXPECT_EQ(t.first, a) << "triangle " << slot;
    EXPECT_EQ(t.second, b) << "triangle " << slot;
    EXPECT_EQ(t.third, c) << "triangle " << slot;
}

struct CodeCase {
    const char* what;
    std::string text;
    int code;
};

// The cases sit on the edges of the rules. With three vertices, index 3 is the first one refused,
// and -3 in a second object is refused though adding its base of 3 would give slot 0. Five points
// are refused for their number even when indices are missing too, while four points with three
// indices count as a missing index. A coordinate of -2^31 would fit an int32_t, but its magnitude
// would not.
TEST(ReadPlg, ResultCodes) {
    const std::string tri = triangle_object(1);
    const CodeCase cases[] = {
        {"empty file", "", PLG_OK},
        {"only blank lines", "\n\n\n", PLG_OK},
        {"header of two words", "obj 3\n", PLG_BAD_HEADER},
        {"header of blanks", "  \t\n", PLG_BAD_HEADER},
        {"a further short line after the last object", tri + "1 3 0 1 2\n\njunk\n", PLG_BAD_HEADER},
        {"too few vertex lines", "obj 3 0\n0 0 0\n1 0 0\n", PLG_MISSING_VERTICES},
        {"vertex line of two numbers", "obj 1 0\n1 2\n", PLG_BAD_VERTEX},
        {"vertex line of words", "obj 1 0\nx y z\n", PLG_BAD_VERTEX},
        {"too few polygon lines", triangle_object(2) + "1 3 0 1 2\n", PLG_MISSING_POLYGONS},
        {"last line of blanks without newline", tri + " \t ", PLG_EMPTY_POLYGON_LINE},
        {"polygon line of the colour alone", tri + "15\n", PLG_ONLY_COLOUR},
        {"polygon line of blanks and a newline", tri + "   \n", PLG_ONLY_COLOUR},
        {"three points, two indices", tri + "1 3 0 1\n", PLG_MISSING_INDEX},
        {"two points, two indices", tri + "1 2 0 1\n", PLG_MISSING_INDEX},
        {"four points, three indices", tri + "1 4 0 1 2\n", PLG_MISSING_INDEX},
        {"five points, three indices", tri + "1 5 0 1 2\n", PLG_TOO_MANY_POINTS},
        {"five points, five indices", tri + "1 5 0 1 2 0 1\n", PLG_TOO_MANY_POINTS},
        {"negative vertex count", "obj -1 0\n", PLG_NEGATIVE_COUNT},
        {"negative polygon count", "obj 0 -1\n", PLG_NEGATIVE_COUNT},
        {"vertex count over the store", "obj 15001 0\n", PLG_TOO_MANY_VERTICES},
        {"vertex count that saturates", "obj 99999999999 0\n", PLG_TOO_MANY_VERTICES},
        {"polygon count over the store", "obj 0 15001\n", PLG_TOO_MANY_TRIANGLES},
        {"index past the object", tri + "1 3 0 1 3\n", PLG_INDEX_OUT_OF_RANGE},
        {"negative index", tri + "1 3 -1 1 2\n", PLG_INDEX_OUT_OF_RANGE},
        {"fourth index past the object", tri + "1 4 0 1 2 3\n", PLG_INDEX_OUT_OF_RANGE},
        {"index into an earlier object", tri + "1 3 0 1 2\n" + triangle_object(1) + "1 3 -3 0 1\n",
         PLG_INDEX_OUT_OF_RANGE},
        {"NaN coordinate", "obj 1 0\nnan 0 0\n", PLG_BAD_COORDINATE},
        {"infinite coordinate", "obj 1 0\n0 inf 0\n", PLG_BAD_COORDINATE},
        {"coordinate beyond float", "obj 1 0\n0 0 1e39\n", PLG_BAD_COORDINATE},
        {"coordinate of 2^31", "obj 1 0\n2147483648 0 0\n", PLG_BAD_COORDINATE},
        {"coordinate of -2^31", "obj 1 0\n0 -2147483648 0\n", PLG_BAD_COORDINATE},
        {"coordinate of 1e10", "obj 1 0\n0 0 -1e10\n", PLG_BAD_COORDINATE},
        {"name of 100 characters", std::string(100, 'n') + " 0 0\n", PLG_TOKEN_TOO_LONG},
        {"count of 100 characters", "obj " + std::string(99, '0') + "1 0\n", PLG_TOKEN_TOO_LONG},
        {"long last word", "obj 0 " + std::string(300, '7') + "\n", PLG_TOKEN_TOO_LONG},
    };
    // A wrong code does not stop the loop, so one run shows every case that fails, each by its
    // description.
    for (const CodeCase& c : cases) EXPECT_EQ(read_text(c.text).code, c.code) << c.what;
}

TEST(ReadPlg, EveryCodeHasItsMessage) {
    // Success has no message, so a caller can take a null pointer as nothing to report.
    EXPECT_EQ(plg_result_message(PLG_OK), nullptr);
    EXPECT_STREQ(plg_result_message(-1), "I didn't find the format: object_name #vertices #polys.");
    EXPECT_STREQ(plg_result_message(-4), "I didn't find the correct number of vertices.");
    EXPECT_STREQ(plg_result_message(-5), "There was a vertex line without three numbers.");
    EXPECT_STREQ(plg_result_message(-6), "I didn't find the correct number of polygons.");
    // Three different faults of a polygon line share one wording; only the code tells them apart.
    for (int code : {-7, -8, -9})
        EXPECT_STREQ(plg_result_message(code), "I didn't find the correct polygon line format.");
    EXPECT_STREQ(plg_result_message(-10), "This version only supports 3 and 4 point polygons.");
    EXPECT_STREQ(plg_result_message(-11), "The object has more vertices than 15000.");
    // For these codes the wording is left open: a message must exist and be longer than 20
    // characters.
    for (int code = -12; code >= -17; --code) {
        ASSERT_NE(plg_result_message(code), nullptr) << code;
        EXPECT_GT(std::string(plg_result_message(code)).size(), 20u) << code;
    }
    // -2 and -3 lie inside the range but have no message.
    EXPECT_EQ(plg_result_message(-2), nullptr);
    EXPECT_EQ(plg_result_message(-3), nullptr);
}

// The first line, 2.9 -2.9 0.999, truncates to 2, -2, 0 and is stored as x 2, y 0, z -2. Rounding
// down would give -3 for the second number. The fourth number on the last line, 99, is ignored.
TEST(ReadPlg, AxisChangeAndTruncationTowardZero) {
    ASSERT_EQ(read_text("obj 3 0\n2.9 -2.9 0.999\n-1.5 1.5 -0.5\n3 -7 5 99\n").code, PLG_OK);
    EXPECT_EQ(g_mesh.vertex_count, 3);
    // model x = file x, model z = file y, model y = -file z
    expect_vertex(0, 2, 0, -2);
    expect_vertex(1, -1, 0, 1);
    expect_vertex(2, 3, -5, -7);
    // The -7 of the third vertex has the largest magnitude; the ignored 99 does not count.
    EXPECT_EQ(g_mesh.extent, 7);
}

// The extent is taken from the truncated values: 0.5 -0.9 0.1 is stored as three zeros and gives
// 0. The sign does not matter, so -9 and 9 both give 9 on whichever axis they stand.
TEST(ReadPlg, ExtentCountsEveryAxis) {
    const struct {
        const char* vertex;
        int32_t extent;
    } cases[] = {{"-9 1 2", 9}, {"1 -9 2", 9}, {"1 2 -9", 9}, {"1 2 9", 9}, {"3 -7 5", 7}, {"0.5 -0.9 0.1", 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(read_text(std::string("obj 1 0\n") + c.vertex + "\n").code, PLG_OK);
        EXPECT_EQ(g_mesh.extent, c.extent) << c.vertex;
    }
    // The largest magnitude of the whole file, over all its objects.
    ASSERT_EQ(read_text("a 1 0\n1 -12 3\nb 1 0\n4 5 6\n").code, PLG_OK);
    // The 12 comes from the first object's -12; the second object, whose largest is 6, does not
    // replace it.
    EXPECT_EQ(g_mesh.extent, 12);
}

TEST(ReadPlg, LargestCoordinatesThatFit) {
    // 2147483520 is the largest float below 2^31.
    ASSERT_EQ(read_text("obj 1 0\n2147483520 -2147483520 -2147483520\n").code, PLG_OK);
    // Floats just below 2^31 are 128 apart, hence 2^31 - 128. The third number is negative in the
    // file and comes out positive as y, so the negation is tried at the limit as well.
    expect_vertex(0, 2147483520, 2147483520, -2147483520);
    EXPECT_EQ(g_mesh.extent, 2147483520);
}

TEST(ReadPlg, ScaleMultipliesInDoublePrecision) {
    ASSERT_EQ(read_text("obj 1 0\n1.5 -2.5 0.75\n", 2).code, PLG_OK);
    // The product is truncated, not the factors: 1.5 * 2 is 3, where truncating first would give
    // 2. Likewise 0.75 * 2 is 1.5, which truncates to 1 and becomes y -1.
    expect_vertex(0, 3, -1, -5);
    // A float product would round the scale itself to 16777216 first.
    ASSERT_EQ(read_text("obj 1 0\n1 0 0\n", 16777217).code, PLG_OK);
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold.
    expect_vertex(0, 16777217, 0, 0);
    // 2^30 is a valid coordinate by itself, but doubled it is 2^31, so the range has to be checked
    // after scaling.
    EXPECT_EQ(read_text("obj 1 0\n1073741824 0 0\n", 2).code, PLG_BAD_COORDINATE);
    ASSERT_EQ(read_text("obj 1 0\n2.5 0 0\n", -1).code, PLG_OK);
    // A negative scale is allowed, and truncation toward zero still follows the product: -2.5
    // becomes -2.
    expect_vertex(0, -2, 0, 0);
}

TEST(ReadPlg, ProgressLinePerObject) {
    const Outcome outcome = read_text(triangle_object(1, "first") + "1 3 0 1 2\n" + "second 0 0\n");
    ASSERT_EQ(outcome.code, PLG_OK);
    EXPECT_EQ(outcome.progress,
              "Reading first with 3 vertexes and 1 polygons...\n"
              "Reading second with 0 vertexes and 0 polygons...\n");
    // The object with no vertices and no polygons counts as one too.
    EXPECT_EQ(g_plg_report.objects, 2);
}

// Each line is a whole object by itself, as a header with two zeros has no lines to follow it.
std::string empty_objects(int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) text += "a 0 0\n";
    return text;
}

// The lines the reader prints for empty_objects(count) while count is within the bound; the name a
// has to match there.
std::string lines_of_empty_objects(int32_t count) {
    std::string lines;
    for (int32_t i = 0; i < count; ++i) lines += "Reading a with 0 vertexes and 0 polygons...\n";
    return lines;
}

// Objects that add nothing to the store print their lines only up to as
// many as there can be objects that do; the rest are counted in one line,
// and the file reads exactly as before, fault or not.
TEST(ReadPlg, EmptyObjectsPastTheBoundAreCountedNotPrintedEach) {
    const int32_t bound = PLG_QUIET_EMPTY_OBJECTS_AFTER;
    // A polygon may only use vertices of its own object, so every object that adds something
    // brings at least one vertex. There can be no more such objects than the store has vertex
    // slots.
    ASSERT_EQ(bound, MAX_VERTICES);
    const std::string cube_line = "Reading first with 3 vertexes and 1 polygons...\n";
    const std::string cube = triangle_object(1, "first") + "1 3 0 1 2\n";
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::string progress;
        int32_t objects;
    };
    // In the second case the bound is used up before the cube, which still gets its line, and the
    // three empty objects after it are only counted: bound + 1 + 3 objects in all. In the third
    // the count is printed although the read fails, and the faulty header is not counted as an
    // object.
    const Case cases[] = {
        {"as many as the bound", cube + empty_objects(bound), PLG_OK, cube_line + lines_of_empty_objects(bound),
         bound + 1},
        {"past the bound, an object between", empty_objects(bound) + cube + empty_objects(3), PLG_OK,
         lines_of_empty_objects(bound) + cube_line +
             "Read 3 more objects with 0 vertexes and 0 polygons without a line each.\n",
         bound + 4},
        {"past the bound, then a fault", empty_objects(bound + 2) + "bad header\n", PLG_BAD_HEADER,
         lines_of_empty_objects(bound) + "Read 2 more objects with 0 vertexes and 0 polygons without a line each.\n",
         bound + 2},
    };
    for (const Case& c : cases) {
        const Outcome outcome = read_text(c.text);
        EXPECT_EQ(outcome.code, c.code) << c.what;
        // Comparing with EXPECT_EQ would print both texts on a failure. With 15000 lines of 44
        // bytes they run to 660000 bytes, so only the size and the tail are shown.
        EXPECT_TRUE(outcome.progress == c.progress) << c.what << ": " << outcome.progress.size() << " bytes, "
                                                    << outcome.progress.substr(outcome.progress.size() - 200);
        EXPECT_EQ(g_plg_report.objects, c.objects) << c.what;
        // The case that fails has no cube in it, so there is no mesh to compare.
        if (c.code != PLG_OK) continue;
        EXPECT_EQ(g_mesh.vertex_count, 3) << c.what;
        EXPECT_EQ(g_mesh.triangle_count, 1) << c.what;
        expect_triangle(0, 0, 1, 2);
    }
}

// Objects that add to the store print a line each however many empty ones
// came before: the bound is on lines that say nothing.
TEST(ReadPlg, ObjectsThatAddToTheStoreAlwaysPrintTheirLine) {
    // One empty object more than the bound, so exactly one goes without a line. It comes before t0
    // in the file, yet the line that counts it is printed last, at the end of the read.
    std::string text = empty_objects(PLG_QUIET_EMPTY_OBJECTS_AFTER + 1);
    for (int i = 0; i < 3; ++i) text += triangle_object(1, "t" + std::to_string(i)) + "1 3 0 1 2\n";
    const Outcome outcome = read_text(text);
    ASSERT_EQ(outcome.code, PLG_OK);
    EXPECT_TRUE(outcome.progress == lines_of_empty_objects(PLG_QUIET_EMPTY_OBJECTS_AFTER) +
                                        "Reading t0 with 3 vertexes and 1 polygons...\n"
                                        "Reading t1 with 3 vertexes and 1 polygons...\n"
                                        "Reading t2 with 3 vertexes and 1 polygons...\n"
                                        "Read 1 more objects with 0 vertexes and 0 polygons without a line each.\n")
        << outcome.progress.substr(outcome.progress.size() - 300);
    // Three objects of three vertices each; the empty ones added none.
    EXPECT_EQ(g_mesh.vertex_count, 9);
}

TEST(ReadPlg, ProgressLinesCanBeTurnedOff) {
    g_plg_progress_lines = false;
    // The bound is exceeded on purpose, so the test also covers the line that counts the rest.
    const Outcome outcome =
        read_text(triangle_object(1) + "1 3 0 1 2\n" + empty_objects(PLG_QUIET_EMPTY_OBJECTS_AFTER + 1));
    // The flag is global and is set back before the first ASSERT, which would leave the test on
    // failure with the lines still off for later tests.
    g_plg_progress_lines = true;
    ASSERT_EQ(outcome.code, PLG_OK);
    EXPECT_EQ(outcome.progress, "");
    EXPECT_EQ(g_mesh.triangle_count, 1);
}

// Header words end at white space as scanf's %s ends them: blank, tab,
// vertical tab, form feed and carriage return, not at other bytes.
TEST(ReadPlg, HeaderWordsEndAtTheWhiteSpaceScanfKnows) {
    struct Case {
        std::string header;
        const char* progress;
    };
    // Leading white space is skipped and words after the third are ignored, as the second case
    // shows. The bytes 0xA0 and 0x01 and the comma do not part words, so they stay in the name and
    // are printed as they are.
    const Case cases[] = {
        {"a\v0\f0\n", "Reading a with 0 vertexes and 0 polygons...\n"},
        {"\r\t a \r 0\t\t0 x\n", "Reading a with 0 vertexes and 0 polygons...\n"},
        {"a\xa0z 0 0\n", "Reading a\xa0z with 0 vertexes and 0 polygons...\n"},
        {"a,0 0 0\n", "Reading a,0 with 0 vertexes and 0 polygons...\n"},
        {"na\x01me 0 0\n", "Reading na\x01me with 0 vertexes and 0 polygons...\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = read_text(c.header);
        EXPECT_EQ(outcome.code, PLG_OK) << c.header;
        EXPECT_EQ(outcome.progress, c.progress) << c.header;
    }
    // The form feed ends the second word and no third follows, so the same separators now make a
    // header of two words.
    EXPECT_EQ(read_text("a\v0\f\n").code, PLG_BAD_HEADER);
}

TEST(ReadPlg, HeaderWordsOfNinetyNineCharactersFit) {
    // The longest name that fits; ResultCodes has the one of 100 characters that is refused.
    const std::string name(99, 'n');
    const Outcome outcome = read_text(name + " 0 0 trailing words\n");
    ASSERT_EQ(outcome.code, PLG_OK);
    EXPECT_EQ(outcome.progress, "Reading " + name + " with 0 vertexes and 0 polygons...\n");
}

TEST(ReadPlg, NonNumericCountsMakeAnEmptyObject) {
    // Words without digits count as 0, as atoi reads them. The object therefore expects no lines,
    // and the next line is taken as a header rather than as a vertex.
    const Outcome outcome = read_text("obj many lots\nnext 0 0\n");
    ASSERT_EQ(outcome.code, PLG_OK);
    EXPECT_EQ(outcome.progress,
              "Reading obj with 0 vertexes and 0 polygons...\n"
              "Reading next with 0 vertexes and 0 polygons...\n");
}

TEST(ReadPlg, FourPointPolygonSplitsInFirstAndLaterObjects) {
    const std::string quad = "obj 4 1\n0 0 0\n10 0 0\n10 10 0\n0 10 0\n15 4 0 1 2 3\n";
    ASSERT_EQ(read_text(quad).code, PLG_OK);
    // A quad 0 1 2 3 is cut along the diagonal from its first point to its third, into 0 1 2 and 0
    // 2 3.
    EXPECT_EQ(g_mesh.triangle_count, 2);
    expect_triangle(0, 0, 1, 2);
    expect_triangle(1, 0, 2, 3);

    // An object of eight vertices goes first, so that the quad's own indices start at a base of 8:
    // 0 2 3 is stored as 8 10 11.
    std::string eight = "eight 8 1\n";
    for (int i = 0; i < 8; ++i) eight += std::to_string(i * 3) + " " + std::to_string(i) + " 1\n";
    ASSERT_EQ(read_text(eight + "1 3 0 1 2\n" + quad).code, PLG_OK);
    EXPECT_EQ(g_mesh.vertex_count, 12);
    EXPECT_EQ(g_mesh.triangle_count, 3);
    expect_triangle(0, 0, 1, 2);
    expect_triangle(1, 8, 9, 10);
    expect_triangle(2, 8, 10, 11);
    // A read that succeeds brings the drawn count up to the number of triangles stored, here one
    // and then two.
    EXPECT_EQ(g_mesh.drawn_triangle_count, 3);
}

TEST(ReadPlg, FourthPointThatRepeatsOneOfTheFirstThreeKeepsOneTriangle) {
    const std::string head = "obj 5 2\n0 0 0\n10 0 0\n10 10 0\n0.7 0.2 -0.9\n0 10 0\n";
    const char* same_index = "1 4 0 1 2 2\n";
    const char* same_stored_point = "1 4 0 1 2 3\n";  // vertex 3 truncates to vertex 0
    const char* distinct = "1 4 0 1 2 4\n";
    ASSERT_EQ(read_text(head + same_index + same_stored_point).code, PLG_OK);
    EXPECT_EQ(g_mesh.triangle_count, 2);
    expect_triangle(0, 0, 1, 2);
    expect_triangle(1, 0, 1, 2);
    // Both polygons count, whether the fourth point repeats an index or only the stored position
    // of another vertex.
    EXPECT_EQ(g_plg_report.collapsed_quads, 2);
    EXPECT_EQ(g_plg_report.collapsed_quad_lines[0], 7);
    EXPECT_EQ(g_plg_report.collapsed_quad_lines[1], 8);

    // The second read starts the report afresh: one collapsed quad, not three. Its other polygon
    // has a fourth point of its own and gives two triangles, so there are three in all.
    ASSERT_EQ(read_text(head + same_stored_point + distinct).code, PLG_OK);
    EXPECT_EQ(g_mesh.triangle_count, 3);
    expect_triangle(1, 0, 1, 2);
    expect_triangle(2, 0, 2, 4);
    EXPECT_EQ(g_plg_report.collapsed_quads, 1);
}

TEST(ReadPlg, PointCountsBelowFourMakeOneTriangle) {
    // The point count only matters from 4 up. With 3, 2, 1, 0, -4 or a word, which reads as 0,
    // three indices are read all the same, and words after the third are ignored.
    const char* lines[] = {"1 3 0 1 2\n",  "1 2 0 1 2\n", "1 1 2 1 0\n",          "1 0 0 2 1\n",
                           "1 -4 1 2 0\n", "1 x 0 1 2\n", "1 3 0 1 2 1 0 junk\n", "1\t3\t0\t1\t2\n"};
    for (const char* line : lines) {
        ASSERT_EQ(read_text(triangle_object(1) + line).code, PLG_OK) << line;
        EXPECT_EQ(g_mesh.triangle_count, 1) << line;
    }
}

TEST(ReadPlg, NewlineAfterTrailingBlankIsATokenOfValueZero) {
    // "1 3 1 2 \n": the third index is the lone newline, atoi 0.
    ASSERT_EQ(read_text(triangle_object(1) + "1 3 1 2 \n").code, PLG_OK);
    // Without the blank the newline makes no token of its own: ResultCodes has "1 3 0 1" and a
    // newline as a missing index.
    expect_triangle(0, 1, 2, 0);
}

TEST(ReadPlg, BlankLinesAnywhereAreSkipped) {
    // Blank lines stand before the header, among the vertices, before the polygon and between the
    // objects; none of them uses up one of the lines a header promises.
    const std::string text = "\n\nobj 3 1\n\n0 0 0\n\n\n10 0 0\n0 10 0\n\n1 3 0 1 2\n\n\nnext 0 0\n\n";
    ASSERT_EQ(read_text(text).code, PLG_OK);
    EXPECT_EQ(g_mesh.vertex_count, 3);
    EXPECT_EQ(g_mesh.triangle_count, 1);
    EXPECT_EQ(g_plg_report.objects, 2);
}

TEST(ReadPlg, LastLineWithoutNewlineEndsTheFile) {
    // The last index ends where the text does, so a file need not close with a newline.
    ASSERT_EQ(read_text(triangle_object(1) + "1 3 0 1 2").code, PLG_OK);
    EXPECT_EQ(g_mesh.triangle_count, 1);
    // Without a newline an object with no lines after its header ends the file.
    ASSERT_EQ(read_text("obj 0 0").code, PLG_OK);
    // A vertex line without a newline leaves no room for the polygons.
    EXPECT_EQ(read_text("obj 1 1\n0 0 0").code, PLG_MISSING_POLYGONS);
}

TEST(ReadPlg, CrLfFilesReadLikeLfFiles) {
    const std::string lf = "\nobj 4 1\n\n0 0 0\n10 0 0\n10 10 0\n0 10 0\n\n1 4 0 1 2 3\n\nnext 0 0\n";
    std::string crlf;
    // Only the line feeds change, so the two texts differ in nothing but their line ends.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Outcome a = read_text(lf);
    // Kept aside because the second read overwrites the mesh.
    const int32_t lf_triangles = g_mesh.triangle_count;
    const Outcome b = read_text(crlf);
    EXPECT_EQ(a.code, PLG_OK);
    EXPECT_EQ(b.code, PLG_OK);
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_EQ(g_mesh.triangle_count, lf_triangles);
    expect_vertex(3, 0, 0, 10);
    expect_triangle(1, 0, 2, 3);
    // The last header is the eleventh line with its blank lines counted, so a CR LF pair counts as
    // one line end, not two.
    EXPECT_EQ(g_plg_report.line, 11);
}

TEST(ReadPlg, LoneCarriageReturnStaysInTheLine) {
    // "\r" alone is not a line end: the header line holds "obj 0 0\rnext 0 0".
    const Outcome outcome = read_text("obj 0 0\rnext 0 0\n");
    ASSERT_EQ(outcome.code, PLG_OK);
    EXPECT_EQ(outcome.progress, "Reading obj with 0 vertexes and 0 polygons...\n");
    // "\r\r\n": the first carriage return stays, so the line is not blank.
    EXPECT_EQ(read_text("obj 0 0\n\r\r\n").code, PLG_BAD_HEADER);
    // Inside a vertex line it parts two numbers as a blank would, and the
    // character after it is read: "10\r20 0" is the point 10, 20, 0.
    ASSERT_EQ(read_text("obj 1 0\n10\r20 0\n").code, PLG_OK);
    // The file's y, 20, is stored as z, and its z of 0 as y.
    expect_vertex(0, 10, 0, 20);
}

TEST(ReadPlg, CtrlZEndsTheFile) {
    ASSERT_EQ(read_text(triangle_object(1) + "1 3 0 1 2\n\x1Ajunk\nmore junk\n").code, PLG_OK);
    // Neither of the lines after Ctrl-Z was read; as a header, either would have failed the read
    // for having fewer than three words.
    EXPECT_EQ(g_plg_report.objects, 1);
    // Ctrl-Z right after the last line sets the end, like a missing newline.
    ASSERT_EQ(read_text("obj 0 0\x1Anext 1\n").code, PLG_OK);
    EXPECT_EQ(g_plg_report.objects, 1);
    // The same words with a newline for the Ctrl-Z fail, which shows that the read above succeeded
    // because it stopped there.
    EXPECT_EQ(read_text("obj 0 0\nnext 1\n").code, PLG_BAD_HEADER);
    // The literal is split in two because a hex escape takes every hex digit that follows: \x1A
    // and a 1 in one literal would be read as a single, larger number.
    EXPECT_EQ(read_text("obj 2 0\n0 0 0\n\x1A"
                        "1 1 1\n")
                  .code,
              PLG_MISSING_VERTICES);
    // A carriage return before Ctrl-Z stays; the line is still a vertex line.
    EXPECT_EQ(read_text("obj 2 0\n0 0 0\r\x1A").code, PLG_MISSING_VERTICES);
    expect_vertex(0, 0, 0, 0);
}

TEST(ReadPlg, LongLinesAreReadInPiecesOf999) {
    // One physical line of 999 + 6 characters gives two vertex lines.
    std::string first = "1 2 3";
    // Five characters and 994 blanks make exactly one full piece, so what is appended starts the
    // next piece.
    first += std::string(999 - first.size(), ' ');
    ASSERT_EQ(read_text("obj 2 0\n" + first + "4 5 6\n").code, PLG_OK);
    expect_vertex(0, 1, -3, 2);
    expect_vertex(1, 4, -6, 5);
    EXPECT_EQ(g_plg_report.line, 2);
    // 999 characters then the newline: the newline alone is a blank piece.
    ASSERT_EQ(read_text("obj 2 0\n" + first + "\n7 8 9\n").code, PLG_OK);
    // 7 8 9 became the second vertex, so the piece that held only the newline was skipped like a
    // blank line.
    expect_vertex(1, 7, -9, 8);
    // 1000 characters: the 1000th starts a piece of its own.
    EXPECT_EQ(read_text("obj 1 0\n" + first + "9\n").code, PLG_BAD_HEADER);
}

TEST(ReadPlg, ReportsThePhysicalLineOfTheFault) {
    const struct {
        std::string text;
        int code;
        int32_t line;
    } cases[] = {
        {"obj 2 0\n\n0 0 0\n\n\n1 1\n", PLG_BAD_VERTEX, 6},
        {"obj 2 0\r\n\r\n0 0 0\r\n\r\n\r\n1 1\r\n", PLG_BAD_VERTEX, 6},
        {triangle_object(1) + "\n1 5 0 1 2\n", PLG_TOO_MANY_POINTS, 6},
        {triangle_object(2) + "1 3 0 1 2\n\n", PLG_MISSING_POLYGONS, 6},
        {"\n\nbad\n", PLG_BAD_HEADER, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_text(c.text).code, c.code) << c.text;
        EXPECT_EQ(g_plg_report.line, c.line) << c.text;
    }
}

TEST(ReadPlg, ASecondSmallerFileReplacesTheFirst) {
    ASSERT_EQ(read_text("big 4 0\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n").code, PLG_OK);
    ASSERT_EQ(read_text("small 1 0\n9 9 9\n").code, PLG_OK);
    EXPECT_EQ(g_mesh.vertex_count, 1);
    EXPECT_EQ(g_mesh.extent, 9);
    expect_vertex(0, 9, -9, 9);
    // The store is not cleared between reads; vertex_count alone says which slots are in use.
    expect_vertex(3, 4, -4, 4);  // left over, unused
}

TEST(ReadPlg, AFailedReadKeepsTheDrawnCount) {
    ASSERT_EQ(read_text(triangle_object(1) + "1 3 0 1 2\n").code, PLG_OK);
    EXPECT_EQ(g_mesh.drawn_triangle_count, 1);
    // The first polygon line is good and the second lacks an index, so the read fails with a
    // polygon already behind it.
    ASSERT_EQ(read_text(triangle_object(2) + "1 3 0 1 2\n1 3 0 1\n").code, PLG_MISSING_INDEX);
    EXPECT_EQ(g_mesh.drawn_triangle_count, 1);
}

// The store's full capacity fits: 15000 vertices, 15000 triangles, in two
// objects; one more of either is refused before it is stored.
std::string big_object(int vertices, int quads, int triangles) {
    // The header counts polygons, while the store counts triangles, of which each quad takes two.
    // The object needs at least four vertices if it has quads and three if it has triangles.
    std::string text = "big " + std::to_string(vertices) + " " + std::to_string(quads + triangles) + "\n";
    // Vertices 0 to 3 come out as 0 0 0, 1 1 1, 2 2 2 and 3 3 3. They have to differ, or the quads
    // would collapse to one triangle each.
    for (int i = 0; i < vertices; ++i)
        text += std::to_string(i) + " " + std::to_string(i % 7) + " " + std::to_string(i % 5) + "\n";
    for (int q = 0; q < quads; ++q) text += "1 4 0 1 2 3\n";
    for (int t = 0; t < triangles; ++t) text += "1 3 0 1 2\n";
    return text;
}

TEST(ReadPlg, FullCapacityFitsAndOneMoreIsRefused) {
    // 2500 quads and 5000 triangles make 10000, and the second object's 5000 fill the store to the
    // last slot.
    ASSERT_EQ(read_text(big_object(10000, 2500, 5000) + big_object(5000, 0, 5000)).code, PLG_OK);
    EXPECT_EQ(g_mesh.vertex_count, MAX_VERTICES);
    EXPECT_EQ(g_mesh.triangle_count, MAX_TRIANGLES);
    EXPECT_EQ(g_mesh.drawn_triangle_count, MAX_TRIANGLES);

    // Each object would fit alone; it is the sum with what the first one stored, 15001, that goes
    // over, here and in the next case.
    EXPECT_EQ(read_text(big_object(10000, 0, 1) + big_object(5001, 0, 1)).code, PLG_TOO_MANY_VERTICES);
    EXPECT_EQ(read_text(big_object(4, 0, 10000) + big_object(4, 0, 5001)).code, PLG_TOO_MANY_TRIANGLES);
    // One triangle then 7500 quads need 15001 slots: the last quad's second
    // triangle has none, and nothing past the array is touched.
    std::string overfull = "big 4 7501\n0 0 0\n3 0 0\n3 3 0\n0 3 0\n1 3 0 1 2\n";
    for (int q = 0; q < 7500; ++q) overfull += "1 4 0 1 2 3\n";
    // A marker that the text itself could not produce, to show that the failed read leaves the
    // drawn count alone.
    g_mesh.drawn_triangle_count = 77;
    EXPECT_EQ(read_text(overfull).code, PLG_TOO_MANY_TRIANGLES);
    EXPECT_EQ(g_plg_report.line, 6 + 7500);
    // After the single triangle each quad starts on an odd slot, so the first half of the last one
    // takes slot 14999 and the second half would need 15000.
    expect_triangle(MAX_TRIANGLES - 1, 0, 1, 2);
    // The count is still 0 although the slots were written, as the object was never completed.
    EXPECT_EQ(g_mesh.triangle_count, 0);
    EXPECT_EQ(g_mesh.drawn_triangle_count, 77);
    EXPECT_EQ(g_mesh.extent, 3);
    // 7500 quads alone need exactly 15000 slots, so the last quad's second triangle fits.
    ASSERT_EQ(read_text(big_object(4, 7500, 0)).code, PLG_OK);
    EXPECT_EQ(g_mesh.triangle_count, MAX_TRIANGLES);
}

// A directory opens as a stream on Linux but every read of it fails; that
// must not pass for an empty file.
TEST(ReadPlg, AReadErrorIsNotTheEndOfTheFile) {
    FILE* stream = std::fopen(GLINT_SOURCE_DIR "/tests/model", "r");
    ASSERT_NE(stream, nullptr);
    // Set here as well, so that the test does not depend on which one ran before it.
    g_plg_progress_stream = nullptr;
    EXPECT_EQ(read_plg(stream), PLG_READ_ERROR);
    // The read failed, so the stream is still open and is the test's to close.
    std::fclose(stream);
}

struct IntCase {
    const char* text;
    int32_t value;
};

// The standard leaves atoi undefined for values that do not fit; plg_atoi goes to the nearest
// limit, so 2147483648 gives INT32_MAX. Reading stops at the first character that is no digit,
// which makes 0x10 a 0 and 3.9 a 3, and a sign with no digit right after it gives 0.
TEST(PlgAtoi, ReadsLikeAtoiAndSaturates) {
    const IntCase cases[] = {
        {"12", 12},
        {"  -7x", -7},
        {"+3", 3},
        {"\t\n 42", 42},
        {"4\n", 4},
        {"abc", 0},
        {"-", 0},
        {"", 0},
        {"\n", 0},
        {"0x10", 0},
        {"3.9", 3},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
        {"- 5", 0},
        {"--5", 0},
    };
    // The quotes make leading blanks, newlines and the empty text visible in a failure message.
    for (const IntCase& c : cases) EXPECT_EQ(plg_atoi(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
