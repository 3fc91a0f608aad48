// File / Open: the chooser, the title, the initial view, the first frame and
// the fatal ends.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "display/display_surface.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "resources/resources.h"
#include "shell/open_command.h"
#include "tests/shell/shell_fixture.h"

namespace {

// All three unopenable cases share this box text, so only the line on standard error tells them
// apart. The comparison is exact, down to the "?." at the end.
constexpr const char* OPEN_FAILED = "I can't open the file - Share locking maybe?.";

std::string title_for(const std::string& path) { return "3D Environment map of object: (" + path + ")"; }

using OpenTest = ShellTest;

// With nothing loaded, a cancel still counts as a handled command (result 0), yet it leaves the
// start-up title and draws no frame.
TEST_F(OpenTest, CancelBeforeAnyOpenChangesNothing) {
    const ViewState before = g_view;
    scripted_queue_chooser_cancel();
    EXPECT_EQ(command(CMD_OPEN), 0);
    expect_same_view(before, g_view);
    EXPECT_EQ(scripted_window_title(), "Glintvale");
    EXPECT_EQ(scripted_present_count(), 0);
    EXPECT_TRUE(scripted_message_boxes().empty());
}

TEST_F(OpenTest, CancelAfterAnObjectKeepsTheObjectTheViewAndTheTitle) {
    const std::string path = fixture_path("cube250.plg");
    open_object(path);
    // The two keys move the view away from what the open set. A cancel that set the initial view
    // again would otherwise go unnoticed.
    key(KEY_RIGHT);
    key(KEY_W);
    const ViewState before = g_view;
    const int frames = scripted_present_count();
    const int32_t triangles = g_mesh.drawn_triangle_count;
    scripted_queue_chooser_cancel();
    command(CMD_OPEN);
    expect_same_view(before, g_view);
    EXPECT_EQ(scripted_window_title(), title_for(path));
    EXPECT_EQ(scripted_present_count(), frames);
    EXPECT_EQ(g_mesh.drawn_triangle_count, triangles);
    EXPECT_EQ(std::string(object_path), path);
}

// The path buffer starts empty because the set-up zeroes it, so the first chooser gets "". The
// second call records the file chosen before it, not the one it is about to return.
TEST_F(OpenTest, TheChooserOffersPlgObjectsAndStartsFromThePreviousChoice) {
    const std::string first = fixture_path("cube250.plg");
    open_object(first);
    open_object(fixture_path("extent99.plg"));
    const auto& calls = scripted_chooser_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].filter_name, "PLG Objects");
    EXPECT_EQ(calls[0].pattern, "*.plg");
    EXPECT_EQ(calls[0].owner, ScriptedOwner::main_window);
    EXPECT_EQ(calls[0].initial_path, "");
    EXPECT_EQ(calls[1].initial_path, first);
}

TEST_F(OpenTest, TheChooserStartsInObjectsWhenTheWorkingFolderHasOne) {
    scripted_queue_chooser_cancel();
    command(CMD_OPEN);
    // The folder appears between two commands of the same run, so the test also requires that the
    // program looks for it at each chooser and not once at start-up.
    std::filesystem::create_directory("objects");
    scripted_queue_chooser_cancel();
    command(CMD_OPEN);
    // Removed before the assertions: the work folder is shared by the whole suite, and a failed
    // ASSERT would otherwise leave "objects" behind for later tests.
    std::filesystem::remove("objects");
    const auto& calls = scripted_chooser_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(std::filesystem::path(calls[0].initial_folder), std::filesystem::path("."));
    // Comparing only the last component accepts a relative as well as an absolute path to the
    // folder.
    EXPECT_EQ(std::filesystem::path(calls[1].initial_folder).filename(), "objects");
}

// The distances expected for one file. The cube's extent of 250 gives 375, one and a half times as
// much. The object without vertices gives distance 0 but still a zoom step of 1.
struct ViewCase {
    const char* file;
    int32_t distance;
    int32_t step_zoom;
};

class InitialViewTest : public ShellTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(InitialViewTest, TheViewComesFromTheExtentAndTheFirstFrameIsDrawnAtOnce) {
    const ViewCase c = GetParam();
    // Yaw, pitch and the step start at 0 in a fresh view. Other values are put in first so that
    // the expected yaw of 0 proves a reset and not an untouched field.
    g_view.yaw = 77;
    g_view.pitch = -5;
    g_view.step_left_right = 40;
    const std::string path = fixture_path(c.file);
    open_object(path);
    EXPECT_EQ(g_view.object_loaded, 1);
    EXPECT_EQ(g_view.yaw, 0);
    EXPECT_EQ(g_view.pitch, 60);
    EXPECT_EQ(g_view.distance, c.distance);
    EXPECT_EQ(g_view.step_zoom, c.step_zoom);
    EXPECT_EQ(g_view.step_left_right, 2);
    EXPECT_EQ(g_view.step_up_down, 2);
    EXPECT_EQ(scripted_window_title(), title_for(path));
    // No paint message was sent, so this one frame was drawn by the open command itself.
    EXPECT_EQ(scripted_present_count(), 1);
    EXPECT_TRUE(scripted_message_boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Extents, InitialViewTest,
                         ::testing::Values(ViewCase{"cube250.plg", 375, 3}, ViewCase{"extent99.plg", 148, 1},
                                           ViewCase{"empty.plg", 0, 1}));

TEST_F(OpenTest, AnObjectWithoutVerticesShowsAnEmptyFrame) {
    open_object(fixture_path("empty.plg"));
    ASSERT_EQ(scripted_present_count(), 1);
    // ASSERT ends the test at the first wrong pixel; EXPECT would report each pixel of a bad
    // frame.
    for (const uint8_t index : scripted_last_frame_indices()) ASSERT_EQ(index, 0);
}

// Wireframe and dragging are switched on while no object is loaded. The open then resets the
// angles, distance and steps but must leave these fields alone, so a drag under way keeps its
// anchor.
TEST_F(OpenTest, AnOpenKeepsTheWireframeFlagAndTheDragFields) {
    key(KEY_W);
    press(30, 40);
    open_object(fixture_path("cube250.plg"));
    EXPECT_EQ(g_view.wireframe, 1);
    EXPECT_EQ(g_view.dragging, 1);
    EXPECT_EQ(g_view.anchor_x, 30);
    EXPECT_EQ(g_view.anchor_y, 40);
}

TEST_F(OpenTest, TheTitleHoldsTheWholePathHoweverLong) {
    std::filesystem::path folder = std::filesystem::current_path();
    // Four names of 60 characters with their separators add 244 characters, and the file name
    // another 26, so the path passes 250 however short the work folder's own path is. Splitting it
    // keeps each component within the usual limit of 255 bytes.
    for (int i = 0; i < 4; ++i) folder /= std::string(60, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "object with spaces (1).plg";
    std::filesystem::copy_file(fixture_path("extent99.plg"), path);
    ASSERT_GT(path.string().size(), 250u);
    open_object(path.string());
    EXPECT_EQ(scripted_window_title(), title_for(path.string()));
    EXPECT_EQ(g_view.distance, 148);
}

TEST_F(OpenTest, TheFrameReachesTheWindowThroughThePaletteAndTheBufferIsClearedAfter) {
    open_object(fixture_path("cube250.plg"));
    const std::vector<uint8_t>& frame = scripted_last_frame_indices();
    const DrawingTarget& target = scripted_target();
    // Packed as alpha, red, green, blue from the top byte down: 200, 100, 50 gives 0xFFC86432.
    const uint32_t test_colour = 0xFF000000u | (uint32_t{TEST_RED} << 16) | (uint32_t{TEST_GREEN} << 8) | TEST_BLUE;
    int coloured = 0;
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
        for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
            const uint8_t index = frame[y * FRAME_WIDTH + x];
            // The frame is packed at FRAME_WIDTH per row, while the target's rows are stride
            // pixels apart; using one step for both would misread the target wherever the two
            // differ.
            ASSERT_EQ(target.pixels[y * target.stride + x], g_palette_rgb32[index]) << x << "," << y;
            // The texture holds number 5 throughout and reaches the frame as index 15, so palette
            // slot 15 must show the colour that the env.map stores under 5.
            if (index == TEST_TEXEL + 10) {
                ASSERT_EQ(target.pixels[y * target.stride + x], test_colour);
                ++coloured;
            }
        }
    }
    // Without this, a frame with no textured pixel would pass, as the colour check inside the loop
    // would never run.
    EXPECT_GT(coloured, 0);
    // The drawn frame has to come from the backend's record, since the program's own buffer is
    // back to zero by the time the command returns.
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(g_frame_buffer.pixels[i], 0) << "pixel " << i;
}

TEST_F(OpenTest, APaintAfterTheOpenDrawsTheSameFrameAgain) {
    open_object(fixture_path("cube250.plg"));
    // Taken as a copy, because the paint below records a new frame; a reference into the record
    // could end up comparing that frame with itself.
    const std::vector<uint8_t> first = scripted_last_frame_indices();
    send(MSG_PAINT);
    EXPECT_EQ(scripted_present_count(), 2);
    EXPECT_EQ(scripted_last_frame_indices(), first);
}

// An ASSERT here leaves only this helper, not the calling test. It guards the index below when no
// box was shown, and also fails when there was more than one.
void expect_fatal_box(const std::string& text) {
    ASSERT_EQ(scripted_message_boxes().size(), 1u);
    const ScriptedMessageBox& box = scripted_message_boxes()[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, "Fatal Error!");
    EXPECT_EQ(box.kind, MESSAGE_BOX_OK);
    EXPECT_EQ(box.owner, ScriptedOwner::main_window);
}

// What a failed open leaves on standard error, and its status.
struct FailedOpen {
    // Empty when the open returned instead of ending the program, so callers check has_value()
    // before they read it.
    std::optional<int> status;
    std::string err;
};

// GoogleTest allows one capture of standard error at a time, so each one started here must be
// ended here. That works for an open that ends the program because exit_status_of turns the
// ScriptedExit into a plain return value.
FailedOpen fail_to_open(const std::function<std::optional<int>()>& open) {
    ::testing::internal::CaptureStderr();
    const std::optional<int> status = open();
    return {status, ::testing::internal::GetCapturedStderr()};
}

struct UnopenableCase {
    // Selects the branch in make_file and also becomes the test's name suffix, so it may hold only
    // characters that GoogleTest accepts there.
    const char* name;
    const char* reason;  // as the line gives it
};

class UnopenableFileTest : public ShellTest, public ::testing::WithParamInterface<UnopenableCase> {
protected:
    // Any name other than "missing" or "folder" produces the FIFO. An old pipe is removed first
    // because mkfifo fails on an existing path.
    std::string make_file(const std::string& name) {
        if (name == "missing") return work_folder_ + "/no such file.plg";
        if (name == "folder") return work_folder_;
        const std::string fifo = work_folder_ + "/pipe.plg";
        std::filesystem::remove(fifo);
        EXPECT_EQ(mkfifo(fifo.c_str(), 0666), 0);
        return fifo;
    }
};

// The box and its text stay; the line and the status tell a script or a
// file manager that the file was not shown. A FIFO would otherwise wait for
// a writer for ever, with the window frozen.
TEST_P(UnopenableFileTest, EndsWithTheBoxALineNamingTheFileAndWhyAndStatusOne) {
    const std::string path = make_file(GetParam().name);
    alarm(30);  // a hang ends the test process instead of the whole run
    const FailedOpen failed = fail_to_open([&] { return open_expecting_exit(path); });
    // Cancels the pending alarm; left running, it would kill the process during some later test.
    alarm(0);
    ASSERT_TRUE(failed.status.has_value());
    EXPECT_EQ(*failed.status, 1);
    expect_fatal_box(OPEN_FAILED);
    EXPECT_EQ(failed.err, "glintvale: cannot open " + path + ": " + GetParam().reason + "\n");
    EXPECT_EQ(g_view.object_loaded, 1);  // set as soon as the chooser returned a path
    // The title still has its start-up text, so it may change only after the file has been opened,
    // unlike the loaded flag above.
    EXPECT_EQ(scripted_window_title(), "Glintvale");
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableFileTest,
                         ::testing::Values(UnopenableCase{"missing", "No such file or directory"},
                                           UnopenableCase{"folder", "Is a directory"},
                                           UnopenableCase{"fifo", "not a regular file"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenTest, PaintsAreStillServedWhileTheFatalBoxIsUp) {
    // The flag is set before the file is opened, so the nested loop of the
    // box draws whatever the store holds.
    scripted_set_paint_in_message_boxes(true);
    const FailedOpen failed = fail_to_open([&] { return open_expecting_exit(work_folder_ + "/no such file.plg"); });
    ASSERT_TRUE(failed.status.has_value());
    // The failed open draws nothing of its own; the single frame is the paint served inside the
    // box.
    EXPECT_EQ(scripted_present_count(), 1);
}

struct FaultCase {
    const char* file;
    // Looks up the text when message is null. Where a message is given, the code serves only the
    // failure output here, and EachFixtureGivesItsCode does the real check of it.
    int code;
    const char* message;  // nullptr: the reader's own message for a limit code
};

class ReaderFaultTest : public ShellTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReaderFaultTest, EachFaultEndsTheProgramWithItsMessageItsLineAndStatusOne) {
    const FaultCase c = GetParam();
    const char* expected = c.message != nullptr ? c.message : plg_result_message(c.code);
    // A code without a text would make the box comparison meaningless, so null and the empty
    // string are both ruled out before the open runs.
    ASSERT_NE(expected, nullptr) << "no message for code " << c.code;
    EXPECT_STRNE(expected, "");
    const std::string path = fixture_path(c.file);
    const FailedOpen failed = fail_to_open([&] { return open_expecting_exit(path); });
    ASSERT_TRUE(failed.status.has_value()) << c.file << " did not end the program";
    EXPECT_EQ(*failed.status, 1);
    expect_fatal_box(expected);
    // The file, the line the reader stopped at, and the box's text.
    EXPECT_EQ(failed.err, "glintvale: " + path + ":" + std::to_string(g_plg_report.line) + ": " + expected + "\n");
    // The line above takes its number from the reader's own report, so a report never filled in
    // would agree with itself; a line of 0 is therefore refused here.
    EXPECT_GT(g_plg_report.line, 0);
    EXPECT_EQ(scripted_window_title(), "Glintvale");
}

// Codes -7, -8 and -9 share this text, so the box cannot show which of them occurred.
constexpr const char* POLYGON_FORMAT = "I didn't find the correct polygon line format.";

INSTANTIATE_TEST_SUITE_P(
    EveryCode, ReaderFaultTest,
    ::testing::Values(FaultCase{"bad_header.plg", -1, "I didn't find the format: object_name #vertices #polys."},
                      FaultCase{"missing_vertices.plg", -4, "I didn't find the correct number of vertices."},
                      FaultCase{"bad_vertex.plg", -5, "There was a vertex line without three numbers."},
                      FaultCase{"missing_polygons.plg", -6, "I didn't find the correct number of polygons."},
                      FaultCase{"empty_polygon_line.plg", -7, POLYGON_FORMAT},
                      FaultCase{"only_colour.plg", -8, POLYGON_FORMAT},
                      FaultCase{"missing_index.plg", -9, POLYGON_FORMAT},
                      FaultCase{"too_many_points.plg", -10, "This version only supports 3 and 4 point polygons."},
                      FaultCase{"too_many_vertices.plg", PLG_TOO_MANY_VERTICES, nullptr},
                      FaultCase{"too_many_triangles.plg", PLG_TOO_MANY_TRIANGLES, nullptr},
                      FaultCase{"negative_count.plg", PLG_NEGATIVE_COUNT, nullptr},
                      FaultCase{"index_out_of_range.plg", PLG_INDEX_OUT_OF_RANGE, nullptr},
                      FaultCase{"bad_coordinate.plg", PLG_BAD_COORDINATE, nullptr},
                      FaultCase{"token_too_long.plg", PLG_TOKEN_TOO_LONG, nullptr}));

TEST(ReaderFaultFixtures, EachFixtureGivesItsCode) {
    // Guards the table above: a fixture that failed for another reason would
    // test the wrong message.
    const std::pair<const char*, int> fixtures[] = {
        {"bad_header.plg", -1},
        {"missing_vertices.plg", -4},
        {"bad_vertex.plg", -5},
        {"missing_polygons.plg", -6},
        {"empty_polygon_line.plg", -7},
        {"only_colour.plg", -8},
        {"missing_index.plg", -9},
        {"too_many_points.plg", -10},
        {"too_many_vertices.plg", PLG_TOO_MANY_VERTICES},
        {"too_many_triangles.plg", PLG_TOO_MANY_TRIANGLES},
        {"negative_count.plg", PLG_NEGATIVE_COUNT},
        {"index_out_of_range.plg", PLG_INDEX_OUT_OF_RANGE},
        {"bad_coordinate.plg", PLG_BAD_COORDINATE},
        {"token_too_long.plg", PLG_TOKEN_TOO_LONG},
    };
    for (const auto& [file, code] : fixtures) {
        FILE* stream = std::fopen(fixture_path(file).c_str(), "r");
        ASSERT_NE(stream, nullptr) << file;
        // This is a plain TEST without the fixture's reset of the core state, so the scale is set
        // here and does not depend on which test ran before.
        g_mesh.scale = 1;
        const int result = read_plg(stream);
        EXPECT_EQ(result, code) << file;
        // The stream is closed here only after a fault; for a result of 0 the test leaves it to
        // read_plg.
        if (result != 0) std::fclose(stream);
    }
}

TEST_F(OpenTest, AFaultAfterAnObjectStillEndsTheProgram) {
    open_object(fixture_path("cube250.plg"));
    const std::string path = fixture_path("bad_vertex.plg");
    const FailedOpen failed = fail_to_open([&] { return open_expecting_exit(path); });
    ASSERT_TRUE(failed.status.has_value());
    EXPECT_EQ(*failed.status, 1);
    expect_fatal_box("There was a vertex line without three numbers.");
    // The line number is written out as 3 and not taken from g_plg_report, which pins the count
    // itself: a reader that counted from zero would fail here.
    EXPECT_EQ(failed.err, "glintvale: " + path + ":3: There was a vertex line without three numbers.\n");
}

}  // namespace
