// Closed shells and the side they face. A shell is a set of triangles
// joined edge to edge; it is closed and consistently wound when every edge
// belongs to exactly two of its triangles, which run along it in opposite
// directions. Such a shell has an inside, and the sign of the volume its
// triangles enclose says whether their winding faces out of it or into
// it. Open surfaces (and shells wound inconsistently) have no inside to
// go by and are left alone.
#pragma once

#include <cstdint>
#include <vector>

#include "model/mesh.h"
#include "tools/glint/convert/convert_import.h"

// Turns every closed, consistently wound shell of the model whose
// triangles face inward (in the viewer's winding) round to face outward.
// Returns how many shells it turned.
int64_t turn_shells_outward(SourceModel* model);

// The closed shells of the viewer's loaded mesh that face inward (the
// viewer then shows the far side of each), for glint check's warning: how
// many, and the first triangle of each. In static storage, as check's
// other findings are; the next call overwrites it.
struct InwardShells {
    int64_t first_triangles[MAX_TRIANGLES];
    int32_t count;
};
const InwardShells& find_inward_shells(const Mesh& mesh);
