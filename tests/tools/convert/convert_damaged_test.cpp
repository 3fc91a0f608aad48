// glint convert on damaged and hostile models, each made here a few bytes
// from a good one: the importer library crashes, spins or swells on them,
// so convert must report them as damaged (exit 1, naming the file) and
// never read outside the model's folder or block on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/tools/convert/convert_fixtures.h"
#include "tools/glint/convert/convert_import.h"

namespace convert_test {
namespace {

std::string bytes_of(std::initializer_list<float> values) {
    std::string bytes;
    for (float f : values) bytes.append(reinterpret_cast<const char*>(&f), 4);
    return bytes;
}

// One triangle's positions and its three 16-bit indices (padded to 44
// bytes): the buffer of the glTF files below.
std::string triangle_buffer() {
    std::string buffer = bytes_of({0, 0, 0, 1, 0, 0, 0, 1, 0});
    for (uint16_t i : {0, 1, 2, 0}) buffer.append(reinterpret_cast<const char*>(&i), 2);
    return buffer;
}

std::string inline_buffer() { return "data:application/octet-stream;base64," + base64(triangle_buffer()); }

// A glTF file whose last node places the one triangle held by the buffer
// at uri; nodes is the JSON of the nodes before it.
std::string triangle_gltf(const std::string& nodes, const std::string& uri) {
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + nodes +
           R"({"mesh": 0}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": 44, "uri": ")" +
           uri + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]},
                {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

// Node i names node i + 1 as its children, `times` times over, and then
// `stray` (JSON that is no node's index) when given.
std::string chained_nodes(int count, int times, const std::string& stray = "") {
    std::string nodes;
    for (int i = 0; i < count; ++i) {
        nodes += "{\"children\": [";
        for (int k = 0; k < times; ++k) nodes += (k > 0 ? ", " : "") + std::to_string(i + 1);
        if (!stray.empty()) nodes += ", " + stray;
        nodes += "]}, ";
    }
    return nodes;
}

// The file's "nodes" and "children" keys spelt with JSON escapes.
std::string escaped_keys(std::string json) {
    const std::string nodes = "}], \"nodes\": [";
    json.replace(json.find(nodes), nodes.size(), "}], \"node\\u0073\": [");
    for (size_t at = json.find("\"children\""); at != std::string::npos; at = json.find("\"children\"", at)) {
        json.replace(at, 10, "\"chil\\u0064ren\"");
    }
    return json;
}

// The scene list naming the first node in two scenes.
std::string two_scenes(std::string json) {
    const std::string one = "\"scenes\": [{\"nodes\": [0]}]";
    json.replace(json.find(one), one.size(), "\"scenes\": [{\"nodes\": [0]}, {\"nodes\": [0]}]");
    return json;
}

// glTF 1.0's nodes: an object of nodes named by key, node "n<i>" naming
// "n<i+1>" twice over, the last one none, then extra_nodes; scenes an
// object as well, its one scene's roots `roots`.
std::string dictionary_gltf(int count, const std::string& extra_nodes = "", const std::string& roots = "\"n0\"") {
    std::string nodes;
    for (int i = 0; i < count; ++i) {
        const std::string next = "\"n" + std::to_string(i + 1) + "\"";
        nodes += "\"n" + std::to_string(i) + "\": {\"children\": [" + next + ", " + next + "]}, ";
    }
    nodes += "\"n" + std::to_string(count) + "\": {}" + extra_nodes;
    return R"({"asset": {"version": "1.0"}, "scene": "main", "scenes": {"main": {"nodes": [)" + roots +
           R"(]}}, "nodes": {)" + nodes + "}}";
}

// The same as binary glTF: a header and the JSON chunk alone.
std::string as_glb(std::string json) {
    json.append((4 - json.size() % 4) % 4, ' ');
    auto word = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    return "glTF" + word(2) + word(static_cast<uint32_t>(20 + json.size())) + word(static_cast<uint32_t>(json.size())) +
           word(0x4E4F534A) + json;
}

const char* const TETRAHEDRON_OFF = "OFF\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 1 2\n3 0 3 1\n3 0 2 3\n3 1 3 2\n";

const std::string PLY_HEADER_START = "ply\nformat binary_little_endian 1.0\nelement vertex ";
const std::string PLY_HEADER_REST =
    "\nproperty float x\nproperty float y\nproperty float z\n"
    "element face 4\nproperty list uchar int vertex_indices\nend_header\n";

// A tetrahedron as binary PLY, its header claiming `vertices` vertices.
std::string binary_ply(const std::string& vertices, const std::string& end_of_header = "end_header\n") {
    std::string header = PLY_HEADER_START + vertices + PLY_HEADER_REST;
    header.replace(header.size() - 11, 11, end_of_header);
    std::string body = bytes_of({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    for (const Face& f : std::vector<Face>{{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}) {
        body += '\3';
        for (int i : f) body.append(reinterpret_cast<const char*>(&i), 4);
    }
    return header + body;
}

struct DamagedModel {
    const char* name;
    const char* file;
    std::string content;
    std::string reason;
    std::vector<std::string> options;
};

class ConvertDamagedModel : public ::testing::TestWithParam<DamagedModel> {};

TEST_P(ConvertDamagedModel, IsRefusedNamingTheFile) {
    const DamagedModel& c = GetParam();
    ScratchFolder scratch;
    const std::string model = scratch.file(c.file);
    write_text(model, c.content);
    const std::string plg = scratch.file("out.plg");
    std::string command = shell_quoted(GLINT_EXE) + " convert " + shell_quoted(model) + " -o " + shell_quoted(plg);
    for (const std::string& option : c.options) command += " " + option;
    command += " >/dev/null 2>" + shell_quoted(scratch.file("err"));
    const int raw = std::system(command.c_str());
    const std::string err = read_text(scratch.file("err"));
    ASSERT_TRUE(WIFEXITED(raw)) << err;
    EXPECT_EQ(WEXITSTATUS(raw), 1) << err;
    EXPECT_EQ(err.rfind("glint convert: " + model + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    // The library's own complaints stay out of the message.
    EXPECT_EQ(err.find("ai_assert"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(plg));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConvertDamagedModel,
    ::testing::Values(
        // The importer's own assertion aborts on a face count it cannot meet.
        DamagedModel{"OffMissingItsLastFace",
                     "cut.off",
                     std::string(TETRAHEDRON_OFF).substr(0, std::string(TETRAHEDRON_OFF).rfind("3 1 3 2")),
                     "the file looks damaged: the importer crashed reading it",
                     {}},
        // One byte changed: 9 vertices claimed, 4 present; reads past its buffer.
        DamagedModel{"PlyWithOneByteChanged",
                     "nine.ply",
                     binary_ply("9"),
                     "the file looks damaged: the importer crashed reading it",
                     {}},
        DamagedModel{"PlyHeaderLineWithoutNewline",
                     "joined.ply",
                     binary_ply("4", "end_header"),
                     "the file looks damaged: the importer crashed reading it",
                     {}},
        // The importer would spin forever looking for the rest of the
        // header; the header's own end is looked for first, by content.
        DamagedModel{"PlyCutInsideItsHeader",
                     "cut.ply",
                     "ply\nformat ascii 1.0\nelement vertex 4\n",
                     "the file looks damaged: its PLY header never ends",
                     {}},
        DamagedModel{"PlyCutInsideItsHeaderNamedOtherwise",
                     "cut.model",
                     "ply\r\nformat binary_little_endian 1.0\r\nelement vertex 4\r\nend_hea",
                     "the file looks damaged: its PLY header never ends",
                     {}},
        // Deeper than the importer's recursion survives with the stack it has.
        DamagedModel{"GltfOf20000NestedNodes",
                     "deep.gltf",
                     triangle_gltf(chained_nodes(20000, 1), inline_buffer()),
                     "the scene's node tree is more than 4096 levels deep",
                     {}},
        // 1.5 KB that the importer would expand into 2^40 nodes; refused
        // before it does (and within little memory should that fail).
        DamagedModel{"GltfWhoseNodesEachNameTheNextTwice",
                     "twice.gltf",
                     triangle_gltf(chained_nodes(40, 2), inline_buffer()),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},
        DamagedModel{"GlbWhoseNodesEachNameTheNextTwice",
                     "twice.glb",
                     as_glb(triangle_gltf(chained_nodes(40, 2), inline_buffer())),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},

        // Spellings the library reads as the check did not: the top-level
        // key escaped, a child the library skips (so the rest expands), a
        // glTF by content under any name.
        DamagedModel{"GltfBombWithItsNodesKeyEscaped",
                     "escaped.gltf",
                     escaped_keys(triangle_gltf(chained_nodes(40, 2), inline_buffer())),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},
        DamagedModel{"GltfBombWithANegativeChild",
                     "negative.gltf",
                     triangle_gltf(chained_nodes(40, 2, "-1"), inline_buffer()),
                     "node 0 names a child the file does not have",
                     {"--import-memory 300"}},
        DamagedModel{"GltfBombWithAStringChild",
                     "string.gltf",
                     triangle_gltf(chained_nodes(40, 2, "\"x\""), inline_buffer()),
                     "node 0 names a child the file does not have",
                     {"--import-memory 300"}},
        DamagedModel{"GltfBombWithAFractionalChild",
                     "fraction.gltf",
                     triangle_gltf(chained_nodes(40, 2, "1.5"), inline_buffer()),
                     "node 0 names a child the file does not have",
                     {"--import-memory 300"}},
        DamagedModel{"GltfBombInCapitals",
                     "twice.GLTF",
                     triangle_gltf(chained_nodes(40, 2), inline_buffer()),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},
        DamagedModel{"GlbBombInCapitals",
                     "twice.GLB",
                     as_glb(triangle_gltf(chained_nodes(40, 2), inline_buffer())),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},
        // Two "nodes" (or "scenes") at the top: which one counts is not the
        // check's to guess (glTF keeps keys unique), so neither is trusted.
        DamagedModel{
            "GltfWhoseNodesKeyComesTwice",
            "nodes_twice.gltf",
            "{\"nodes\": {\"version\": \"2.0\"}, " + triangle_gltf(chained_nodes(40, 2), inline_buffer()).substr(1),
            "the file gives its \"nodes\" more than once",
            {"--import-memory 300"}},
        DamagedModel{"GltfWhoseScenesKeyComesTwice",
                     "scenes_twice.gltf",
                     "{\"scenes\": [], " + triangle_gltf(chained_nodes(3, 1), inline_buffer()).substr(1),
                     "the file gives its \"scenes\" more than once",
                     {"--import-memory 300"}},
        // Blanks around the JSON are still JSON to the library.
        DamagedModel{"GltfBombWithBlanksAfterItsJson",
                     "spaced.gltf",
                     triangle_gltf(chained_nodes(40, 2), inline_buffer()) + " \r\n\t\n",
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},
        DamagedModel{"GltfBombWithBlanksBeforeItsJson",
                     "indented.gltf",
                     "\xEF\xBB\xBF \r\n\t" + triangle_gltf(chained_nodes(40, 2), inline_buffer()),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},
        DamagedModel{"GltfBombNamedOtherwise",
                     "twice.data",
                     triangle_gltf(chained_nodes(40, 2), inline_buffer()),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},
        DamagedModel{"GlbBombNamedOtherwise",
                     "twice.model",
                     as_glb(triangle_gltf(chained_nodes(40, 2), inline_buffer())),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},
        // 2^21 - 1 placed nodes per scene, within the budget alone; two
        // scenes go past it together.
        DamagedModel{"GltfWhoseScenesTogetherPlaceTooMany",
                     "scenes.gltf",
                     two_scenes(triangle_gltf(chained_nodes(20, 2), inline_buffer())),
                     "the scene places more than 4000000 nodes",
                     {"--import-memory 300"}},

        DamagedModel{"GltfBufferOutsideTheFolder",
                     "escape.gltf",
                     triangle_gltf("", "../../../../etc/passwd"),
                     "will not open",
                     {}}),
    [](const ::testing::TestParamInfo<DamagedModel>& info) { return std::string(info.param.name); });

// A sound model that needs more memory than the import is given: the
// limit is named, with the option that raises it, and the file is not
// called damaged.
TEST(ConvertFence, AModelNeedingMoreMemoryThanAllowedIsRefusedNamingTheLimit) {
    ScratchFolder scratch;
    write_obj(scratch.file("torus.obj"), {torus_shape(1000, 100)});
    const RunResult run = run_glint(
        scratch, {"convert", scratch.file("torus.obj"), "-o", scratch.file("torus.plg"), "--import-memory", "16"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(scratch.file("torus.obj") + ": reading it needs more than 16 MB of memory (if the file is "
                                                       "sound, --import-memory raises the limit)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
}

// A sound model in too little memory crashes the library as it runs out
// (a stack that cannot grow, memory it used without getting it): that is
// the limit, not a damaged file's crash. Under AddressSanitizer the limit
// is on resident memory, which this model stays within.
TEST(ConvertFence, ASoundModelThatCrashesForWantOfMemoryIsNamedAsNeedingMore) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address-space limit is not used under AddressSanitizer";
#endif
    ScratchFolder scratch;
    write_text(scratch.file("buffer.bin"), triangle_buffer());
    write_text(scratch.file("tri.gltf"), triangle_gltf("", "buffer.bin"));
    const RunResult run = run_glint(
        scratch, {"convert", scratch.file("tri.gltf"), "-o", scratch.file("tri.plg"), "--import-memory", "16"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("reading it needs more than 16 MB of memory (if the file is sound, --import-memory raises "
                           "the limit)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("crashed"), std::string::npos) << run.err;
}

// --import-seconds sets the time the reader gets, whatever the size rule
// would give. The file is sound but slow to read: the library looks up
// each object among those before it, and a name that repeats keeps glint
// from handing it over in the form read in linear time.
TEST(ConvertFence, TheTimeGivenOnTheCommandLineIsTheLimit) {
    ScratchFolder scratch;
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 100000; ++i) text += "o part" + std::to_string(i) + "\nf 1 2 3\n";
    text += "o part0\nf 1 2 3\n";
    write_text(scratch.file("slow.obj"), text);
    const RunResult run = run_glint(
        scratch, {"convert", scratch.file("slow.obj"), "-o", scratch.file("slow.plg"), "--import-seconds", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(scratch.file("slow.obj") +
                           ": reading it takes longer than 1 second (if the file is sound, --import-seconds "
                           "raises the limit)"),
              std::string::npos)
        << run.err;
}

// glint started with standard input and output closed: the pipe to the
// importer and the files glint opens must not take their descriptors.
TEST(ConvertFence, AModelConvertsWithTheStandardStreamsClosed) {
    ScratchFolder scratch;
    write_text(scratch.file("tet.off"), TETRAHEDRON_OFF);
    const std::string command = shell_quoted(GLINT_EXE) + " convert " + shell_quoted(scratch.file("tet.off")) + " -o " +
                                shell_quoted(scratch.file("tet.plg")) + " <&- >&- 2>" +
                                shell_quoted(scratch.file("err"));
    const int raw = std::system(command.c_str());
    const std::string err = read_text(scratch.file("err"));
    ASSERT_TRUE(WIFEXITED(raw)) << err;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << err;
    const PlgText plg = parse_plg_text(read_text(scratch.file("tet.plg")));
    ASSERT_TRUE(plg.well_formed) << plg.fault;
    ASSERT_EQ(plg.objects.size(), 1u);
    EXPECT_EQ(plg.objects[0].triangles.size(), 4u);
}

// glint convert run in folder on a model named relative to it: the
// importer then opens a buffer's absolute path as it stands.
RunResult run_glint_in(const std::string& folder, const std::string& model, const std::string& plg) {
    const std::string err = folder + "/glint.err", out = folder + "/glint.out";
    const std::string command = "cd " + shell_quoted(folder) + " && " + shell_quoted(GLINT_EXE) + " convert " +
                                shell_quoted(model) + " -o " + shell_quoted(plg) + " >" + shell_quoted(out) + " 2>" +
                                shell_quoted(err);
    const int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

// A buffer that would read well (the right bytes) in a folder beside the
// model's: named by a step out, by its absolute path or through a link it
// stays closed; in a folder below the model's it is the model's own.
TEST(ConvertConfinedFiles, OnlyFilesInsideTheModelsFolderAreRead) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch.file("model/data"));
    std::filesystem::create_directories(scratch.file("elsewhere"));
    std::filesystem::create_directories(scratch.file("model2"));
    write_text(scratch.file("elsewhere/buffer.bin"), triangle_buffer());
    write_text(scratch.file("model2/buffer.bin"), triangle_buffer());
    write_text(scratch.file("model/data/buffer.bin"), triangle_buffer());
    std::filesystem::create_symlink(scratch.file("elsewhere"), scratch.file("model/link"));

    struct Case {
        const char* label;
        std::string uri;
        bool converts;
    };
    const std::vector<Case> cases = {
        {"below", "data/buffer.bin", true},
        {"beside", "../elsewhere/buffer.bin", false},
        // Its path begins with the model folder's path, but it is no part of it.
        {"beside, named as the folder and more", "../model2/buffer.bin", false},
        {"absolute", scratch.file("elsewhere/buffer.bin"), false},
        {"through a link out", "link/buffer.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_text(scratch.file("model/scene.gltf"), triangle_gltf("", c.uri));
        const std::string plg = scratch.file("model/scene.plg");
        std::filesystem::remove(plg);
        const RunResult run = run_glint_in(scratch.file("model"), "scene.gltf", plg);
        if (c.converts) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find("1 triangle"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("will not open " + c.uri + ": it lies outside the model's folder"),
                      std::string::npos)
                << run.err;
            EXPECT_FALSE(std::filesystem::exists(plg));
        }
    }
}

// The largest file the import opens is the memory it may use, in the
// megabytes the option names: a buffer one byte over is refused as too
// large, one a megabyte under is not (it may still not fit with the rest).
TEST(ConvertConfinedFiles, AFileLargerThanTheImportMemoryIsNotOpened) {
    struct Case {
        uint64_t bytes;
        bool refused;
    };
    for (const Case& c : {Case{(uint64_t{64} << 20) + 1, true}, Case{uint64_t{63} << 20, false}}) {
        SCOPED_TRACE(c.bytes);
        ScratchFolder scratch;
        write_text(scratch.file("buffer.bin"), triangle_buffer());
        // Sparse: the size is what counts, not the bytes on disk.
        std::filesystem::resize_file(scratch.file("buffer.bin"), c.bytes);
        write_text(scratch.file("big.gltf"), triangle_gltf("", "buffer.bin"));
        const RunResult run = run_glint(
            scratch, {"convert", scratch.file("big.gltf"), "-o", scratch.file("big.plg"), "--import-memory", "64"});
        const bool refused = run.err.find("will not open " + scratch.file("buffer.bin") +
                                          ": larger than the import may take in memory") != std::string::npos;
        EXPECT_EQ(refused, c.refused) << run.err;
        if (c.refused) {
            EXPECT_EQ(run.status, 1);
        }
    }
}

// Every file the importer opened is an input as much as the model: an
// output naming a glTF's buffer or an OBJ's materials would overwrite
// what the model is made of. It is refused and the file kept.
TEST(ConvertCompanionFiles, AnOutputNamingAFileTheModelIsReadFromIsRefused) {
    struct Case {
        const char* label;
        const char* model;
        std::string text;
        const char* companion;
        std::string companion_text;
    };
    const std::vector<Case> cases = {
        {"a glTF's buffer", "scene.gltf", triangle_gltf("", "buffer.bin"), "buffer.bin", triangle_buffer()},
        {"an OBJ's materials", "tri.obj", "mtllib materials.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n",
         "materials.mtl", "newmtl red\nKd 1 0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder scratch;
        write_text(scratch.file(c.model), c.text);
        write_text(scratch.file(c.companion), c.companion_text);
        const RunResult run = run_glint(scratch, {"convert", scratch.file(c.model), "-o", scratch.file(c.companion)});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find(scratch.file(c.companion) + ": is the same file as the input"), std::string::npos)
            << run.err;
        EXPECT_EQ(read_text(scratch.file(c.companion)), c.companion_text);
        EXPECT_EQ(run.out.find("Wrote"), std::string::npos) << run.out;
    }
}

// A FIFO opened for reading blocks until someone writes to it; nobody will.
TEST(ConvertConfinedFiles, AFifoIsNeverWaitedFor) {
    ScratchFolder scratch;
    ASSERT_EQ(mkfifo(scratch.file("buffer.bin").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(scratch.file("materials.mtl").c_str(), 0600), 0);
    write_text(scratch.file("fifo.gltf"), triangle_gltf("", "buffer.bin"));
    write_text(scratch.file("fifo.obj"), "mtllib materials.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");

    RunResult run = run_glint(scratch, {"convert", scratch.file("fifo.gltf"), "-o", scratch.file("a.plg")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("will not open " + scratch.file("buffer.bin") + ": not a regular file"), std::string::npos)
        << run.err;

    // Materials are optional: without them the model still converts.
    run = run_glint(scratch, {"convert", scratch.file("fifo.obj"), "-o", scratch.file("b.plg")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 object, 3 vertices, 1 triangle"), std::string::npos) << run.out;
}

size_t open_descriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// The glTF reader throws past a buffer file shorter than its byteLength
// without closing it; the IO system closes it with the importer (under
// LeakSanitizer this was a leak report as well).
TEST(ConvertConfinedFiles, AStreamTheImporterLeavesOpenIsClosedWithIt) {
    ScratchFolder scratch;
    write_text(scratch.file("buffer.bin"), triangle_buffer());
    std::string gltf = triangle_gltf("", "buffer.bin");
    gltf.replace(gltf.find("\"byteLength\": 44"), 16, "\"byteLength\": 4400");
    write_text(scratch.file("short.gltf"), gltf);
    const size_t before = open_descriptors();
    ProgressLine progress;
    progress.enabled = false;
    SourceModel model;
    std::string error;
    EXPECT_FALSE(load_model(scratch.file("short.gltf").c_str(), UpAxis::plus_y, &model, &error, &progress));
    EXPECT_EQ(open_descriptors(), before);
}

// The graphs the scan once let through: a loop in a scene the library does
// not load (with the bomb in the one it does), and glTF 1.0's nodes named by
// key. Each is refused before the importer runs, by what is wrong with the
// graph: a bomb is no sound model, so nothing advises more memory or time.
TEST(ConvertGltfGraph, EveryScenesNodesInEitherStyleAreCountedBeforeTheImport) {
    // Nodes 0 to 40 the bomb of the scene loaded, node 41 a loop of its own
    // in a second scene.
    std::string loop_elsewhere = two_scenes(triangle_gltf(chained_nodes(40, 2), inline_buffer()));
    loop_elsewhere.replace(loop_elsewhere.find("{\"nodes\": [0]}]"), 15, "{\"nodes\": [41]}]");
    loop_elsewhere.replace(loop_elsewhere.find("{\"mesh\": 0}]"), 12, "{\"mesh\": 0}, {\"children\": [41]}]");
    struct Case {
        const char* file;
        std::string content;
        const char* reason;
    };
    const Case cases[] = {
        {"loop_elsewhere.gltf", loop_elsewhere, "node 41 is its own descendant (the node tree loops)"},
        {"dictionary.gltf", dictionary_gltf(40), "the scene places more than 4000000 nodes"},
        {"dictionary.glb", as_glb(dictionary_gltf(40)), "the scene places more than 4000000 nodes"},
        {"dictionary_loop.gltf", dictionary_gltf(3, R"(, "n9": {"children": ["n9"]})", R"("n0", "n9")"),
         "node 'n9' is its own descendant (the node tree loops)"},
        {"dictionary_stray.gltf", dictionary_gltf(3, R"(, "n7": {"children": ["nowhere"]})"),
         "node 'n7' names a child the file does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder scratch;
        write_text(scratch.file(c.file), c.content);
        const RunResult run = run_glint(scratch, {"convert", scratch.file(c.file), "-o", scratch.file("out.plg")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(scratch.file(c.file) + ": " + c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("--import-"), std::string::npos) << run.err;
    }
}

// A sound glTF 1.0 graph, shared nodes and all, passes the scan.
TEST(ConvertGltfGraph, ASoundGraphOfNamedNodesPasses) {
    ScratchFolder scratch;
    write_text(scratch.file("small.gltf"), dictionary_gltf(8));
    std::string error;
    EXPECT_TRUE(check_gltf_node_graph(scratch.file("small.gltf").c_str(), &error)) << error;
}

}  // namespace
}  // namespace convert_test
