// The node graph of a glTF file, sized before the importer library builds
// it. glTF nodes name their children by index, so a node may be named by
// many parents; the library makes a node of its own for every time one is
// named, and 40 nodes that each name the next twice become 2^40 (a 1.5 KB
// file that needs terabytes). This reads only the nodes and scenes of the
// file's JSON and counts what the expansion would make, in time linear in
// the file.
#pragma once

#include <string>

// False, with the reason in *error, when the file is glTF (.gltf, or
// binary .glb) and its scenes would expand to more node instances than the
// import takes, or nest deeper. Anything else passes: files of other
// formats, and glTF the scan cannot follow or whose nodes loop (the
// importer then says what is wrong with it).
bool check_gltf_node_graph(const char* path, std::string* error);
