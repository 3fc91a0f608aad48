#!/bin/sh
# Rebuilds the default environment, env.map in this folder: glint draws the
# procedural studio (sky, bright horizon, softbox highlights, tiled floor)
# as the viewer indexes it and packs it into 236 colours.
# Usage: assets/make_env_map.sh [path/to/glint]   (default: glint on PATH)
set -eu
glint=${1:-${GLINT:-glint}}
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$glint" envmap scene --size 1024 -o "$tmp/studio.png"
"$glint" envmap pack "$tmp/studio.png" -o env.map
"$glint" envmap info env.map
