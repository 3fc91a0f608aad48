#!/usr/bin/env bash
# scripts/run takes its FILE relative to the folder it was started in, though
# the viewer itself runs in assets/. Runs a copy of the script in a scratch
# checkout whose package check, build and viewer are stand-ins: the viewer
# says which of its arguments it can open from where it runs.
#   run_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

top=$scratch/checkout
mkdir -p "$top/scripts" "$top/assets/objects" "$top/build/viewer/platform/qt" "$scratch/bin" \
  "$scratch/elsewhere/sub dir"
cp "$source_dir/scripts/run" "$source_dir/scripts/lib.sh" "$top/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$top/scripts/deps"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
cat >"$top/build/viewer/platform/qt/glintvale" <<'VIEWER'
#!/bin/sh
for name in "$@"; do
  if [ -r "$name" ]; then echo "opens $name"; else echo "cannot open $name"; fi
done
VIEWER
chmod +x "$top/scripts/deps" "$scratch/bin/cmake" "$top/build/viewer/platform/qt/glintvale"
touch "$top/assets/objects/torus15k.plg" "$top/assets/objects/knot.plg" "$scratch/elsewhere/sub dir/cube.plg"

failures=0
# expect FOLDER EXPECTED ARGUMENTS...: scripts/run started in FOLDER prints EXPECTED.
expect() {
  local folder=$1 expected=$2
  shift 2
  local got
  got=$(cd "$folder" && PATH="$scratch/bin:$PATH" DISPLAY=:0 "$@" 2>&1) || true
  if [ "$got" != "$expected" ]; then
    echo "FAIL: in $folder, $*" >&2
    echo "  expected: $expected" >&2
    echo "  got:      $got" >&2
    failures=$((failures + 1))
  fi
}

expect "$top" "opens $top/assets/objects/knot.plg" scripts/run assets/objects/knot.plg
expect "$scratch/elsewhere" "opens $scratch/elsewhere/sub dir/cube.plg" ../checkout/scripts/run "sub dir/cube.plg"
expect "$scratch/elsewhere/sub dir" "opens $scratch/elsewhere/sub dir/./cube.plg" ../../checkout/scripts/run ./cube.plg
expect "$scratch" "opens $top/assets/objects/knot.plg" checkout/scripts/run "$top/assets/objects/knot.plg"
# A name relative to assets/ names nothing from the top.
expect "$top" "cannot open $top/objects/knot.plg" scripts/run objects/knot.plg
# With no file, the bundled sample, from assets/.
expect "$scratch/elsewhere" "opens objects/torus15k.plg" ../checkout/scripts/run
# Options reach the viewer as written.
expect "$scratch" "cannot open --help" checkout/scripts/run --help

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "scripts/run: every case passed"
