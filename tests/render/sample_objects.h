// Small PLG objects for whole-frame tests, written out here so the tests do
// not depend on the sample files.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// A cube of side 200 centred on the origin, each face a four-point polygon
// wound so that the visibility test keeps the faces towards the viewer.
inline std::string cube_plg() {
    return "cube 8 6\n"
           "-100 -100 -100\n"
           "100 -100 -100\n"
           "100 100 -100\n"
           "-100 100 -100\n"
           "-100 -100 100\n"
           "100 -100 100\n"
           "100 100 100\n"
           "-100 100 100\n"
           "1 4 0 1 2 3\n"
           "1 4 7 6 5 4\n"
           "1 4 4 5 1 0\n"
           "1 4 5 6 2 1\n"
           "1 4 6 7 3 2\n"
           "1 4 7 4 0 3\n";
}

// An octahedron of three-point polygons with unequal axes, so its faces
// take different parts of the texture.
inline std::string octahedron_plg() {
    return "octahedron 6 8\n"
           "150 0 0\n"
           "-150 0 0\n"
           "0 90 0\n"
           "0 -90 0\n"
           "0 0 120\n"
           "0 0 -120\n"
           "1 3 0 2 4\n"
           "1 3 2 1 4\n"
           "1 3 1 3 4\n"
           "1 3 3 0 4\n"
           "1 3 2 0 5\n"
           "1 3 1 2 5\n"
           "1 3 3 1 5\n"
           "1 3 0 3 5\n";
}

// A ring of many small quads, enough triangles that every stage of the
// frame has real work.
inline std::string ring_plg() {
    std::string text = "ring 400 200\n";
    char line[128];
    for (int32_t i = 0; i < 200; ++i) {
        const double a = i * 6.283185307179586 / 200;
        for (int32_t k = 0; k < 2; ++k) {
            const double r = k == 0 ? 300 : 200;
            std::snprintf(line, sizeof line, "%d %d %d\n", static_cast<int>(r * std::cos(a)),
                          static_cast<int>(k == 0 ? 40 : -40), static_cast<int>(r * std::sin(a)));
            text += line;
        }
    }
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t j = (i + 1) % 200;
        std::snprintf(line, sizeof line, "1 4 %d %d %d %d\n", 2 * i, 2 * j, 2 * j + 1, 2 * i + 1);
        text += line;
    }
    return text;
}
