// File / Open Model... and File / Open Environment... on the scripted
// backend: what the helper is asked, what a made file opens as, and that a
// refusal, a cancel or a damaged file leaves what was shown.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/display_surface.h"
#include "display/environment_map.h"
#include "model/mesh.h"
#include "resources/resources.h"
#include "shell/converted_opens.h"
#include "shell/open_command.h"
#include "tests/shell/shell_fixture.h"

namespace {

std::string title_for(const std::string& path) { return "3D Environment map of object: (" + path + ")"; }

// A copy of a fixture where a helper would have written it, for the shell
// to open and discard.
std::string made_copy_of(const std::string& fixture, const std::string& name) {
    // The shell deletes the file a conversion hands back, so the tests give it a copy and the
    // fixture survives. Overwriting lets the same name be used again even if an earlier copy is
    // still there, where a plain copy would throw.
    const std::string made = std::filesystem::current_path().string() + "/" + name;
    std::filesystem::copy_file(fixture, made, std::filesystem::copy_options::overwrite_existing);
    return made;
}

// Takes a copy rather than a pointer, since the globals it is used on are overwritten in place by
// the next open.
std::vector<uint8_t> bytes_of(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// What the environment and the shown object are, to see that nothing of it
// changed.
struct Shown {
    // Raw bytes of the three globals, so a change in a field that no test names still shows up.
    std::vector<uint8_t> map, palette, mesh;
    std::string title;
    // Presented frames so far. Redrawing an identical picture raises it too, so an equal count
    // means that nothing was drawn.
    int frames;
};

Shown shown_now() {
    // The values go into Shown by position, so their order here has to follow its declaration:
    // map, palette, mesh, title, frames.
    return {bytes_of(&g_environment_map, sizeof g_environment_map), bytes_of(g_palette_rgb32, sizeof g_palette_rgb32),
            bytes_of(&g_mesh, sizeof g_mesh), scripted_window_title(), scripted_present_count()};
}

void expect_unchanged(const Shown& before) {
    const Shown after = shown_now();
    // Compared with == inside EXPECT_TRUE so that a failure prints the short message instead of a
    // dump of bytes.
    EXPECT_TRUE(before.map == after.map) << "the environment changed";
    EXPECT_TRUE(before.palette == after.palette) << "the palette changed";
    EXPECT_TRUE(before.mesh == after.mesh) << "the object changed";
    EXPECT_EQ(before.title, after.title);
    EXPECT_EQ(before.frames, after.frames);
}

using ModelOpenTest = ShellTest;

// Opens the same cube twice, first directly and then as the file the scripted helper claims to
// have made from a model. The geometry is identical, so the two frames must match, and what may
// differ is the path in the title.
TEST_F(ModelOpenTest, AConvertedModelOpensAsItsPlgWithTheModelsNameInTheTitle) {
    open_object(fixture_path("cube250.plg"));
    const std::vector<uint8_t> direct_frame = scripted_last_frame_indices();
    // A key press between the two opens, so that the view and frame checks below need a fresh view
    // and cannot pass on one left over from the first open.
    key(KEY_RIGHT);
    const std::string made = made_copy_of(fixture_path("cube250.plg"), "made.plg");
    // Both answers are queued before the command, because the chooser and the helper are asked
    // while the command runs. The model need not exist on disk: its path is only passed on, and
    // the conversion is scripted.
    scripted_queue_chosen_path("/models/cube.obj");
    scripted_queue_conversion(CONVERSION_MADE, made);
    command(CMD_OPEN_MODEL);

    const auto& chooser = scripted_chooser_calls().back();
    EXPECT_EQ(chooser.filter_name, "Models");
    // Semicolons around both strings make this a match of whole entries, wherever they stand in
    // the list: ";*.off;" is found even when *.off comes last. Further patterns and another order
    // are allowed.
    for (const char* pattern : {"*.obj", "*.stl", "*.ply", "*.gltf", "*.glb", "*.3ds", "*.off"})
        EXPECT_NE((";" + chooser.pattern + ";").find(std::string(";") + pattern + ";"), std::string::npos) << pattern;
    // An ASSERT, because the lines below index the first call and must not run on an empty list.
    ASSERT_EQ(scripted_conversion_calls().size(), 1u);
    EXPECT_EQ(scripted_conversion_calls()[0].kind, CONVERT_MODEL);
    EXPECT_EQ(scripted_conversion_calls()[0].input, "/models/cube.obj");
    EXPECT_EQ(scripted_conversion_calls()[0].owner, ScriptedOwner::main_window);

    // The first view of the PLG, its first frame, the model's name.
    EXPECT_EQ(g_view.yaw, 0);
    EXPECT_EQ(g_view.distance, 375);
    EXPECT_EQ(scripted_last_frame_indices(), direct_frame);
    EXPECT_EQ(scripted_window_title(), title_for("/models/cube.obj"));
    EXPECT_TRUE(scripted_message_boxes().empty());
    // The made file is gone, and File / Open still starts from its own path.
    EXPECT_EQ(scripted_discarded_files(), std::vector<std::string>{made});
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_EQ(std::string(object_path), fixture_path("cube250.plg"));
    // The chosen model is remembered apart from object_path, and the next Open Model chooser
    // starts from it.
    EXPECT_EQ(std::string(model_path), "/models/cube.obj");
}

// One way the helper can answer without making a file. The name becomes the suffix of the test's
// name, and box says whether the message has to be shown to the user.
struct HelperAnswer {
    const char* name;
    ConversionResult result;
    const char* message;
    bool box;
};

// ShellTest already brings in the gtest Test base, so the parameter comes from WithParamInterface;
// TestWithParam would add a second one.
class ModelOpenAnswers : public ShellTest, public ::testing::WithParamInterface<HelperAnswer> {};

// Runs once for each HelperAnswer. Whatever the answer, the object, environment, title, view and
// frame count must stay as they were; the message box is the one thing that differs.
TEST_P(ModelOpenAnswers, LeaveTheObjectThatWasOpen) {
    const HelperAnswer answer = GetParam();
    open_object(fixture_path("cube250.plg"));
    key(KEY_LEFT);
    const ViewState view = g_view;
    const Shown before = shown_now();
    scripted_queue_chosen_path("bad.obj");
    scripted_queue_conversion(answer.result, answer.message);
    command(CMD_OPEN_MODEL);
    expect_unchanged(before);
    expect_same_view(view, g_view);
    // No file was made, so there must be nothing to discard.
    EXPECT_TRUE(scripted_discarded_files().empty());
    ASSERT_EQ(scripted_message_boxes().size(), answer.box ? 1u : 0u);
    if (answer.box) {
        const ScriptedMessageBox& box = scripted_message_boxes()[0];
        EXPECT_EQ(box.text, answer.message);
        EXPECT_EQ(box.caption, "Open Model");
        EXPECT_EQ(box.kind, MESSAGE_BOX_STOP);
        EXPECT_EQ(box.owner, ScriptedOwner::main_window);
    }
}

// gtest accepts only letters, digits and underscores in these names and needs them to be unique,
// so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(
    Answers, ModelOpenAnswers,
    ::testing::Values(HelperAnswer{"refused", CONVERSION_REFUSED,
                                   "glint convert: bad.obj: the importer crashed reading it (Segmentation fault)",
                                   true},
                      HelperAnswer{"unavailable", CONVERSION_UNAVAILABLE, "This edition opens PLG objects only.", true},
                      HelperAnswer{"cancelled", CONVERSION_CANCELLED, "", false}),
    [](const ::testing::TestParamInfo<HelperAnswer>& info) { return std::string(info.param.name); });

// Runs the command three times: the chooser is cancelled, then a model is chosen but its
// conversion cancelled, then the chooser is cancelled again. The third chooser must start at
// first.obj, so a path is kept once chosen, even if its conversion never finishes.
TEST_F(ModelOpenTest, ACancelledChooserAsksNothingAndTheNextStartsFromTheLastModel) {
    scripted_queue_chooser_cancel();
    command(CMD_OPEN_MODEL);
    EXPECT_TRUE(scripted_conversion_calls().empty());
    scripted_queue_chosen_path("first.obj");
    scripted_queue_conversion(CONVERSION_CANCELLED, "");
    command(CMD_OPEN_MODEL);
    scripted_queue_chooser_cancel();
    command(CMD_OPEN_MODEL);
    ASSERT_EQ(scripted_chooser_calls().size(), 3u);
    EXPECT_EQ(scripted_chooser_calls()[2].initial_path, "first.obj");
    EXPECT_EQ(scripted_present_count(), 0);
}

// A second env.map whose one texel colour differs from the start-up one's.
constexpr uint8_t OTHER_RED = 10, OTHER_GREEN = 220, OTHER_BLUE = 130;

// Writes the ordinary test map and then patches one colour in place, so the file keeps its length
// and the rest of its contents.
std::string write_other_env_map(const std::string& path) {
    write_test_env_map(path);
    // Opening for both input and output keeps the existing bytes; output alone would empty the
    // file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Skips the 36 bytes ahead of the colours and then three bytes for each colour before
    // TEST_TEXEL.
    file.seekp(4 + 32 + 3 * TEST_TEXEL);
    const char colour[3] = {static_cast<char>(OTHER_RED), static_cast<char>(OTHER_GREEN),
                            static_cast<char>(OTHER_BLUE)};
    file.write(colour, 3);
    return path;
}

// Packs a colour as g_palette_rgb32 holds it, with the top byte set to 0xFF, then red, green and
// blue. The other map's 10, 220, 130 gives 0xFF0ADC82.
uint32_t rgb_word(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}

using EnvironmentOpenTest = ShellTest;

TEST_F(EnvironmentOpenTest, AnEnvMapReplacesTheEnvironmentAndTheNextFrameShowsIt) {
    open_object(fixture_path("cube250.plg"));
    key(KEY_W);
    const ViewState view = g_view;
    const int frames = scripted_present_count();
    const std::string other = write_other_env_map("other.map");
    scripted_queue_chosen_path(other);
    command(CMD_OPEN_ENVIRONMENT);
    // A map is read directly, so the helper must not be asked.
    EXPECT_TRUE(scripted_conversion_calls().empty());
    EXPECT_TRUE(scripted_message_boxes().empty());
    const auto& chooser = scripted_chooser_calls().back();
    EXPECT_EQ(chooser.filter_name, "Environments");
    EXPECT_EQ(chooser.pattern, "*.map;*.png;*.jpg;*.jpeg");
    expect_same_view(view, g_view);
    EXPECT_EQ(scripted_present_count(), frames + 1);
    const uint32_t other_colour = rgb_word(OTHER_RED, OTHER_GREEN, OTHER_BLUE);
    // The colour stored at TEST_TEXEL in the file appears ten entries further on in the palette.
    EXPECT_EQ(g_palette_rgb32[TEST_TEXEL + 10], other_colour);
    // What start-up makes of the same map.
    const std::vector<uint8_t> replaced = bytes_of(&g_environment_map, sizeof g_environment_map);
    // Loads into the same global, so the bytes to compare had to be copied out first.
    start_display_from(other.c_str());
    EXPECT_TRUE(replaced == bytes_of(&g_environment_map, sizeof g_environment_map));
}

TEST_F(EnvironmentOpenTest, ADamagedOrMissingEnvMapIsNamedInABoxAndChangesNothing) {
    open_object(fixture_path("cube250.plg"));
    {
        // The inner block closes the stream, so the bytes are on disk before the shell reads them.
        std::ofstream cut("cut.map", std::ios::binary);
        const char length[4] = {'\x10', '\x00', '\x00', '\x00'};  // a compressed block of 16 bytes, then nothing
        cut.write(length, 4);
    }
    std::filesystem::create_directory("folder.map");
    struct Case {
        const char* path;
        const char* box;
    };
    const Case cases[] = {
        {"cut.map", "cut.map: Can't read compressed block."},
        {"missing.map", "missing.map: No such file or directory."},
        {"folder.map", "folder.map: Is a directory."},
    };
    for (const Case& c : cases) {
        // Taken afresh for each case, as is the count of boxes, which pile up over the loop.
        const Shown before = shown_now();
        const size_t boxes = scripted_message_boxes().size();
        scripted_queue_chosen_path(c.path);
        command(CMD_OPEN_ENVIRONMENT);
        expect_unchanged(before);
        ASSERT_EQ(scripted_message_boxes().size(), boxes + 1) << c.path;
        EXPECT_EQ(scripted_message_boxes().back().text, c.box);
        EXPECT_EQ(scripted_message_boxes().back().caption, "Open Environment");
    }
    std::filesystem::remove("cut.map");
    std::filesystem::remove("folder.map");
}

// A picture, by its name or by its first bytes, is packed first; the map
// made replaces the environment and is discarded.
TEST_F(EnvironmentOpenTest, APictureIsPackedByTheHelperAndItsMapUsed) {
    open_object(fixture_path("cube250.plg"));
    {
        // Just the eight-byte PNG signature under a name that does not suggest a picture, so the
        // contents alone can send it to the helper.
        std::ofstream renamed("photo.dat", std::ios::binary);
        renamed.write("\x89PNG\r\n\x1a\n", 8);
    }
    {
        // The same for JPEG, with its opening marker bytes and nothing after them.
        std::ofstream jpeg("photo.raw.bin", std::ios::binary);
        jpeg.write("\xFF\xD8\xFF\xE0", 4);
    }
    // sky.PNG is never created, so it has to be recognised by its name, and in upper case; the
    // other two by their first bytes.
    for (const char* picture : {"sky.PNG", "photo.dat", "photo.raw.bin"}) {
        // Copied again on each pass, since the shell has deleted the previous one by then.
        const std::string made = made_copy_of(write_other_env_map("other.map"), "packed.map");
        const size_t calls = scripted_conversion_calls().size();
        scripted_queue_chosen_path(picture);
        scripted_queue_conversion(CONVERSION_MADE, made);
        command(CMD_OPEN_ENVIRONMENT);
        ASSERT_EQ(scripted_conversion_calls().size(), calls + 1) << picture;
        EXPECT_EQ(scripted_conversion_calls().back().kind, CONVERT_PICTURE);
        EXPECT_EQ(scripted_conversion_calls().back().input, picture);
        EXPECT_EQ(g_palette_rgb32[TEST_TEXEL + 10], rgb_word(OTHER_RED, OTHER_GREEN, OTHER_BLUE)) << picture;
        EXPECT_FALSE(std::filesystem::exists(made)) << picture;
        EXPECT_EQ(scripted_discarded_files().back(), made);
        // Back to the first environment for the next picture.
        scripted_queue_chosen_path("env.map");
        command(CMD_OPEN_ENVIRONMENT);
        // Shows that the first colour is really back; otherwise the next picture's check could
        // pass on the colour left by this one.
        EXPECT_EQ(g_palette_rgb32[TEST_TEXEL + 10], rgb_word(TEST_RED, TEST_GREEN, TEST_BLUE));
    }
    EXPECT_TRUE(scripted_message_boxes().empty());
    std::filesystem::remove("photo.dat");
    std::filesystem::remove("photo.raw.bin");
    std::filesystem::remove("other.map");
}

// broken.jpg does not exist either, so its name alone leads to the helper, whose refusal must
// reach the box word for word.
TEST_F(EnvironmentOpenTest, APictureTheHelperRefusesLeavesTheEnvironment) {
    open_object(fixture_path("cube250.plg"));
    const Shown before = shown_now();
    scripted_queue_chosen_path("broken.jpg");
    scripted_queue_conversion(CONVERSION_REFUSED, "glint envmap pack: broken.jpg: the JPEG data is cut short");
    command(CMD_OPEN_ENVIRONMENT);
    expect_unchanged(before);
    ASSERT_EQ(scripted_message_boxes().size(), 1u);
    EXPECT_EQ(scripted_message_boxes()[0].text, "glint envmap pack: broken.jpg: the JPEG data is cut short");
    EXPECT_TRUE(scripted_discarded_files().empty());
}

}  // namespace
