// Ten small models, one of each format glint convert reads (OBJ, STL ascii
// and binary, PLY ascii and binary, OFF, glTF, GLB, 3DS, Collada), in the
// shapes the first view cuts off most easily: a cube (the eye starts inside
// a cube's corners), tall, wide and flat ones, several apart. The first
// view test converts and draws them in-process; the editions' scenarios
// open them through their windows (tests/scenarios/open_whole.txt), written
// by the program first_view_models.cpp.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/tools/convert/convert_fixtures.h"

namespace convert_test {

struct FirstViewModel {
    const char* file;
    std::function<void(const std::string&)> write;
};

inline const std::vector<FirstViewModel>& first_view_models() {
    static const std::vector<FirstViewModel> models = {
        {"cube.obj", [](const std::string& p) { write_obj(p, {cube_shape()}); }},
        {"tower.stl",
         [](const std::string& p) {
             write_ascii_stl(p, {reshaped(cube_shape(), "tower", {0.3, 2, 0.3})});
         }},
        {"ball.stl", [](const std::string& p) { write_binary_stl(p, sphere_shape(24, 12)); }},
        {"ring.ply", [](const std::string& p) { write_ply_file(p, torus_shape(32, 12), false); }},
        {"bar.ply",
         [](const std::string& p) {
             write_ply_file(p, reshaped(cube_shape(), "bar", {3, 0.2, 0.2}), true);
         }},
        {"slab.off",
         [](const std::string& p) {
             write_off(p, reshaped(cube_shape(), "slab", {1, 0.05, 1}));
         }},
        {"tet.gltf",
         [](const std::string& p) {
             write_gltf(p, tetrahedron_shape("tet", {0, 0, 0}, 1), false);
         }},
        {"deep.glb",
         [](const std::string& p) {
             write_gltf(p, reshaped(cube_shape(), "deep", {0.5, 0.5, 3}), true);
         }},
        {"wedge.3ds",
         [](const std::string& p) {
             write_3ds(p, reshaped(tetrahedron_shape("wedge", {0, 0, 0}, 1), "wedge", {2, 1, 1}));
         }},
        {"pair.dae",
         [](const std::string& p) {
             SourceShape pair = reshaped(cube_shape(), "pair", {1, 1, 1}, {-3, 0, 0});
             const SourceShape other = reshaped(cube_shape(), "other", {1, 1, 1}, {3, 1, 2});
             for (const Face& f : other.faces) {
                 Face moved = f;
                 for (int& i : moved) i += 8;
                 pair.faces.push_back(moved);
             }
             pair.points.insert(pair.points.end(), other.points.begin(), other.points.end());
             write_collada(p, pair);
         }},
    };
    return models;
}

}  // namespace convert_test
