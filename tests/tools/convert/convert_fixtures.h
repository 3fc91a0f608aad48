// Models written by the tests themselves (OBJ, STL, glTF), a scratch folder,
// running glint, reading back the PLG files it writes, and rendering a PLG
// file's first frame exactly as `glint render` does.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace convert_test {

using Point = std::array<double, 3>;
using Face = std::vector<int>;  // 0-based, counter-clockwise seen from outside

// Face indices count from 0 within the shape's own points; writers that need another base or a
// file-wide count shift them. A face may have more than three corners, but some writers cut it
// into a fan from its first corner, so it must be flat and convex.
struct SourceShape {
    std::string name;
    std::vector<Point> points;
    std::vector<Face> faces;
};

// ---------------------------------------------------------------------------
// Shapes, wound counter-clockwise seen from outside as OBJ, STL and glTF
// expect.

inline SourceShape cube_shape(double half = 1) {
    SourceShape cube{"cube", {}, {}};
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the index picks the side in x, bit 1 in y and bit 2 in z, so with half 1 point
        // 5 (binary 101) is (1, -1, 1). The face table below relies on this numbering.
        cube.points.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    }
    // Each quad runs counter-clockwise seen from outside (its normal by the
    // right-hand rule is the outward axis).
    cube.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return cube;
}

// The corners are four alternate corners of a cube with half-edge `size` centred on `at`. A
// negative size would mirror them through the centre and turn the winding inwards, so keep it
// positive.
inline SourceShape tetrahedron_shape(const std::string& name, Point at, double size) {
    SourceShape shape{name, {}, {}};
    const Point corners[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    for (const Point& c : corners) {
        shape.points.push_back({at[0] + size * c[0], at[1] + size * c[1], at[2] + size * c[2]});
    }
    shape.faces = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    return shape;
}

// A torus around the y axis: rings of `around` quads, `tube` quads round
// the tube, split into triangles. Radii 0.7 and 0.3 like the bundled one.
inline SourceShape torus_shape(int around, int tube) {
    // Point (i, j) is stored at i * tube + j, which gives around * tube points and twice as many
    // triangles. Both counts must be at least 3 for the surface to enclose a volume.
    SourceShape torus{"torus", {}, {}};
    const double pi = std::acos(-1.0);
    for (int i = 0; i < around; ++i) {
        const double u = 2 * pi * i / around;
        for (int j = 0; j < tube; ++j) {
            const double v = 2 * pi * j / tube;
            const double r = 0.7 + 0.3 * std::cos(v);
            torus.points.push_back({r * std::cos(u), 0.3 * std::sin(v), r * std::sin(u)});
        }
    }
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            // The remainders join the last ring and the last tube step back to the first, so no
            // seam points are duplicated. With around 4 and tube 3, i = 3 and j = 2 give a = 11, b
            // = 2, c = 0 and d = 9.
            const int a = i * tube + j, b = ((i + 1) % around) * tube + j;
            const int c = ((i + 1) % around) * tube + (j + 1) % tube, d = i * tube + (j + 1) % tube;
            torus.faces.push_back({a, d, c});
            torus.faces.push_back({a, c, b});
        }
    }
    return torus;
}

// A latitude-longitude sphere of radius 1 around the origin.
inline SourceShape sphere_shape(int slices, int stacks) {
    // The points are the top pole, then stacks - 1 rings of `slices` points, then the bottom pole.
    // There must be at least 2 stacks, because both caps are built on a ring, and at least 3
    // slices.
    SourceShape sphere{"sphere", {}, {}};
    const double pi = std::acos(-1.0);
    sphere.points.push_back({0, 1, 0});
    for (int s = 1; s < stacks; ++s) {
        const double polar = pi * s / stacks;
        for (int k = 0; k < slices; ++k) {
            const double azimuth = 2 * pi * k / slices;
            sphere.points.push_back(
                {std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)});
        }
    }
    sphere.points.push_back({0, -1, 0});
    const int bottom = static_cast<int>(sphere.points.size()) - 1;
    // Ring s runs from 1 to stacks - 1, and the leading 1 skips the top pole. Taking k modulo
    // slices lets callers pass k + 1 on the last slice: with 4 slices, ring(2, 4) is 5, the same
    // point as ring(2, 0).
    auto ring = [&](int s, int k) { return 1 + (s - 1) * slices + (k % slices); };
    for (int k = 0; k < slices; ++k) sphere.faces.push_back({0, ring(1, k + 1), ring(1, k)});
    // This fills the bands between neighbouring rings. With 2 stacks there are none, and the two
    // caps share the one ring.
    for (int s = 1; s + 1 < stacks; ++s) {
        for (int k = 0; k < slices; ++k) {
            sphere.faces.push_back({ring(s, k), ring(s, k + 1), ring(s + 1, k + 1)});
            sphere.faces.push_back({ring(s, k), ring(s + 1, k + 1), ring(s + 1, k)});
        }
    }
    // The ring corners come in the opposite order to the top cap's, since this cap is seen from
    // below.
    for (int k = 0; k < slices; ++k) sphere.faces.push_back({bottom, ring(stacks - 1, k), ring(stacks - 1, k + 1)});
    return sphere;
}

inline SourceShape turned_inside_out(SourceShape shape) {
    // Reversing the corner order flips the normal and leaves the points alone: {0, 2, 3, 1}
    // becomes {1, 3, 2, 0}. The reversed face is built as a separate vector before it is assigned,
    // so no corner is overwritten while still to be read.
    for (Face& face : shape.faces) face = Face(face.rbegin(), face.rend());
    return shape;
}

// ---------------------------------------------------------------------------
// Writers

inline void write_text(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends and zero bytes as given, which matters because the binary
    // formats pass through here too.
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A failed ASSERT returns from this function alone and needs it to return void. The calling
    // writer carries on, with the failure already recorded against the test.
    ASSERT_TRUE(out.good()) << path;
}

inline void write_obj(const std::string& path, const std::vector<SourceShape>& shapes) {
    std::ostringstream text;
    // Seventeen significant digits are enough for a double to read back unchanged.
    text.precision(17);
    // OBJ numbers vertices from 1 across the whole file, not per object. After a cube of 8 points
    // the base is 9, so the second shape's index 0 is written as 9. The base may grow only once
    // the shape's faces are out.
    int base = 1;
    for (const SourceShape& shape : shapes) {
        text << "o " << shape.name << "\n";
        for (const Point& p : shape.points) text << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
        for (const Face& face : shape.faces) {
            text << "f";
            for (int i : face) text << " " << i + base;
            text << "\n";
        }
        base += static_cast<int>(shape.points.size());
    }
    write_text(path, text.str());
}

// One "solid" per shape; assimp makes each one a mesh.
inline void write_ascii_stl(const std::string& path, const std::vector<SourceShape>& shapes) {
    std::ostringstream text;
    text.precision(17);
    for (const SourceShape& shape : shapes) {
        text << "solid " << shape.name << "\n";
        for (const Face& face : shape.faces) {
            // STL holds triangles only, so each face becomes a fan around its first corner.
            // Writing the test as k + 1 < size, not k < size - 1, keeps an empty face from
            // wrapping the unsigned size.
            for (size_t k = 1; k + 1 < face.size(); ++k) {
                // The normal is left at zero, so the outward side is told by the order of the
                // corners alone.
                text << "facet normal 0 0 0\nouter loop\n";
                for (int i : {face[0], face[k], face[k + 1]}) {
                    const Point& p = shape.points[i];
                    text << "vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
                }
                text << "endloop\nendfacet\n";
            }
        }
        text << "endsolid " << shape.name << "\n";
    }
    write_text(path, text.str());
}

inline void write_binary_stl(const std::string& path, const SourceShape& shape) {
    std::ofstream out(path, std::ios::binary);
    // The zeroed header also keeps the file from starting with "solid", the word that opens an
    // ASCII STL.
    const char header[80] = {};
    out.write(header, sizeof header);
    uint32_t count = 0;
    // The count comes before the triangles, so it is worked out first and must agree with the fan
    // loop below. Each face needs at least three corners, as the subtraction is unsigned. A cube's
    // 6 quads give 12 triangles and a file of 80 + 4 + 12 * 50 = 684 bytes.
    for (const Face& face : shape.faces) count += static_cast<uint32_t>(face.size() - 2);
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const Face& face : shape.faces) {
        for (size_t k = 1; k + 1 < face.size(); ++k) {
            float record[12] = {};
            // Slots 0 to 2 are the normal and stay zero; the three corners fill slots 3 to 11.
            // With the two attribute bytes after it, each record takes 50 bytes.
            int slot = 3;
            for (int i : {face[0], face[k], face[k + 1]}) {
                for (int c = 0; c < 3; ++c) record[slot++] = static_cast<float>(shape.points[i][c]);
            }
            out.write(reinterpret_cast<const char*>(record), sizeof record);
            const uint16_t attributes = 0;
            out.write(reinterpret_cast<const char*>(&attributes), 2);
        }
    }
    ASSERT_TRUE(out.good()) << path;
}

// The shape stretched along each axis and moved.
inline SourceShape reshaped(SourceShape shape, const std::string& name, Point scale, Point offset = {0, 0, 0}) {
    shape.name = name;
    for (Point& p : shape.points) {
        // Scaling comes before the move, so the offset is not stretched: x = 1 with scale 2 and
        // offset 3 gives 5. A negative scale on one axis or on all three mirrors the shape and so
        // reverses its winding.
        for (int c = 0; c < 3; ++c) p[c] = p[c] * scale[c] + offset[c];
    }
    return shape;
}

// The faces as triangle fans.
inline std::vector<std::array<int, 3>> fan_triangles(const SourceShape& shape) {
    std::vector<std::array<int, 3>> triangles;
    for (const Face& face : shape.faces) {
        // The fan keeps the face's winding: the quad {0, 2, 3, 1} gives {0, 2, 3} and {0, 3, 1}.
        // Faces with fewer than three corners give nothing.
        for (size_t k = 1; k + 1 < face.size(); ++k) triangles.push_back({face[0], face[k], face[k + 1]});
    }
    return triangles;
}

// Copies the value's memory as it stands, so the file gets the host's byte order, and the formats
// written here expect little-endian. The argument's type sets the width, which is why callers cast
// to the exact field type. T must be plain data without pointers.
template <typename T>
void append_bytes(std::string* bytes, T value) {
    bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// PLY, ASCII or little-endian binary, with float points and int indices.
inline void write_ply_file(const std::string& path, const SourceShape& shape, bool binary) {
    // The header declares the field types, and the binary branch below must append exactly those:
    // three 4-byte floats per point, then a one-byte count and 4-byte indices per face. The
    // one-byte count limits a face to 255 corners.
    std::string text = std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
                       " 1.0\nelement vertex " + std::to_string(shape.points.size()) +
                       "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                       std::to_string(shape.faces.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Point& p : shape.points) {
        if (binary) {
            for (double c : p) append_bytes(&text, static_cast<float>(c));
        } else {
            // std::to_string prints six decimals, so the text form rounds finer coordinates where
            // the binary form keeps float precision.
            text += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
        }
    }
    for (const Face& f : shape.faces) {
        if (binary) {
            append_bytes(&text, static_cast<uint8_t>(f.size()));
            for (int i : f) append_bytes(&text, static_cast<int32_t>(i));
        } else {
            text += std::to_string(f.size());
            for (int i : f) text += " " + std::to_string(i);
            text += "\n";
        }
    }
    write_text(path, text);
}

inline void write_off(const std::string& path, const SourceShape& shape) {
    // The third number is the edge count, written as 0. Faces keep their polygons here and are not
    // split into triangles.
    std::string text =
        "OFF\n" + std::to_string(shape.points.size()) + " " + std::to_string(shape.faces.size()) + " 0\n";
    for (const Point& p : shape.points) {
        text += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
    }
    for (const Face& f : shape.faces) {
        text += std::to_string(f.size());
        for (int i : f) text += " " + std::to_string(i);
        text += "\n";
    }
    write_text(path, text);
}

// A COLLADA document of one triangle mesh in one node.
inline void write_collada(const std::string& path, const SourceShape& shape) {
    // Both lists are plain numbers separated by spaces, and the trailing space does no harm in
    // XML.
    std::string points, indices;
    for (const Point& p : shape.points) {
        points += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " ";
    }
    const auto triangles = fan_triangles(shape);
    for (const auto& t : triangles) {
        indices += std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + " ";
    }
    const std::string n = std::to_string(shape.points.size());
    // The ids form a chain that must stay matched: the triangles use #v, which uses #p, whose
    // accessor reads #pa three floats at a time. The array's count is in floats and the accessor's
    // in points, so a cube has 24 and 8. The shape's name goes in unescaped and must hold no XML
    // markup.
    write_text(path,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
               "<asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
               "<library_geometries><geometry id=\"g\" name=\"" +
                   shape.name +
                   "\"><mesh>\n"
                   "<source id=\"p\"><float_array id=\"pa\" count=\"" +
                   std::to_string(shape.points.size() * 3) + "\">" + points +
                   "</float_array><technique_common><accessor source=\"#pa\" count=\"" + n +
                   "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                   "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
                   "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
                   "<triangles count=\"" +
                   std::to_string(triangles.size()) + "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" +
                   indices +
                   "</p></triangles>\n"
                   "</mesh></geometry></library_geometries>\n"
                   "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\" name=\"" +
                   shape.name +
                   "\"><instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>\n"
                   "<scene><instance_visual_scene url=\"#s\"/></scene>\n"
                   "</COLLADA>\n");
}

// A 3DS file of one object: its chunks, each an id and its length, around
// the object's name, points and faces.
inline void write_3ds(const std::string& path, const SourceShape& shape) {
    // The length counts the chunk's own 6 bytes, 2 for the id and 4 for the length, so the 4-byte
    // version data makes a chunk of length 10. Nested chunks must be complete before they are
    // passed in, or the outer length would be short.
    auto chunk = [](uint16_t id, const std::string& data) {
        std::string bytes;
        append_bytes(&bytes, id);
        append_bytes(&bytes, static_cast<uint32_t>(6 + data.size()));
        return bytes + data;
    };
    std::string points, faces;
    // Counts and indices are 16 bits wide in 3DS, so a shape may have at most 65535 points and
    // 65535 triangles once its faces are split.
    append_bytes(&points, static_cast<uint16_t>(shape.points.size()));
    for (const Point& p : shape.points) {
        for (double c : p) append_bytes(&points, static_cast<float>(c));
    }
    const auto triangles = fan_triangles(shape);
    append_bytes(&faces, static_cast<uint16_t>(triangles.size()));
    for (const auto& t : triangles) {
        for (int i : t) append_bytes(&faces, static_cast<uint16_t>(i));
        // Each face's three indices are followed by a 16-bit flags word, left at zero.
        append_bytes(&faces, uint16_t{0});
    }
    std::string version;
    append_bytes(&version, uint32_t{3});
    // The object's name ends with a zero byte and the mesh chunk follows directly, so the name
    // itself must not contain one.
    const std::string object =
        chunk(0x4000, shape.name + std::string(1, '\0') + chunk(0x4100, chunk(0x4110, points) + chunk(0x4120, faces)));
    write_text(path, chunk(0x4D4D, chunk(0x0002, version) + chunk(0x3D3D, chunk(0x3D3E, version) + object)));
}

// For the buffers of glTF files written inline as data: URIs.
inline std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make 24 bits, read out as four 6-bit digits. The cast to uint8_t stops a
        // byte above 127 from being sign-extended over the other bits. Missing bytes count as zero
        // and their digits become '=', so "M" gives "TQ==".
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

// glTF of one mesh: points and triangle indices in one buffer, inline as
// a data: URI in a .gltf, or as the binary chunk of a .glb.
inline void write_gltf(const std::string& path, const SourceShape& shape, bool glb) {
    std::string buffer;
    for (const Point& p : shape.points) {
        for (double c : p) append_bytes(&buffer, static_cast<float>(c));
    }
    // The indices start where the positions end. Each point takes 12 bytes, so this offset is a
    // multiple of 4, as 32-bit indices require.
    const size_t positions = buffer.size();
    const auto triangles = fan_triangles(shape);
    for (const auto& t : triangles) {
        for (int i : t) append_bytes(&buffer, static_cast<uint32_t>(i));
    }
    // glTF requires the minimum and maximum of a position accessor. The limits start far outside
    // the expected coordinates so that the first point replaces them.
    Point low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    for (const Point& p : shape.points) {
        for (int c = 0; c < 3; ++c) low[c] = std::min(low[c], p[c]), high[c] = std::max(high[c], p[c]);
    }
    auto vec = [](const Point& p) {
        return "[" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + "]";
    };
    // In a .glb the first buffer has no uri, which tells the reader to take its bytes from the
    // binary chunk.
    const std::string uri = glb ? "" : ", \"uri\": \"data:application/octet-stream;base64," + base64(buffer) + "\"";
    std::string json =
        "{\"asset\": {\"version\": \"2.0\"}, \"scene\": 0, \"scenes\": [{\"nodes\": [0]}],"
        " \"nodes\": [{\"mesh\": 0}], \"meshes\": [{\"name\": \"" +
        shape.name +
        "\", \"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 1}]}],"
        " \"buffers\": [{\"byteLength\": " +
        std::to_string(buffer.size()) + uri +
        "}], \"bufferViews\": [{\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": " + std::to_string(positions) +
        "}, {\"buffer\": 0, \"byteOffset\": " + std::to_string(positions) +
        ", \"byteLength\": " + std::to_string(buffer.size() - positions) +
        "}], \"accessors\": [{\"bufferView\": 0, \"componentType\": 5126, \"count\": " +
        std::to_string(shape.points.size()) + ", \"type\": \"VEC3\", \"min\": " + vec(low) + ", \"max\": " + vec(high) +
        "}, {\"bufferView\": 1, \"componentType\": 5125, \"count\": " + std::to_string(triangles.size() * 3) +
        ", \"type\": \"SCALAR\"}]}";
    // The JSON is the whole .gltf file. A .glb needs both chunks padded to 4 bytes, JSON with
    // spaces and binary with zeros, and this must happen before the lengths below are taken.
    if (!glb) return write_text(path, json);
    while (json.size() % 4 != 0) json += ' ';
    while (buffer.size() % 4 != 0) buffer += '\0';
    std::string file = "glTF";
    append_bytes(&file, uint32_t{2});
    // The total covers the 12-byte file header and an 8-byte header for each of the two chunks.
    // The chunk lengths that follow include the padding.
    append_bytes(&file, static_cast<uint32_t>(12 + 8 + json.size() + 8 + buffer.size()));
    append_bytes(&file, static_cast<uint32_t>(json.size()));
    append_bytes(&file, uint32_t{0x4E4F534A});  // "JSON"
    file += json;
    append_bytes(&file, static_cast<uint32_t>(buffer.size()));
    append_bytes(&file, uint32_t{0x004E4942});  // "BIN\0"
    write_text(path, file + buffer);
}

// ---------------------------------------------------------------------------
// A scratch folder per test

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/glint-convert-XXXXXX";
        // mkdtemp fills in the X's in place and returns the same array, so the pattern must be
        // writable and the name copied before the constructor ends. On failure path_ stays empty.
        const char* made = mkdtemp(pattern);
        if (made != nullptr) path_ = made;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The empty check keeps a failed construction from removing anything, and the error_code
        // overload reports trouble without throwing from a destructor.
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // The object owns its folder; a copy's destructor would delete it while the other object still
    // used it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------------------
// Running glint

struct RunResult {
    // Holds the exit code, or -1 if the shell did not exit normally. A glint ended by a signal may
    // instead show up as the shell's own code, 128 plus the signal number.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // is added and the quote reopened: it's becomes 'it'\''s'. Empty text becomes '' and
            // still counts as an argument.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

inline RunResult run_glint(const ScratchFolder& scratch, std::initializer_list<std::string> arguments) {
    std::string command = shell_quoted(GLINT_EXE);
    for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
    // Each run in the same scratch folder overwrites these two files, so their text is read into
    // the result before returning. Tests should not use these names for their own files.
    const std::string out_path = scratch.file("glint.out"), err_path = scratch.file("glint.err");
    command += " >" + shell_quoted(out_path) + " 2>" + shell_quoted(err_path);
    RunResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_text(out_path);
    result.err = read_text(err_path);
    return result;
}

// ---------------------------------------------------------------------------
// Reading back what glint convert writes: "name V P", V lines of three
// integers, P lines "colour 3 a b c".

using FilePoint = std::array<int32_t, 3>;

struct PlgText {
    struct Object {
        std::string name;
        std::vector<FilePoint> points;
        std::vector<std::array<int, 3>> triangles;
    };
    std::vector<Object> objects;
    // Set only after the last line has parsed. When it is false, fault says why, and objects holds
    // those completed before the fault.
    bool well_formed = false;
    std::string fault;
};

inline PlgText parse_plg_text(const std::string& text) {
    PlgText plg;
    std::istringstream lines(text);
    std::string line;
    auto fail = [&](const std::string& why) {
        plg.fault = why + " at: " + line;
        return plg;
    };
    while (std::getline(lines, line)) {
        PlgText::Object object;
        std::istringstream header(line);
        long long v = -1, p = -1;
        std::string extra;
        // The counts start at -1 so that unread ones cannot pass as valid. Reading `extra` must
        // fail, so "cube 8 12" is accepted while "cube 8 12 x", a blank line or a name with a
        // space is refused.
        if (!(header >> object.name >> v >> p) || (header >> extra) || v < 0 || p < 0) return fail("bad header");
        for (long long i = 0; i < v; ++i) {
            if (!std::getline(lines, line)) return fail("missing vertex");
            std::istringstream fields(line);
            FilePoint point;
            if (!(fields >> point[0] >> point[1] >> point[2]) || (fields >> extra)) return fail("bad vertex");
            object.points.push_back(point);
        }
        for (long long i = 0; i < p; ++i) {
            if (!std::getline(lines, line)) return fail("missing polygon");
            std::istringstream fields(line);
            std::string colour;
            int count = 0;
            std::array<int, 3> t;
            if (!(fields >> colour >> count >> t[0] >> t[1] >> t[2]) || count != 3 || (fields >> extra)) {
                return fail("bad polygon");
            }
            for (int index : t) {
                // Indices are local to their object and start at 0. Checking them here lets later
                // code index the points directly.
                if (index < 0 || index >= v) return fail("index outside the object");
            }
            object.triangles.push_back(t);
        }
        plg.objects.push_back(object);
    }
    // Empty text also arrives here, well formed with no objects, so a test that expects output
    // should check the objects as well.
    plg.well_formed = true;
    return plg;
}

// The points as the viewer holds them once it has centred the file on the
// middle of its bounding box (halving towards zero). glint writes objects
// moved along x so that the first view shows them whole; centred, every
// point is where the conversion put it.
inline PlgText centred_as_the_viewer_reads(PlgText plg) {
    for (int axis = 0; axis < 3; ++axis) {
        // The box spans all objects, so they shift together and keep their places relative to each
        // other. The 64-bit limits also let the sum of two 32-bit extremes be taken without
        // overflow.
        int64_t low = INT64_MAX, high = INT64_MIN;
        for (const PlgText::Object& object : plg.objects) {
            for (const FilePoint& p : object.points) {
                low = std::min<int64_t>(low, p[axis]);
                high = std::max<int64_t>(high, p[axis]);
            }
        }
        // The limits stay crossed only when there are no points at all, and then there is nothing
        // to move.
        if (low > high) return plg;
        // The reader's y is minus the file's z; halving towards zero is
        // the same either way round.
        const int32_t middle = static_cast<int32_t>((low + high) / 2);
        for (PlgText::Object& object : plg.objects) {
            for (FilePoint& p : object.points) p[axis] -= middle;
        }
    }
    return plg;
}

// The converted objects as the viewer centres them.
inline PlgText converted(const std::string& plg) {
    const PlgText text = parse_plg_text(read_text(plg));
    // EXPECT is used because ASSERT cannot return from a function with a result. After a fault the
    // test goes on with the objects read so far.
    EXPECT_TRUE(text.well_formed) << text.fault;
    return centred_as_the_viewer_reads(text);
}

// Each triangle as its three corners, turned so the smallest comes first:
// the same surface whatever the order of the points in the file, while the
// winding still counts.
inline std::set<std::array<FilePoint, 3>> surface_of(const PlgText::Object& object) {
    std::set<std::array<FilePoint, 3>> surface;
    for (const auto& t : object.triangles) {
        std::array<FilePoint, 3> corners = {object.points[t[0]], object.points[t[1]], object.points[t[2]]};
        // Rotating keeps the cyclic order where sorting would lose it. With A < B < C, the
        // triangle (C, A, B) becomes (A, B, C), but the reversed (C, B, A) becomes (A, C, B) and
        // stays distinct.
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        // Being a set, the result holds identical triangles once, so comparing its size with the
        // triangle count reveals repeats.
        surface.insert(corners);
    }
    return surface;
}

// The reader's axis change: model x = file x, y = -file z, z = file y.
inline Point model_point(const FilePoint& p) { return {double(p[0]), -double(p[2]), double(p[1])}; }

inline Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The viewer's face normal (R - P) x (R - Q), in model space.
inline Point viewer_normal(const PlgText::Object& object, const std::array<int, 3>& t) {
    const Point p = model_point(object.points[t[0]]), q = model_point(object.points[t[1]]),
                r = model_point(object.points[t[2]]);
    // This equals (Q - P) x (R - P), so it points to the side from which P, Q, R run
    // counter-clockwise: (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1). Its length is twice the
    // triangle's area, and zero if the corners lie on a line.
    return cross(minus(r, p), minus(r, q));
}

// Uses the same model space as viewer_normal, so the two can be combined: their dot product is
// positive when the face looks away from the origin. That means outwards only for a shape whose
// faces can all be seen from the origin within it.
inline Point centroid(const PlgText::Object& object, const std::array<int, 3>& t) {
    Point g{0, 0, 0};
    for (int i : t) {
        const Point p = model_point(object.points[i]);
        for (int k = 0; k < 3; ++k) g[k] += p[k] / 3;
    }
    return g;
}

}  // namespace convert_test
