// glint convert on models with several meshes and nodes: the names the
// objects take, where each instance is placed, and the depth of node tree
// it refuses.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/convert/convert_fixtures.h"

namespace convert_test {
namespace {

// One cube mesh placed by two nodes: one moved to x = -3, one moved to
// x = +3 and mirrored in x, which turns its triangles' winding round.
std::string two_placed_cubes_gltf() {
    // The buffer holds the points first and the indices after them, so the second bufferView can
    // start where the positions end. Both nodes refer to this one mesh, so the placement and the
    // mirroring come from the node transforms alone.
    const SourceShape cube = cube_shape();
    std::string buffer;
    for (const Point& p : cube.points) {
        for (double c : p) {
            // The accessor declares component type 5126, a 32-bit float, so each double is
            // narrowed before its four bytes are copied.
            const float f = static_cast<float>(c);
            buffer.append(reinterpret_cast<const char*>(&f), 4);
        }
    }
    int index_count = 0;
    for (const Face& face : cube.faces) {
        // Each face is taken as a quad and split along its 0-2 diagonal into two triangles that
        // keep the face's winding. Six quads give 36 indices, or 72 bytes.
        for (int k : {0, 1, 2, 0, 2, 3}) {
            const uint16_t i = static_cast<uint16_t>(face[k]);
            buffer.append(reinterpret_cast<const char*>(&i), 2);
            ++index_count;
        }
    }
    // Eight points of three 4-byte floats make 96 bytes. This is both the length of the first view
    // and the offset of the second, and it must agree with the count of 8 written into the
    // accessor.
    const size_t positions = 8 * 12;
    return std::string(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}],
  "nodes": [{"name": "plain", "mesh": 0, "translation": [-3, 0, 0]},
            {"name": "mirrored", "mesh": 0, "translation": [3, 0, 0], "scale": [-1, 1, 1]}],
  "meshes": [{"name": "box", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": )") +
           std::to_string(buffer.size()) + R"(, "uri": "data:application/octet-stream;base64,)" + base64(buffer) +
           R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": )" +
           std::to_string(positions) + R"(},
                  {"buffer": 0, "byteOffset": )" +
           std::to_string(positions) + R"(, "byteLength": )" + std::to_string(index_count * 2) + R"(}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3",
                 "min": [-1, -1, -1], "max": [1, 1, 1]},
                {"bufferView": 1, "componentType": 5123, "count": )" +
           std::to_string(index_count) + R"(, "type": "SCALAR"}]}
)";
}

// A 3DS file of one object (no keyframes): its chunks, each an id and its
// length, around the object's name, points and faces.
std::string pyramid_3ds() {
    // A chunk's length counts its own 6-byte header (2 for the id, 4 for the length) as well as
    // its data. Nested chunks are therefore built from the inside out, the inner one complete
    // before the outer is measured.
    auto chunk = [](uint16_t id, const std::string& data) {
        const uint32_t length = static_cast<uint32_t>(6 + data.size());
        return std::string(reinterpret_cast<const char*>(&id), 2) +
               std::string(reinterpret_cast<const char*>(&length), 4) + data;
    };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // Both lists open with a 16-bit count of their entries, here four points and four faces.
    std::string points = u16(4), faces = u16(4);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) {
        points.append(reinterpret_cast<const char*>(&f), 4);
    }
    for (const Face& f : std::vector<Face>{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}) {
        for (int i : f) faces += u16(static_cast<uint16_t>(i));
        // A face record is four 16-bit words: three point indices and then a flags word, left at
        // 0.
        faces += u16(0);
    }
    // The length of 8 takes in the terminating zero after the seven letters. The format ends the
    // name there, and the mesh chunk follows directly.
    const std::string object =
        chunk(0x4000, std::string("pyramid", 8) + chunk(0x4100, chunk(0x4110, points) + chunk(0x4120, faces)));
    const uint32_t version = 3;
    const std::string version_bytes(reinterpret_cast<const char*>(&version), 4);
    return chunk(0x4D4D, chunk(0x0002, version_bytes) + chunk(0x3D3D, chunk(0x3D3E, version_bytes) + object));
}

// Removes the first occurrence only, and returns the text unchanged when the part is absent. The
// parts passed in must match the JSON above character for character, spaces included, or the name
// stays in the model.
std::string without(std::string text, const std::string& part) {
    const size_t at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
    return text;
}

// Objects take the model's own names, the mesh's before the node's, and
// the file's name where the model has none: the library's own stand-ins
// ("meshes[0]", "nodes[1]", a 3DS mesh's number) are no names.
TEST(ConvertCommand, ObjectsAreNamedAfterTheModelsMeshesOrNodesElseTheFile) {
    // The file name matters as well as the content: its extension tells the formats apart, and its
    // stem is the name expected when the model offers none.
    struct Case {
        const char* label;
        const char* file;
        std::string content;
        std::vector<std::string> names;
    };
    const std::string cubes = two_placed_cubes_gltf();
    const std::string no_mesh_name = without(cubes, R"("name": "box", )");
    const std::string no_names = without(without(no_mesh_name, R"("name": "plain", )"), R"("name": "mirrored", )");
    const std::vector<Case> cases = {
        {"the mesh's name", "cubes.gltf", cubes, {"box", "box"}},
        {"the nodes' names", "cubes.gltf", no_mesh_name, {"plain", "mirrored"}},
        {"glTF without names", "cubes.gltf", no_names, {"cubes", "cubes"}},
        {"3DS", "pyramid-file.3ds", pyramid_3ds(), {"pyramid-file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own folder, because the glTF cases share one input name and every
        // case writes out.plg.
        ScratchFolder scratch;
        write_text(scratch.file(c.file), c.content);
        const RunResult run = run_glint(scratch, {"convert", scratch.file(c.file), "-o", scratch.file("out.plg")});
        ASSERT_EQ(run.status, 0) << run.err;
        const PlgText plg = converted(scratch.file("out.plg"));
        std::vector<std::string> names;
        for (const auto& object : plg.objects) names.push_back(object.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(ConvertCommand, NodeTransformsPlaceEachInstanceAndMirrorsKeepTheOutside) {
    ScratchFolder scratch;
    write_text(scratch.file("cubes.gltf"), two_placed_cubes_gltf());
    const RunResult run =
        run_glint(scratch, {"convert", scratch.file("cubes.gltf"), "-o", scratch.file("cubes.plg"), "--extent", "400"});
    ASSERT_EQ(run.status, 0) << run.err;
    const PlgText plg = converted(scratch.file("cubes.plg"));
    ASSERT_EQ(plg.objects.size(), 2u);
    // Source x -4..4 is the largest span: factor 100; source x goes to
    // minus file z.
    const int expected_file_z[2] = {300, -300};
    // The objects are expected in node order. The node at x = -3 comes first and lands at file z =
    // +300, the mirrored one second at -300.
    for (size_t o = 0; o < 2; ++o) {
        const PlgText::Object& object = plg.objects[o];
        SCOPED_TRACE(o);
        EXPECT_EQ(object.name, "box");
        ASSERT_EQ(object.points.size(), 8u);
        ASSERT_EQ(object.triangles.size(), 12u);
        FilePoint centre{0, 0, 0};
        for (const FilePoint& p : object.points) {
            // Integer division drops a remainder, but it cancels here. In x and y, four points at
            // 100 add 12 each and four at -100 take 12 away, giving 0. In z, four at 200 and four
            // at 400 add 4 * 25 + 4 * 50 = 300.
            for (int k = 0; k < 3; ++k) centre[k] += p[k] / 8;
        }
        EXPECT_EQ(centre, (FilePoint{0, 0, expected_file_z[o]}));
        for (const auto& t : object.triangles) {
            // The cube is convex, so the direction to its centre is inward from any of its
            // triangles. The viewer's normal has to lean that way for the outside to be drawn, and
            // a mirrored instance whose winding was not turned back would fail here.
            const Point to_centre = minus(model_point(centre), centroid(object, t));
            EXPECT_GT(dot(viewer_normal(object, t), to_centre), 0) << "drawn from inside";
        }
    }
}

TEST(ConvertCommand, ANodeTreeDeeperThanAnySceneIsRefused) {
    ScratchFolder scratch;
    // 5000 nodes, each the only child of the one before, the last placing
    // one triangle.
    std::string buffer;
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) buffer.append(reinterpret_cast<const char*>(&f), 4);
    // Three indices are used; the fourth only pads the buffer from 42 to the declared 44 bytes.
    for (uint16_t i : {0, 1, 2, 0}) buffer.append(reinterpret_cast<const char*>(&i), 2);
    std::string nodes;
    // Node i names node i + 1 as its child, so nodes 0 to 4999 form a chain that ends at the mesh
    // node, index 5000. Only node 0 is a scene root, which makes the tree 5001 levels deep, past
    // the limit of 4096.
    for (int i = 0; i < 5000; ++i) nodes += "{\"children\": [" + std::to_string(i + 1) + "]}, ";
    nodes += "{\"mesh\": 0}";
    write_text(scratch.file("deep.gltf"),
               R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + nodes +
                   R"(], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": 44, "uri": "data:application/octet-stream;base64,)" +
                   base64(buffer) + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]},
                {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})");
    const RunResult run = run_glint(scratch, {"convert", scratch.file("deep.gltf"), "-o", scratch.file("deep.plg")});
    // The refusal has to be an ordinary exit with status 1 and a message that names the input
    // file.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(scratch.file("deep.gltf") + ": the scene's node tree is more than 4096 levels deep"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace convert_test
