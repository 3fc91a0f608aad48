// The node graph of a glTF file, sized before the importer library builds
// it. glTF nodes name their children by index, so a node may be named by
// many parents; the library makes a node of its own for every time one is
// named, and 40 nodes that each name the next twice become 2^40 (a 1.5 KB
// file that needs terabytes). This reads only the nodes and scenes of the
// file's JSON and counts what the expansion would make, in time linear in
// the file.
#pragma once

#include <cstdint>
#include <string>

// How many node instances a scene may place (all its scenes together) and
// how deep its nodes may nest: far beyond any real scene; only a broken or
// hostile file goes past. The scene walk after the import holds every
// format to the same limits.
constexpr int64_t MAX_NODE_INSTANCES = 4000000;
constexpr int MAX_NODE_DEPTH = 4096;

// False, with the reason in *error, when the file is glTF and its scenes
// (every one of them, not only the one the library loads) would expand to
// more node instances than the import takes, nest deeper, loop, or name as
// a child something that is no node (the library skips such an entry and
// expands the rest, so the count could not hold). Nodes are read in both
// styles: a list named by index (glTF 2.0) and an object named by key
// (glTF 1.0). The file is taken for glTF by its content, as the library
// takes it: binary glTF by its magic, JSON by its first character,
// whatever its name. Anything else passes: files of other formats, and
// glTF the scan cannot follow (the importer then says what is wrong).
bool check_gltf_node_graph(const char* path, std::string* error);
