// The fenced importer's own parts, called in-process: the records the
// parent takes from its child, the pipe between them when glint starts
// with its standard streams closed, the progress line in a log, and the
// OBJ reading that the library takes in linear time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/convert/convert_fixtures.h"
#include "tools/glint/convert/convert_fence.h"
#include "tools/glint/convert/convert_prepare.h"

namespace convert_test {
namespace {

template <typename T>
void append(std::string* bytes, T value) {
    bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A child's records for one mesh of three vertices and one triangle over
// `indices`, then the summary and the end.
std::string one_triangle_records(std::vector<uint32_t> indices) {
    std::string bytes;
    append(&bytes, 'M');
    append(&bytes, uint32_t{3});
    bytes += "tri";
    append(&bytes, uint64_t{3});
    append(&bytes, static_cast<uint64_t>(indices.size()));
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) append(&bytes, f);
    for (uint32_t i : indices) append(&bytes, i);
    append(&bytes, 'S');
    append(&bytes, int64_t{0});
    append(&bytes, 'D');
    return bytes;
}

// What the parent makes of `bytes` written by a child that then ends.
bool parent_reads(const std::string& bytes, SourceModel* model, std::string* error) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    const bool read = read_import_records(ends[0], 64, model, error);
    close(ends[0]);
    return read;
}

// A record naming a vertex the mesh does not have would have the parent
// index past its positions later on: the last vertex is the last one named.
TEST(ConvertFenceRecords, AnIndexPastTheLastVertexIsRefused) {
    struct Case {
        uint32_t highest;
        bool accepted;
    };
    for (const Case& c : {Case{2, true}, Case{3, false}, Case{UINT32_MAX, false}}) {
        SCOPED_TRACE(c.highest);
        SourceModel model;
        std::string error;
        EXPECT_EQ(parent_reads(one_triangle_records({0, 1, c.highest}), &model, &error), c.accepted) << error;
        if (c.accepted) {
            ASSERT_EQ(model.meshes.size(), 1u);
            EXPECT_EQ(model.meshes[0].name, "tri");
            EXPECT_EQ(model.triangle_count, 1);
        } else {
            EXPECT_TRUE(model.meshes.empty());
            EXPECT_EQ(error, "the importer's output was malformed");
        }
    }
}

// The child says how much the importer has read as it goes ('R'); the
// parent takes that among the other records.
TEST(ConvertFenceRecords, TheBytesReadComeAmongTheOtherRecords) {
    std::string bytes;
    append(&bytes, 'R');
    append(&bytes, uint64_t{1} << 20);
    bytes += one_triangle_records({0, 1, 2});
    SourceModel model;
    std::string error;
    EXPECT_TRUE(parent_reads(bytes, &model, &error)) << error;
    EXPECT_EQ(model.triangle_count, 1);
}

std::string tetrahedron_obj() { return "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n"; }

// glint started with its standard streams closed: the pipe to the child
// must not take descriptor 0, 1 or 2, which the child puts /dev/null over.
// Run in a child process of the test's own, whose streams can be closed.
TEST(ConvertFencePipe, WorksWithTheStandardStreamsClosed) {
    ScratchFolder scratch;
    write_text(scratch.file("tet.obj"), tetrahedron_obj());
    const std::string model = scratch.file("tet.obj");
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    // Above the standard descriptors, so closing them leaves it open.
    const int report = fcntl(result[1], F_DUPFD_CLOEXEC, 10);
    close(result[1]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(result[0]);
        for (int descriptor = 0; descriptor <= 2; ++descriptor) close(descriptor);
        SourceModel loaded;
        std::string error;
        ProgressLine progress;
        progress.enabled = false;
        const bool ok = load_model_fenced(model.c_str(), UpAxis::plus_y, ImportLimits{}, &loaded, &error, &progress);
        const std::string line = ok ? "read " + std::to_string(loaded.triangle_count) : error;
        [[maybe_unused]] const ssize_t written = write(report, line.data(), line.size());
        _exit(0);
    }
    close(report);
    std::string line;
    char buffer[256];
    for (ssize_t got; (got = read(result[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<size_t>(got));
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(line, "read 4");
}

// Not on a terminal (a log), the progress line is one line per stage: the
// percentages within a stage would fill the log.
TEST(ConvertProgress, WritesOneLinePerStageWhenNotOnATerminal) {
    ScratchFolder scratch;
    const std::string log = scratch.file("log");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
    ProgressLine progress;
    progress.terminal = false;
    progress.start = std::chrono::steady_clock::now() - std::chrono::seconds(2);  // past the quiet first second
    for (int percent = 0; percent <= 100; percent += 10) progress_update(&progress, "reading m.obj", percent);
    progress_update(&progress, "joining identical vertices", -1);
    progress_update(&progress, "simplifying", 10);
    progress_update(&progress, "simplifying", 20);
    progress_finish(&progress);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(read_text(log),
              "glint convert: reading m.obj...\n"
              "glint convert: joining identical vertices...\n"
              "glint convert: simplifying...\n");
}

// The many-object reading is used only where it reads as the file does.
TEST(ConvertObjObjects, OnlyPlainDistinctObjectLinesBecomeGroups) {
    auto objects = [](int count, const std::string& line_of) {
        std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        for (int i = 0; i < count; ++i) {
            std::string line = line_of;
            const size_t at = line.find('#');
            if (at != std::string::npos) line.replace(at, 1, std::to_string(i));
            text += line + "\nf 1 2 3\n";
        }
        return text;
    };
    const int many = static_cast<int>(MIN_REWRITTEN_OBJECTS);
    struct Case {
        const char* label;
        std::string text;
        bool rewritten;
    };
    const std::vector<Case> cases = {
        {"many plain objects", objects(many, "o part#"), true},
        {"with CR LF", objects(many, "o part#\r"), true},
        {"too few to matter", objects(many - 1, "o part#"), false},
        {"a name that repeats", objects(many, "o part#") + "o part0\nf 1 2 3\n", false},
        {"a group besides", objects(many, "o part#") + "g wheel\nf 1 2 3\n", false},
        {"a name with a space", objects(many, "o part #"), false},
        {"two spaces", objects(many, "o  part#"), false},
        {"indented", objects(many, " o part#"), false},
        // A keyword is read after any blanks before it, as the library reads it.
        {"an indented group besides", objects(many, "o part#") + "  g wheel\nf 1 2 3\n", false},
        {"a tab-indented group besides", objects(many, "o part#") + "\tg wheel\nf 1 2 3\n", false},
        {"an indented repeat", objects(many, "o part#") + "\to part0\nf 1 2 3\n", false},
        {"blanks before a vertex line", objects(many, "o part#") + "  v 1 1 1\n\t\tf 1 2 3\n", true},
        {"a continued line", "v 0 0 0 \\\n" + objects(many, "o part#"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string rewritten;
        ASSERT_EQ(obj_objects_as_groups(c.text, &rewritten), c.rewritten);
        if (c.rewritten) {
            ASSERT_EQ(rewritten.size(), c.text.size());
            EXPECT_EQ(rewritten.find("\no "), std::string::npos);
            EXPECT_NE(rewritten.find("\ng part7"), std::string::npos);
        }
    }
}

// The library reads the turned file as it reads the original: the same
// nodes and meshes, names, materials, vertices and faces. Both are read
// straight through the library, without glint's own reading in between.
TEST(ConvertObjObjects, TheTurnedFileReadsAsTheOriginal) {
    ScratchFolder scratch;
    write_text(scratch.file("m.mtl"), "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    std::string text = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n";
    for (int i = 0; i < MIN_REWRITTEN_OBJECTS; ++i) {
        text += "o part" + std::to_string(i) + "\n";
        text += "v " + std::to_string(i) + " 0 0\n";
        switch (i % 4) {
            case 0: text += "f 1 2 -1\n"; break;
            case 1: text += "usemtl red\nf 1 3 -1\nusemtl blue\nf 2 3 -1 4\n"; break;
            case 2: text += "l 1 2\np 3\ns 1\nf -1 4 2\n"; break;
            default: break;  // an object with no faces
        }
    }
    std::string rewritten;
    ASSERT_TRUE(obj_objects_as_groups(text, &rewritten));
    write_text(scratch.file("objects.obj"), text);
    write_text(scratch.file("groups.obj"), rewritten);
    Assimp::Importer objects_importer, groups_importer;
    const aiScene* objects = objects_importer.ReadFile(scratch.file("objects.obj"), aiProcess_Triangulate);
    const aiScene* groups = groups_importer.ReadFile(scratch.file("groups.obj"), aiProcess_Triangulate);
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(groups, nullptr);
    ASSERT_GT(objects->mNumMeshes, 700u);
    ASSERT_EQ(objects->mNumMeshes, groups->mNumMeshes);
    for (unsigned m = 0; m < objects->mNumMeshes; ++m) {
        SCOPED_TRACE(m);
        const aiMesh* a = objects->mMeshes[m];
        const aiMesh* b = groups->mMeshes[m];
        EXPECT_STREQ(a->mName.C_Str(), b->mName.C_Str());
        EXPECT_EQ(a->mMaterialIndex, b->mMaterialIndex);
        ASSERT_EQ(a->mNumVertices, b->mNumVertices);
        ASSERT_EQ(a->mNumFaces, b->mNumFaces);
        EXPECT_EQ(std::memcmp(a->mVertices, b->mVertices, a->mNumVertices * sizeof(aiVector3D)), 0);
        for (unsigned f = 0; f < a->mNumFaces; ++f) {
            ASSERT_EQ(a->mFaces[f].mNumIndices, b->mFaces[f].mNumIndices);
            EXPECT_EQ(
                std::memcmp(a->mFaces[f].mIndices, b->mFaces[f].mIndices, a->mFaces[f].mNumIndices * sizeof(unsigned)),
                0);
        }
    }
    // The nodes place the same meshes under the same names.
    ASSERT_EQ(objects->mRootNode->mNumChildren, groups->mRootNode->mNumChildren);
    for (unsigned c = 0; c < objects->mRootNode->mNumChildren; ++c) {
        const aiNode* a = objects->mRootNode->mChildren[c];
        const aiNode* b = groups->mRootNode->mChildren[c];
        EXPECT_STREQ(a->mName.C_Str(), b->mName.C_Str());
        ASSERT_EQ(a->mNumMeshes, b->mNumMeshes);
        for (unsigned i = 0; i < a->mNumMeshes; ++i) EXPECT_EQ(a->mMeshes[i], b->mMeshes[i]);
        EXPECT_EQ(a->mNumChildren, b->mNumChildren);
    }
}

// What the library makes of an OBJ text read from memory, as one line per
// node (depth first: name and meshes) and per mesh (name, material,
// counts and the bytes of its positions and faces); "refused" when it
// reads nothing.
std::string scene_as_read(const std::string& text) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(text.data(), text.size(), aiProcess_Triangulate, "obj");
    if (scene == nullptr || scene->mRootNode == nullptr) return "refused";
    std::string out;
    std::vector<std::pair<const aiNode*, int>> stack = {{scene->mRootNode, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        out += std::string(static_cast<size_t>(depth), ' ') + "node '" + node->mName.C_Str() + "'";
        for (unsigned i = 0; i < node->mNumMeshes; ++i) out += " " + std::to_string(node->mMeshes[i]);
        out += "\n";
        for (unsigned c = node->mNumChildren; c > 0; --c) stack.push_back({node->mChildren[c - 1], depth + 1});
    }
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        out += "mesh '" + std::string(mesh->mName.C_Str()) + "' " + std::to_string(mesh->mMaterialIndex) + " " +
               std::to_string(mesh->mNumVertices) + " " + std::to_string(mesh->mNumFaces) + " ";
        out.append(reinterpret_cast<const char*>(mesh->mVertices), mesh->mNumVertices * sizeof(aiVector3D));
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            out.append(reinterpret_cast<const char*>(mesh->mFaces[f].mIndices),
                       mesh->mFaces[f].mNumIndices * sizeof(unsigned));
        }
        out += "\n";
    }
    return out;
}

// The fast path takes a file only when the library reads the turned text
// exactly as the original: the same nodes, names, meshes, positions and
// faces. Each case is a few lines before, among or after a thousand plain
// object lines, at the places where a line ends otherwise than at LF.
TEST(ConvertObjObjects, WhatTheFastPathTakesTheLibraryReadsAlike) {
    std::string objects;
    for (int i = 0; i < MIN_REWRITTEN_OBJECTS; ++i)
        objects += "o part" + std::to_string(i) + "\nv " + std::to_string(i) + " 0 0\nf 1 2 -1\n";
    const std::string vertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    auto nul = [](std::string text) {
        for (char& c : text) c = c == '@' ? '\0' : c;
        return text;
    };
    struct Case {
        const char* label;
        std::string text;
        bool taken;  // the fast path must still take the plain forms
    };
    const std::vector<Case> cases = {
        {"plain", vertices + objects, true},
        {"CR LF throughout", vertices + objects + "o crlf\r\nf 1 2 3\r\n", true},
        {"a comment naming o", vertices + "# o part0\n" + objects, true},
        // Each names part0 again where the library ends the line early, so
        // its look-up of the name (which a group line does not make) shows.
        {"made CR LF twice", vertices + objects + "o part0\r\r\nf 1 2 3\r\r\n", false},
        {"a NUL after a name", vertices + objects + nul("o part0@a\nf 1 2 3\n"), false},
        {"a NUL before an object line", vertices + objects + nul("v 1 1 1@o part0\nf 1 2 3\n"), false},
        {"a CR inside a line", vertices + objects + "o part0\rg\nf 1 2 3\n", false},
        {"a CR before an object line", vertices + objects + "f 1 2 3\ro part0\nf 1 2 3\n", false},
        {"a form feed after a name", vertices + objects + "o part0\fv 1 1 1\nf 1 2 3\n", false},
        {"a form feed before an object line", vertices + objects + "f 1 2 3\fo part0\nf 1 2 3\n", false},
        {"a backslash before CR", vertices + objects + "f 1 2 3 \\\ro part0\nf 1 2 3\n", false},
        {"a backslash before CR LF", vertices + objects + "f 1 2 3 \\\r\no part0\nf 1 2 3\n", false},
        {"a backslash before a NUL", vertices + objects + nul("f 1 2 3 \\@o part0\nf 1 2 3\n"), false},
        {"a backslash before a form feed", vertices + objects + "f 1 2 3 \\\fo part0\nf 1 2 3\n", false},
        {"a last line ending in CR", vertices + objects + "o part0\r", false},
        {"faces before the first object", vertices + "f 1 2 3\n" + objects + "o defaultobject\nf 1 2 3\n", false},
        {"an object named as the default", vertices + objects + "o defaultobject\nf 1 2 3\n", false},
        {"a tab after o", vertices + objects + "o\tpart0\nf 1 2 3\n", false},
        {"a vertical tab in a name", vertices + objects + "o part0\v\nf 1 2 3\n", false},
        {"a name that repeats with a blank after", vertices + objects + "o part0 \nf 1 2 3\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string rewritten;
        const bool taken = obj_objects_as_groups(c.text, &rewritten);
        if (c.taken) {
            EXPECT_TRUE(taken);
        }
        if (taken) {
            EXPECT_TRUE(scene_as_read(rewritten) == scene_as_read(c.text)) << "the turned file reads otherwise";
        }
    }
}

// The PLY header's end is found wherever it stands against the blocks the
// header is read in: its line break at the end of one block and the word in
// the next, or the word itself cut across the two. A word that does not
// begin a line is not its end, wherever it is cut.
TEST(ConvertPlyHeader, ItsEndIsFoundAcrossABlocksEdge) {
    ScratchFolder scratch;
    const std::string start = "ply\nformat ascii 1.0\ncomment ";
    for (const char* before : {"\n", "\r", "x", " "}) {
        const std::string line = std::string(before) + "end_header\n";
        // k bytes of the line in the first block, the rest in the next.
        for (size_t k = 0; k <= line.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "'"
                                            << (before[0] == '\n'   ? "LF"
                                                : before[0] == '\r' ? "CR"
                                                                    : before)
                                            << "' then end_header, " << k << " bytes of it in the first block");
            std::string text = start + std::string(PLY_HEADER_CHUNK - k - start.size(), 'c') + line;
            text += "element vertex 0\n";
            const std::string path = scratch.file("edge.ply");
            write_text(path, text);
            std::string error;
            const bool ends = before[0] == '\n' || before[0] == '\r';
            EXPECT_EQ(check_model_structure(path.c_str(), &error), ends) << error;
        }
    }
}

// The time the reader earns: a few seconds, one more for each megabyte
// read (a part of one counts whole), and never past the ceiling, however
// many bytes a file claims or the importer reads.
TEST(ConvertTimeRule, EarnsASecondAMegabyteUpToTheCeiling) {
    constexpr uint64_t MB = uint64_t{1} << 20;
    struct Case {
        uint64_t bytes;
        int64_t seconds;
    };
    for (const Case& c :
         {Case{0, 10}, Case{1, 11}, Case{MB, 11}, Case{MB + 1, 12}, Case{31 * MB, 41}, Case{590 * MB, 600},
          Case{590 * MB + 1, 600}, Case{(uint64_t{2} << 30) + 12 * MB, 600}, Case{UINT64_MAX, 600}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(import_seconds_for(c.bytes), c.seconds);
    }
}

uint64_t g_bytes_read = 0;
void note_bytes_read(uint64_t total) {
    EXPECT_GE(total, g_bytes_read) << "the total never shrinks";
    g_bytes_read = total;
}

// The bytes that earn the time are the ones the importer read: the model's
// own with its companions' (a material file opening does not take the
// model's away), each file as far as it was read however often it is
// opened, and nothing for what a sparse file's size claims.
TEST(ConvertTimeRule, CountsTheModelAndItsCompanionsAsFarAsTheImporterRead) {
    ScratchFolder scratch;
    std::string obj = "mtllib m.mtl\nusemtl red\n";
    for (int i = 0; i < 20000; ++i) obj += "v " + std::to_string(i) + " 0 0\nv 0 " + std::to_string(i) + " 1\n";
    for (int i = 1; i + 2 <= 40000; i += 2) obj += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " 1\n";
    const std::string mtl = "newmtl red\nKd 1 0 0\n";
    write_text(scratch.file("model.obj"), obj);
    write_text(scratch.file("m.mtl"), mtl);
    SourceModel model;
    std::string error;
    ProgressLine progress;
    progress.enabled = false;
    g_bytes_read = 0;
    ASSERT_TRUE(load_model(scratch.file("model.obj").c_str(), UpAxis::plus_y, &model, &error, &progress, UINT64_MAX,
                           nullptr, note_bytes_read))
        << error;
    EXPECT_EQ(g_bytes_read, obj.size() + mtl.size());

    // The same model naming a material file of 64 MiB that is all one hole
    // but its first block: the library reads every byte of it, and only
    // what the disk holds counts.
    const std::string sparse = scratch.file("sparse.mtl");
    write_text(sparse, mtl);
    ASSERT_EQ(truncate(sparse.c_str(), off_t{64} << 20), 0);
    std::string naming_sparse = obj;
    naming_sparse.replace(naming_sparse.find("m.mtl"), 5, "sparse.mtl");
    write_text(scratch.file("sparse.obj"), naming_sparse);
    g_bytes_read = 0;
    ASSERT_TRUE(load_model(scratch.file("sparse.obj").c_str(), UpAxis::plus_y, &model, &error, &progress, UINT64_MAX,
                           nullptr, note_bytes_read))
        << error;
    EXPECT_GE(g_bytes_read, naming_sparse.size() + mtl.size());
    EXPECT_LT(g_bytes_read, naming_sparse.size() + (uint64_t{1} << 20)) << "the hole earned time";
}

}  // namespace
}  // namespace convert_test
