#!/bin/sh
# Rebuilds panorama-example.png: an equirectangular panorama drawn here with
# ImageMagick (a sky with a sun, a tiled ground, posts at the centre, the
# quarter turns and the seam, each labelled), packed with
# glint envmap pack --panorama and reflected on the sample sphere; the
# panorama, scaled down, above the frame.
# Usage: docs/images/panorama-example.sh [path/to/glint]   (default: glint on PATH)
set -eu
glint=${1:-${GLINT:-glint}}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 2048x512 gradient:'#1a4fa0-#bfe3ff' "$tmp/sky.png"
convert -size 2048x512 pattern:checkerboard -scale 400% -crop 2048x512+0+0 +repage \
  -fill '#6b4a2a' -colorize 60 "$tmp/ground.png"
convert "$tmp/sky.png" "$tmp/ground.png" -append \
  -fill '#ffef80' -draw 'circle 1024,200 1024,260' \
  -fill red -draw 'rectangle 980,380 1068,620' \
  -fill green -draw 'rectangle 1492,380 1580,620' \
  -fill yellow -draw 'rectangle 468,380 556,620' \
  -fill magenta -draw 'rectangle 0,380 40,620' -draw 'rectangle 2008,380 2047,620' \
  -pointsize 90 -fill white -stroke black \
  -draw 'text 930,360 "CENTRE"' -draw 'text 1440,360 "RIGHT"' -draw 'text 420,360 "LEFT"' \
  "$tmp/panorama.png"
"$glint" envmap pack --panorama "$tmp/panorama.png" -o "$tmp/env.map"
"$glint" render "$here/../../assets/objects/sphere.plg" --distance 1300 --env "$tmp/env.map" -o "$tmp/frame.png" > /dev/null
convert "$tmp/panorama.png" -resize 600x300 "$tmp/small.png"
convert "$tmp/small.png" "$tmp/frame.png" -append -strip "$here/panorama-example.png"
