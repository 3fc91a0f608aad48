// The solid frame's draw list and its order: the farthest triangle first,
// since there is no depth buffer and nearer ones must paint over it.
#pragma once

#include <cstdint>

#include "model/mesh.h"
#include "render/draw_entry.h"

struct DrawList {
    DrawEntry entries[MAX_TRIANGLES];
    int32_t count;
};

extern DrawList g_draw_list;

// -1 when p.key > q.key, +1 when p.key < q.key, else 0: the farthest first.
int compare_draw_entries(const DrawEntry* p, const DrawEntry* q);

// Sorts the entries in use of g_draw_list into compare_draw_entries order,
// equal keys in the order they were appended, in time linear in the count.
void sort_draw_list();
