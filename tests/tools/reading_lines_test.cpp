// What glint's frame commands print while they read an object: render the
// viewer's progress lines, within the reader's bound however many empty
// objects a file holds; thumbnail none at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/plg_reader.h"
#include "tests/tools/tool_support.h"

namespace {

namespace fs = std::filesystem;
using tool_support::folder_with_cube;
using tool_support::read_file;
using tool_support::run_glint;
using tool_support::write_file;

// The cube, then more empty objects than get a line each.
constexpr int32_t EXTRA_EMPTY_OBJECTS = 200000;

fs::path folder_with_empty_objects() {
    const fs::path folder = folder_with_cube("empty_objects");
    std::string text = read_file(folder / "cube.plg");
    for (int32_t i = 0; i < PLG_QUIET_EMPTY_OBJECTS_AFTER + EXTRA_EMPTY_OBJECTS; ++i) text += "a 0 0\n";
    write_file(folder / "empties.plg", text);
    return folder;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ReadingLines, RenderPrintsTheBoundedLinesAndThumbnailNone) {
    const fs::path folder = folder_with_empty_objects();
    const auto render = run_glint(folder, {"render", "empties.plg", "-o", "r.png"});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(count_of(render.out, "Reading "), 1u + PLG_QUIET_EMPTY_OBJECTS_AFTER);
    EXPECT_NE(render.out.find("Read " + std::to_string(EXTRA_EMPTY_OBJECTS) +
                              " more objects with 0 vertexes and 0 polygons without a line each.\n"),
              std::string::npos);

    for (const char* object : {"cube.plg", "empties.plg"}) {
        const auto thumbnail = run_glint(folder, {"thumbnail", object, "t.png"});
        ASSERT_EQ(thumbnail.status, 0) << thumbnail.err;
        // Quiet on success: a thumbnailer's log keeps whatever it prints.
        EXPECT_EQ(thumbnail.out, "") << thumbnail.out.substr(0, 200);
        EXPECT_EQ(thumbnail.err, "") << object;
    }
}

}  // namespace
