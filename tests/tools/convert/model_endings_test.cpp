// The viewer's list of model endings (its Open Model chooser, its drops,
// its desktop entry) against what the converter's importer reads.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>

#include <set>
#include <sstream>
#include <string>

#include "resources/file_kinds.h"

namespace {

std::set<std::string> importer_endings() {
    Assimp::Importer importer;
    std::string list;
    importer.GetExtensionList(list);  // "*.3d;*.3ds;..."
    std::set<std::string> endings;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ';');) {
        if (item.rfind("*.", 0) == 0) endings.insert(item.substr(2));
    }
    return endings;
}

TEST(ModelEndings, AreWhatTheImporterReadsLessPlainXml) {
    std::set<std::string> expected = importer_endings();
    ASSERT_TRUE(expected.count("obj") == 1 && expected.count("stl") == 1) << "no importer list";
    expected.erase("xml");
    std::set<std::string> listed;
    for (size_t i = 0; i < MODEL_ENDING_COUNT; ++i) {
        EXPECT_TRUE(listed.insert(MODEL_ENDINGS[i]).second) << "listed twice: " << MODEL_ENDINGS[i];
    }
    EXPECT_EQ(listed, expected);
}

}  // namespace
