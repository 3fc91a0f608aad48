// Malformed PLG and env.map files, each with the exact outcome every road
// into the program must give: the reader's result code or fault, glint as a
// child process, and the viewer's own open and start-up paths (on the
// scripted backend, and for env.map also the real viewer binary).
//
// The files are made here, in a temporary folder, from the table below.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "display/environment_map.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "platform/scripted/scripted.h"
#include "shell/main_window.h"
#include "shell/open_command.h"
#include "tests/bad_inputs/child_process.h"
#include "tests/support/core_state.h"
#include "view/view_state.h"

namespace {

// --- the messages, written out so a changed text fails here ----------------

constexpr const char* HEADER_MESSAGE = "I didn't find the format: object_name #vertices #polys.";
// These texts carry no line feed: the tests compare them bare with the reader's message and the
// box, and add the feed themselves for standard error.
constexpr const char* VERTICES_MESSAGE = "I didn't find the correct number of vertices.";
constexpr const char* VERTEX_LINE_MESSAGE = "There was a vertex line without three numbers.";
constexpr const char* POLYGONS_MESSAGE = "I didn't find the correct number of polygons.";
constexpr const char* POLYGON_LINE_MESSAGE = "I didn't find the correct polygon line format.";
constexpr const char* POINTS_MESSAGE = "This version only supports 3 and 4 point polygons.";
constexpr const char* TOO_MANY_VERTICES_MESSAGE = "The object has more vertices than 15000.";
constexpr const char* TOO_MANY_TRIANGLES_MESSAGE = "The object needs more triangles than 15000.";
constexpr const char* NEGATIVE_COUNT_MESSAGE = "An object header gives a negative number of vertices or polygons.";
constexpr const char* INDEX_MESSAGE = "A polygon names a vertex that its object does not have.";
constexpr const char* COORDINATE_MESSAGE = "A vertex coordinate is not a number or does not fit a 32-bit integer.";
constexpr const char* TOKEN_MESSAGE = "A word of an object header is longer than 99 characters.";

// --- PLG files ---------------------------------------------------------------

const std::string TRIANGLE_HEAD = "tri 3 1\n0 0 0\n10 0 0\n0 10 0\n";  // polygon line is line 5

// Points on a grid 100 wide, so no two are equal: i = 250 gives "50 2 0", and 15000 lines reach y
// = 149.
std::string vertex_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i % 100) + " " + std::to_string(i / 100) + " 0\n";
    return text;
}

// 4 distinct points and `quads` four-point polygons over them.
std::string quads(int quads) {
    std::string text = "q 4 " + std::to_string(quads) + "\n0 0 0\n10 0 0\n10 10 0\n0 10 0\n";
    for (int i = 0; i < quads; ++i) text += "1 4 0 1 2 3\n";
    return text;
}

// Bytes of no particular format, without line feeds, blanks, NUL or
// Ctrl-Z: one long word.
std::string garbage_word() {
    // A generator with a fixed seed, so the bytes are the same in every run. Unsigned arithmetic
    // wraps without undefined behaviour, and adding 0x80 keeps each byte in 0x80 to 0xFF, away
    // from the ASCII characters that would end the word.
    std::string text;
    uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        text += static_cast<char>(0x80 + (state >> 16) % 0x80);
    }
    return text;
}

// One row of the table, run by the three PlgBadInput tests. The name also becomes the file name
// and, cleaned by plg_case_name, the test name, so two rows must not share one. In a row that
// reads, line is 0 and is not compared.
struct PlgCase {
    const char* name;
    std::string content;
    int code;
    const char* message;  // nullptr for a file that reads
    int line;             // the line glint check names
};

std::vector<PlgCase> plg_cases() {
    // Limits are tried on both sides where they can be: names of 99 and 100 characters, 15000 and
    // 15001 triangles. Totals run across objects, but indices do not: in IndexOfTheNextObject the
    // file holds six vertices, yet index 5 is refused because object b has only three.
    // BinaryGarbageWithNul gives its length, 15, because a plain literal would stop at the first
    // NUL.
    return {
        {"EmptyFile", "", PLG_OK, nullptr, 0},
        {"OnlyBlankLines", "\n\n\n", PLG_OK, nullptr, 0},
        {"HeaderWithTwoWords", "tri 3\n", PLG_BAD_HEADER, HEADER_MESSAGE, 1},
        {"SecondHeaderWithOneWord", TRIANGLE_HEAD + "7 3 0 1 2\n\nrest\n", PLG_BAD_HEADER, HEADER_MESSAGE, 7},
        {"FileEndsBeforeTheVertices", "tri 3 1\n0 0 0\n10 0 0\n", PLG_MISSING_VERTICES, VERTICES_MESSAGE, 3},
        {"VertexLineWithTwoNumbers", "tri 3 1\n0 0 0\n1 2\n0 10 0\n7 3 0 1 2\n", PLG_BAD_VERTEX, VERTEX_LINE_MESSAGE,
         3},
        {"FileEndsBeforeThePolygons", "tri 3 2\n0 0 0\n10 0 0\n0 10 0\n7 3 0 1 2\n", PLG_MISSING_POLYGONS,
         POLYGONS_MESSAGE, 5},
        {"PolygonLineOfBlanksWithoutLineFeed", TRIANGLE_HEAD + " \t ", PLG_EMPTY_POLYGON_LINE, POLYGON_LINE_MESSAGE, 5},
        {"PolygonLineOfBlanks", TRIANGLE_HEAD + "   \n", PLG_ONLY_COLOUR, POLYGON_LINE_MESSAGE, 5},
        {"PolygonLineWithOnlyTheColour", TRIANGLE_HEAD + "7\n", PLG_ONLY_COLOUR, POLYGON_LINE_MESSAGE, 5},
        {"TrianglewithTwoIndices", TRIANGLE_HEAD + "7 3 0 1\n", PLG_MISSING_INDEX, POLYGON_LINE_MESSAGE, 5},
        {"QuadWithThreeIndices", TRIANGLE_HEAD + "7 4 0 1 2\n", PLG_MISSING_INDEX, POLYGON_LINE_MESSAGE, 5},
        {"TwoPointPolygonWithTwoIndices", TRIANGLE_HEAD + "7 2 0 1\n", PLG_MISSING_INDEX, POLYGON_LINE_MESSAGE, 5},
        {"FivePoints", TRIANGLE_HEAD + "7 5 0 1 2\n", PLG_TOO_MANY_POINTS, POINTS_MESSAGE, 5},
        {"LineOver999Characters", "tri 3 1\n0 0 0" + std::string(1000, ' ') + "\n10 0 0\n0 10 0\n7 3 0 1 2\n",
         PLG_BAD_VERTEX, VERTEX_LINE_MESSAGE, 2},
        {"HeaderNameOver99Characters", std::string(100, 'n') + " 3 1\n", PLG_TOKEN_TOO_LONG, TOKEN_MESSAGE, 1},
        {"HeaderCountOver99Characters", "tri " + std::string(100, '3') + " 1\n", PLG_TOKEN_TOO_LONG, TOKEN_MESSAGE, 1},
        {"HeaderNameOf99Characters", std::string(99, 'n') + " 3 1\n0 0 0\n10 0 0\n0 10 0\n7 3 0 1 2\n", PLG_OK, nullptr,
         0},
        {"HeaderOf15001Vertices", "big 15001 0\n", PLG_TOO_MANY_VERTICES, TOO_MANY_VERTICES_MESSAGE, 1},
        {"Objects of15000And1Vertices", "a 15000 0\n" + vertex_lines(15000) + "b 1 0\n0 0 0\n", PLG_TOO_MANY_VERTICES,
         TOO_MANY_VERTICES_MESSAGE, 15002},
        {"HeaderOf15001Polygons", "p 3 15001\n", PLG_TOO_MANY_TRIANGLES, TOO_MANY_TRIANGLES_MESSAGE, 1},
        {"QuadsGiving15000Triangles", quads(7500), PLG_OK, nullptr, 0},
        {"QuadsGiving15001Triangles", quads(7500) + "r 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", PLG_TOO_MANY_TRIANGLES,
         TOO_MANY_TRIANGLES_MESSAGE, 7506},
        {"QuadsGiving15002Triangles", quads(7501), PLG_TOO_MANY_TRIANGLES, TOO_MANY_TRIANGLES_MESSAGE, 7506},
        {"NegativeVertexCount", "neg -1 0\n", PLG_NEGATIVE_COUNT, NEGATIVE_COUNT_MESSAGE, 1},
        {"NegativePolygonCount", "neg 3 -5\n0 0 0\n1 0 0\n0 1 0\n", PLG_NEGATIVE_COUNT, NEGATIVE_COUNT_MESSAGE, 1},
        {"IndexMinusOne", TRIANGLE_HEAD + "7 3 -1 1 2\n", PLG_INDEX_OUT_OF_RANGE, INDEX_MESSAGE, 5},
        {"IndexV", TRIANGLE_HEAD + "7 3 0 1 3\n", PLG_INDEX_OUT_OF_RANGE, INDEX_MESSAGE, 5},
        {"FourthIndexV", TRIANGLE_HEAD + "7 4 0 1 2 3\n", PLG_INDEX_OUT_OF_RANGE, INDEX_MESSAGE, 5},
        {"IndexOfTheNextObject", TRIANGLE_HEAD + "7 3 0 1 2\nb 3 1\n0 0 1\n1 0 1\n0 1 1\n7 3 0 1 5\n",
         PLG_INDEX_OUT_OF_RANGE, INDEX_MESSAGE, 10},
        {"Coordinate1e12", "tri 3 1\n1e12 0 0\n10 0 0\n0 10 0\n7 3 0 1 2\n", PLG_BAD_COORDINATE, COORDINATE_MESSAGE, 2},
        {"CoordinateMinus1e12", "tri 3 1\n0 0 0\n10 0 -1e12\n0 10 0\n7 3 0 1 2\n", PLG_BAD_COORDINATE,
         COORDINATE_MESSAGE, 3},
        {"CoordinateNan", "tri 3 1\n0 0 0\n10 0 0\n0 nan 0\n7 3 0 1 2\n", PLG_BAD_COORDINATE, COORDINATE_MESSAGE, 4},
        {"CoordinateInf", "tri 3 1\ninf 0 0\n10 0 0\n0 10 0\n7 3 0 1 2\n", PLG_BAD_COORDINATE, COORDINATE_MESSAGE, 2},
        {"CoordinateMinusInf", "tri 3 1\n0 0 0\n10 -inf 0\n0 10 0\n7 3 0 1 2\n", PLG_BAD_COORDINATE, COORDINATE_MESSAGE,
         3},
        // The largest magnitudes that fit, and the one whose mirror does not.
        {"Coordinate2147483520", "tri 3 1\n2147483520 0 -2147483520\n10 0 0\n0 10 0\n7 3 0 1 2\n", PLG_OK, nullptr, 0},
        {"CoordinateMinus2147483648", "tri 3 1\n0 0 -2147483648\n10 0 0\n0 10 0\n7 3 0 1 2\n", PLG_BAD_COORDINATE,
         COORDINATE_MESSAGE, 2},
        // Its first 999 bytes are one header word, far over 99 characters.
        {"BinaryGarbageWord", garbage_word(), PLG_TOKEN_TOO_LONG, TOKEN_MESSAGE, 1},
        {"BinaryGarbageWithNul",
         std::string("\x7f"
                     "ELF\x02\x01\x01\x00\x00\x00 3 4\n",
                     15) +
             garbage_word(),
         PLG_BAD_HEADER, HEADER_MESSAGE, 1},
        {"CtrlZEndsTheFile", std::string("\x1a") + garbage_word(), PLG_OK, nullptr, 0},
    };
}

// The folder the cases are written to, with an env.map for the viewer.
class Workspace {
public:
    // The folder is made on the first call and shared by the tests of this process; as a local
    // static, it is destroyed at normal exit.
    static Workspace& get() {
        static Workspace workspace;
        return workspace;
    }
    const std::string& folder() const { return folder_; }
    // The same name gives the same path, so tests that share a case write its file again and do
    // not depend on which of them ran first.
    std::string file(const std::string& name, const std::string& content) {
        const std::string path = folder_ + "/" + name;
        write_whole_file(path, content);
        return path;
    }
    // Only the process that made the folder removes it: the children of the
    // death tests end through exit() and run this destructor too.
    ~Workspace() {
        if (getpid() != owner_) return;
        // The overload with an error code reports a failed removal there instead of throwing,
        // since an exception leaving a destructor would terminate the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    // The process id is taken when the folder is made. A forked child inherits this stored value
    // while its own getpid() differs, which is how the destructor tells them apart.
    Workspace() : folder_(make_temp_folder("glint_bad_inputs")), owner_(getpid()) {}
    std::string folder_;
    pid_t owner_;
};

// Little-endian bytes of a block length. The value goes through uint32_t so that shifting a
// negative length is well defined: -100 is 0xFFFFFF9C and gives 9C FF FF FF.
std::string le32(int32_t value) {
    std::string bytes(4, '\0');
    const uint32_t word = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(word >> (8 * i));
    return bytes;
}

// An env.map of one stored block holding the whole image.
std::string sound_env_map() {
    // The size is 800 + 65536 bytes. The first 800 stay zero and the rest cycle through 0 to 199.
    std::string image(66336, '\0');
    for (size_t i = 800; i < image.size(); ++i) image[i] = static_cast<char>(i % 200);
    // A negative length announces a stored block of that many bytes, and a length of zero ends the
    // file; without that last word the reader reports BLOCK_LENGTH.
    return le32(-static_cast<int32_t>(image.size())) + image + le32(0);
}

// Writes the case's file and returns its path. The raw name is used, so one path contains a blank;
// run_child passes arguments without a shell, so it needs no quoting.
std::string plg_path(const PlgCase& c) { return Workspace::get().file(std::string(c.name) + ".plg", c.content); }

// Empty on purpose: it only ties the tests below to the rows of plg_cases().
class PlgBadInput : public ::testing::TestWithParam<PlgCase> {};

// Calls the reader directly, so a wrong code shows here apart from anything the two programs add
// around it.
TEST_P(PlgBadInput, ReaderGivesItsCodeAndMessage) {
    const PlgCase& c = GetParam();
    FILE* stream = std::fopen(plg_path(c).c_str(), "rt");
    ASSERT_NE(stream, nullptr);
    // g_mesh is global and outlives a test, so the scale is set before each read instead of being
    // left to whatever ran earlier.
    g_mesh.scale = 1;
    const int code = read_plg(stream);
    EXPECT_EQ(code, c.code);
    if (code != PLG_OK) {
        std::fclose(stream);
        // The report's line is compared only after a fault; a file that reads is checked against
        // the array limits instead.
        EXPECT_EQ(g_plg_report.line, c.line);
    } else {
        EXPECT_LE(g_mesh.vertex_count, MAX_VERTICES);
        EXPECT_LE(g_mesh.triangle_count, MAX_TRIANGLES);
    }
    if (c.message != nullptr) {
        ASSERT_NE(plg_result_message(code), nullptr);
        EXPECT_STREQ(plg_result_message(code), c.message);
    }
}

TEST_P(PlgBadInput, GlintCheckNamesTheMessageAndTheLine) {
    const PlgCase& c = GetParam();
    const std::string path = plg_path(c);
    const ChildResult run = run_child({GLINT_EXE, "check", path});
    // A crash or a hang is told apart from a refusal here: a child ended by a signal or by the
    // time limit has no exit status worth comparing.
    ASSERT_TRUE(run.exited) << "signal " << run.signal << (run.timed_out ? " (time limit)" : "") << "\n" << run.err;
    // A sound file must be silent as well as successful, so even a stray warning on standard error
    // fails the case.
    if (c.message == nullptr) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return;
    }
    EXPECT_EQ(run.status, 1);
    // The whole of standard error is compared, so nothing may come before or after the line.
    // FivePoints expects "glint check: ", the path, ":5: " and POINTS_MESSAGE.
    EXPECT_EQ(run.err, "glint check: " + path + ":" + std::to_string(c.line) + ": " + c.message + "\n");
}

// File / Open on the scripted backend: a fault ends the process through the
// fatal-error box, then the line glint check gives on standard error and
// exit status 1; a sound file shows its first frame.
TEST_P(PlgBadInput, ViewerOpenShowsTheFatalMessage) {
    const PlgCase& c = GetParam();
    const std::string path = plg_path(c);
    const std::string start = std::filesystem::current_path().string();
    // Opening the main window reads env.map from the working folder, so a sound one is put there
    // first; otherwise start-up would end before the PLG file is reached.
    Workspace::get().file("env.map", sound_env_map());
    std::filesystem::current_path(Workspace::get().folder());
    // The backend, the core state and the last chosen path are all global, so they are cleared to
    // keep one case from leaking into the next.
    scripted_reset();
    reset_core_state();
    std::memset(object_path, 0, sizeof object_path);
    ASSERT_NE(register_main_class(scripted_instance()), 0);
    ASSERT_EQ(open_main_window(scripted_instance(), 1), 1);
    WindowHandle window = scripted_main_window();
    ASSERT_NE(window, nullptr);
    // The path must be queued before the command is sent, because the chooser is answered from the
    // script while the command runs.
    scripted_queue_chosen_path(path);
    // Stays empty when the command returns normally, which separates a sound open from an exit
    // with any status.
    std::optional<int> status;
    ::testing::internal::CaptureStderr();
    // The scripted backend turns the end of the process into a ScriptedExit exception, so the
    // boxes and the output can still be examined in this process.
    try {
        main_window_procedure(window, MSG_COMMAND, 101, 0);
    } catch (const ScriptedExit& exit) {
        status = exit.status;
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The capture is ended and the folder restored before the checks below: a failing ASSERT
    // returns at once and would otherwise leave later tests in the wrong folder.
    std::filesystem::current_path(start);
    if (c.message == nullptr) {
        EXPECT_FALSE(status.has_value());
        EXPECT_TRUE(scripted_message_boxes().empty());
        EXPECT_EQ(scripted_window_title(), "3D Environment map of object: (" + path + ")");
        EXPECT_GE(scripted_present_count(), 1);
        return;
    }
    ASSERT_TRUE(status.has_value()) << "the open returned";
    EXPECT_EQ(*status, 1);
    // Exactly one box: a fault reported twice, or a second fault after the first, fails here
    // before the box is indexed.
    ASSERT_EQ(scripted_message_boxes().size(), 1u);
    EXPECT_EQ(scripted_message_boxes()[0].caption, "Fatal Error!");
    EXPECT_EQ(scripted_message_boxes()[0].text, c.message);
    // Same path, line and message as glint check prints, with only the program's name in front
    // changed.
    EXPECT_EQ(err, "glintvale: " + path + ":" + std::to_string(c.line) + ": " + c.message + "\n");
}

// GoogleTest accepts only letters, digits and underscores in these names, so "Objects
// of15000And1Vertices" becomes "Objects_of15000And1Vertices". The cast matters because isalnum is
// undefined for a negative char.
std::string plg_case_name(const ::testing::TestParamInfo<PlgCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Runs each PlgBadInput test once per row, under names such as
// Table/PlgBadInput.ReaderGivesItsCodeAndMessage/EmptyFile.
INSTANTIATE_TEST_SUITE_P(Table, PlgBadInput, ::testing::ValuesIn(plg_cases()), plg_case_name);

// --- env.map files -------------------------------------------------------------

constexpr const char* BLOCK_LENGTH = "Can't read block length.\n";
// Unlike the PLG messages, these texts end with their own line feed, and refusal_lines relies on
// it to start its second line.
constexpr const char* STORED_BLOCK = "Can't read uncompressed block.\n";
constexpr const char* COMPRESSED_BLOCK = "Can't read compressed block.\n";
constexpr const char* COMPRESSED_TOO_LONG = "Compressed block longer than 16384 bytes.\n";
constexpr const char* EXPANSION_TOO_LONG = "Block expands to more than 32768 bytes.\n";
constexpr const char* IMAGE_TOO_LONG = "Blocks give more than 70000 bytes.\n";
constexpr const char* COPY_BEFORE_BLOCK = "Copy reaches before the start of its block.\n";
constexpr const char* ITEM_PAST_END = "Item runs past the end of its block.\n";
constexpr const char* CONTROL_PAST_END = "Control word runs past the end of its block.\n";
constexpr const char* NOT_AN_ENV_MAP = "Not an env.map file.\n";

// The control word of a group: '1' for a command item, '0' for a literal,
// first item first (bit 15 down).
std::string control(const std::string& bits) {
    // Item i sets bit 15 - i, so "01" is 0x4000 and "0001" is 0x1000. Items not named stay 0, and
    // a group holds at most 16.
    uint16_t word = 0;
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') word = static_cast<uint16_t>(word | (0x8000u >> i));
    // The low byte comes first in the file: 0x4000 is written as 00 40.
    return std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

// Builds the text byte by byte so that zero bytes are kept; a string made from a plain literal
// would end at the first one.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

// The sign of the length tells the two kinds of block apart: positive here, negative in stored().
// Neither adds the closing zero length, so each case decides whether the file has one.
std::string compressed(const std::string& block) { return le32(static_cast<int32_t>(block.size())) + block; }
std::string stored(const std::string& block) { return le32(-static_cast<int32_t>(block.size())) + block; }

// A compressed block that expands to `total` bytes (at least 19), all from
// long runs of at most 4114 bytes.
std::string runs_block(int total) {
    // Takes the longest run each time. For 32769 that is seven runs of 4114 (28798 bytes) and one
    // of 3971: eight items, or 26 bytes with their control word. A total below 19 would make extra
    // negative.
    std::string items;
    std::string bits;
    while (total > 0) {
        int n = total > 4114 ? 4114 : total;
        // With 4120 left, a full run would leave 6, too few for another long run; taking 4095
        // instead leaves 25.
        if (total - n > 0 && total - n < 19) n -= 19;  // leave a remainder a long run can take
        const int extra = n - 19;
        // The length less 19 is split into 12 bits: the low four in the first byte, the other
        // eight in the second. For 4114, extra is 4095 and the item is 1F FF 41.
        items += bytes({0x10 | (extra % 16), extra / 16, 0x41});
        bits += '1';
        total -= n;
    }
    std::string block;
    // Each group of up to 16 items needs its control word in front. Items are three bytes long, so
    // item number first starts at byte first * 3.
    for (size_t first = 0; first < bits.size(); first += 16) {
        const std::string group = bits.substr(first, 16);
        block += control(group) + items.substr(first * 3, group.size() * 3);
    }
    return block;
}

// A valid compressed block of `n` literals (n <= 16).
std::string literals(int n) { return control(std::string(static_cast<size_t>(n), '0')) + std::string(n, 'a'); }

// Holds no sound files: each row must be refused, and the message alone identifies the fault. The
// name serves for files, folders and the test name unchanged, so it must keep to letters, digits
// and underscores.
struct EnvCase {
    const char* name;
    std::string content;
    const char* message;
};

// Limits are passed by one byte where possible: 100 + 69901 and 32768 + 32768 + 4465 both give
// 70001, while no single block of the latter exceeds its own limit.
std::vector<EnvCase> env_cases() {
    // Put in front of a bad block, this makes the fault fall on a later block. That changes the
    // answer for lengths: 16385 as the first length is NOT_AN_ENV_MAP, but after this block it is
    // COMPRESSED_TOO_LONG.
    const std::string good_stored = stored(std::string(100, 'x'));
    // Seven bytes in the file, a control word and five literals. CompressedBlockCutShort announces
    // the same seven but supplies six.
    const std::string good_compressed = compressed(literals(5));
    // PlgFile is refused by its first four bytes: "cube" read as a little-endian length is
    // 0x65627563, far over 16384. CopyIntoThePreviousBlock shows that a copy may not use bytes of
    // an earlier block, though 100 of them exist. In the two ControlWord cases, 16 literals fill
    // the first group, so the reader must start a new one with too little left.
    return {
        {"EmptyFile", "", BLOCK_LENGTH},
        {"LengthCutAfterOneByte", std::string(1, '\x9c'), BLOCK_LENGTH},
        {"LengthCutAfterThreeBytes", le32(-100).substr(0, 3), BLOCK_LENGTH},
        {"StoredBlockCutShort", le32(-100) + std::string(99, 'x'), STORED_BLOCK},
        {"StoredBlockWithoutBytes", le32(-1), STORED_BLOCK},
        {"CompressedBlockCutShort", le32(7) + literals(5).substr(0, 6), COMPRESSED_BLOCK},
        {"CompressedBlockWithoutBytes", le32(1), COMPRESSED_BLOCK},
        {"SecondLengthCut", good_stored + le32(0).substr(0, 2), BLOCK_LENGTH},
        {"MissingTerminatorAfterStoredBlock", good_stored, BLOCK_LENGTH},
        {"MissingTerminatorAfterCompressedBlock", good_compressed, BLOCK_LENGTH},
        {"MissingTerminatorAfterFullImage", stored(std::string(66336, 'x')), BLOCK_LENGTH},
        {"CompressedBlockOver16384Bytes", good_stored + le32(16385) + std::string(16385, '\0') + le32(0),
         COMPRESSED_TOO_LONG},
        {"CompressedLengthInt32Max", good_stored + le32(INT32_MAX) + le32(0), COMPRESSED_TOO_LONG},
        {"ExpansionOver32768Bytes", compressed(runs_block(32769)) + le32(0), EXPANSION_TOO_LONG},
        {"StoredBlockOver70000Bytes", good_stored + le32(-69901) + std::string(69901, 'x') + le32(0), IMAGE_TOO_LONG},
        {"StoredLengthInt32Min", good_stored + le32(INT32_MIN) + le32(0), IMAGE_TOO_LONG},
        // A first length no env.map has: some other kind of file.
        {"PlgFile", "cube 8 12\n0 0 0\n", NOT_AN_ENV_MAP},
        {"FirstCompressedLengthOver16384", le32(16385) + std::string(16385, '\0') + le32(0), NOT_AN_ENV_MAP},
        {"FirstStoredLengthOver70000", le32(-70001) + std::string(70001, 'x') + le32(0), NOT_AN_ENV_MAP},
        {"FirstStoredLengthInt32Min", le32(INT32_MIN) + le32(0), NOT_AN_ENV_MAP},
        {"BlocksTogetherOver70000Bytes",
         compressed(runs_block(32768)) + compressed(runs_block(32768)) + compressed(runs_block(4465)) + le32(0),
         IMAGE_TOO_LONG},
        {"CopyBeforeTheFirstByte", compressed(control("1") + bytes({0x30, 0x00})) + le32(0), COPY_BEFORE_BLOCK},
        {"CopyOneBeforeItsBlock", compressed(control("0001") + "abc" + bytes({0x31, 0x00})) + le32(0),
         COPY_BEFORE_BLOCK},
        {"CopyIntoThePreviousBlock", good_stored + compressed(control("01") + "a" + bytes({0x30, 0x00})) + le32(0),
         COPY_BEFORE_BLOCK},
        {"ShortRunCutOff", compressed(control("1") + bytes({0x05})) + le32(0), ITEM_PAST_END},
        {"LongRunCutOff", compressed(control("1") + bytes({0x15, 0x02})) + le32(0), ITEM_PAST_END},
        {"LongCopyCutOff", compressed(control("01") + "a" + bytes({0x2F, 0x00})) + le32(0), ITEM_PAST_END},
        {"ControlWordWithoutItem", compressed(literals(16) + control("0")) + le32(0), ITEM_PAST_END},
        {"ControlWordCutOff", compressed(literals(16) + "\x01") + le32(0), CONTROL_PAST_END},
        {"OneByteBlock", compressed(std::string(1, '\0')) + le32(0), CONTROL_PAST_END},
    };
}

std::string env_path(const EnvCase& c) { return Workspace::get().file(std::string(c.name) + ".map", c.content); }

// The fault's line and the one naming the file read, with its folder.
std::string refusal_lines(const EnvCase& c, const std::string& name, const std::string& folder) {
    // The message is made a std::string so that the texts are compared, not the pointers. For
    // EmptyFile the result is BLOCK_LENGTH followed by "EmptyFile.map in ", the folder and ": a
    // damaged env.map.".
    const bool other_kind = std::string(c.message) == NOT_AN_ENV_MAP;
    return std::string(c.message) + name + " in " + folder + ": " +
           (other_kind ? "some other kind of file" : "a damaged env.map") + ".\n";
}

// Ties the four tests below to the rows of env_cases().
class EnvBadInput : public ::testing::TestWithParam<EnvCase> {};

// Opened in binary mode, since these bytes are not text. The stream is closed before the checks,
// so a failing ASSERT does not leave it open.
TEST_P(EnvBadInput, ReaderGivesTheFault) {
    const EnvCase& c = GetParam();
    FILE* stream = std::fopen(env_path(c).c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    const int fault = read_environment_map_stream(stream);
    std::fclose(stream);
    ASSERT_NE(fault, ENV_OK);
    EXPECT_STREQ(environment_map_fault_message(fault), c.message);
}

TEST_P(EnvBadInput, GlintEnvmapUnpackEndsWithTheLine) {
    const EnvCase& c = GetParam();
    // The output is named after the case, so a picture found at the end can only come from this
    // case's input.
    const std::string out = Workspace::get().folder() + "/" + c.name + ".png";
    const ChildResult run = run_child({GLINT_EXE, "envmap", "unpack", env_path(c), "-o", out});
    ASSERT_TRUE(run.exited) << "signal " << run.signal << "\n" << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, refusal_lines(c, std::string(c.name) + ".map", Workspace::get().folder()));
    // A refused map must leave no picture behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The viewer's start-up on the scripted backend, in a child: reading
// env.map ends the process itself, with status 1.
TEST_P(EnvBadInput, ViewerStartUpEndsWithTheLine) {
    const EnvCase& c = GetParam();
    // Each case gets a folder of its own because start-up looks for the fixed name env.map.
    const std::string folder = Workspace::get().folder() + "/" + c.name;
    std::filesystem::create_directories(folder);
    write_whole_file(folder + "/env.map", c.content);
    // The block runs in a child process, so the change of folder and the exit do not touch this
    // one. Statuses 99 and 98 mark a failed chdir and an accepted map, so neither can pass for the
    // expected 1. Eq demands that standard error holds the two lines and nothing else.
    EXPECT_EXIT(
        {
            if (chdir(folder.c_str()) != 0) std::_Exit(99);
            scripted_reset();
            register_main_class(scripted_instance());
            open_main_window(scripted_instance(), 1);
            std::_Exit(98);  // the window opened: the map was accepted
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(refusal_lines(c, "env.map", folder)));
}

// The real viewer, started in a folder whose env.map is the case's file,
// on Qt's offscreen platform (no display needed): status 1 and the line as
// the last thing on standard error, before any window appears.
TEST_P(EnvBadInput, RealViewerStartUpEndsWithTheLine) {
    // An empty path means the build has no viewer; the case is then reported as skipped, not as
    // passed.
    const std::string viewer = GLINTVALE_EXE;
    if (viewer.empty()) GTEST_SKIP() << "the viewer is not built";
    const EnvCase& c = GetParam();
    // The prefix keeps this folder apart from the one the scripted start-up test uses for the same
    // case.
    const std::string folder = Workspace::get().folder() + "/real_" + c.name;
    std::filesystem::create_directories(folder);
    write_whole_file(folder + "/env.map", c.content);
    ChildOptions options;
    options.working_folder = folder;
    // Leak checking at an exit from the middle of window creation would only
    // report what Qt still holds then.
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    const ChildResult run = run_child({viewer}, options);
    ASSERT_TRUE(run.exited) << "signal " << run.signal << (run.timed_out ? " (time limit)" : "") << "\n" << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string lines = refusal_lines(c, "env.map", folder);
    // Only the end is compared, because Qt may write lines of its own to standard error first.
    EXPECT_TRUE(run.err.size() >= lines.size() && run.err.ends_with(lines)) << run.err;
}

// The names are used as they are, so a new row with a blank or a dash in its name would be
// rejected by GoogleTest.
std::string env_case_name(const ::testing::TestParamInfo<EnvCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, EnvBadInput, ::testing::ValuesIn(env_cases()), env_case_name);

// The sound map the viewer tests start from reads, so the faults above are
// the cases' own.
TEST(EnvSoundInput, TheWorkspaceMapReads) {
    const std::string map = sound_env_map();
    // fmemopen takes a writable buffer, hence the copy, which must live until the stream is
    // closed. The size is passed because the map is full of zero bytes.
    std::string copy = map;
    FILE* stream = fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_environment_map_stream(stream), ENV_OK);
    std::fclose(stream);
}

}  // namespace
