#!/bin/sh
# Rebuilds convert-example.png: a model with spiral ridges, written as an
# OBJ file with +z up (159200 triangles), turned into a PLG object by
# glint convert (simplified to the viewer's 15000 triangles) and drawn by
# glint render with the bundled env.map.
# Usage: docs/images/convert-example.sh [path/to/glint]   (default: glint on PATH)
set -eu
glint=${1:-${GLINT:-glint}}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Latitude rings around +z, counter-clockwise seen from outside, the
# radius rippled by ridges that wind from pole to pole.
awk -v stacks=200 -v slices=400 'BEGIN {
    pi = atan2(0, -1)
    print "o ridges"
    print "v 0 0 1"
    for (s = 1; s < stacks; s++) {
        p = pi * s / stacks
        for (k = 0; k < slices; k++) {
            a = 2 * pi * k / slices
            r = 1 + 0.12 * sin(6 * a + 4 * p) * sin(p)
            printf "v %.6f %.6f %.6f\n", r * sin(p) * cos(a), -r * sin(p) * sin(a), r * cos(p)
        }
    }
    print "v 0 0 -1"
    bottom = 2 + (stacks - 1) * slices
    for (k = 0; k < slices; k++) printf "f 1 %d %d\n", 2 + (k + 1) % slices, 2 + k
    for (s = 1; s + 1 < stacks; s++) {
        for (k = 0; k < slices; k++) {
            a = 2 + (s - 1) * slices + k; b = 2 + (s - 1) * slices + (k + 1) % slices
            c = 2 + s * slices + (k + 1) % slices; d = 2 + s * slices + k
            printf "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d
        }
    }
    for (k = 0; k < slices; k++) {
        printf "f %d %d %d\n", bottom, 2 + (stacks - 2) * slices + k, 2 + (stacks - 2) * slices + (k + 1) % slices
    }
}' > "$tmp/ridges.obj"

"$glint" convert "$tmp/ridges.obj" -o "$tmp/ridges.plg" --up z
"$glint" render "$tmp/ridges.plg" -o "$here/convert-example.png" --env "$here/../../assets/env.map"
