#!/bin/sh
# Rebuilds the sample objects of this folder with glint shape.
# Usage: assets/objects/regenerate.sh [path/to/glint]   (default: glint on PATH)
set -eu
glint=${1:-${GLINT:-glint}}
cd "$(dirname "$0")"

# The reference object for timing: a torus of exactly 15000 triangles and
# 7500 vertices, the viewer's triangle limit.
"$glint" shape torus --triangles 15000 --extent 850 --name torus15k -o torus15k.plg

# A cube of six four-point polygons.
"$glint" shape cube --extent 500 -o cube.plg
"$glint" shape uv-sphere --triangles 2400 --extent 600 --name sphere -o sphere.plg
"$glint" shape torus-knot --triangles 9000 --extent 800 --name knot -o knot.plg
"$glint" shape vase --triangles 5000 --extent 700 -o vase.plg

# Several objects in one file: a ball, a box of quads and a ring side by side
# as the initial view sees them (its screen x runs along the file's -z).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$glint" shape uv-sphere --triangles 1200 --extent 260 --name ball --at 0,0,620 -o "$tmp/ball.plg"
"$glint" shape cube --triangles 108 --extent 200 --name box --at 0,0,0 -o "$tmp/box.plg"
"$glint" shape torus --triangles 1800 --extent 260 --name ring --at 0,0,-620 -o "$tmp/ring.plg"
cat "$tmp/ball.plg" "$tmp/box.plg" "$tmp/ring.plg" > several.plg
