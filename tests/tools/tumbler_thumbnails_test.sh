#!/usr/bin/env bash
# Thumbnails in a real file manager's thumbnailer: the build installed into
# a private prefix, whose .thumbnailer file and MIME type tumbler (Xfce's
# thumbnail service) finds through XDG_DATA_DIRS, asked over its D-Bus
# interface on a private session bus for a folder of .plg objects. Each
# thumbnail must appear in the private cache, not be empty, and decode as
# a PNG. tumbler creates the output file, keeps it open and reads the
# picture back through that descriptor, so this holds glint's in-place
# write of an empty output.
#
#   tests/tools/tumbler_thumbnails_test.sh BUILD_DIR SOURCE_DIR GLINT
set -euo pipefail

build=$1
source=$2
glint=$3
tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd 2> /dev/null | head -n 1)
if [ -z "$tumblerd" ] || ! command -v dbus-run-session > /dev/null || ! command -v gdbus > /dev/null; then
  echo "tumbler, dbus-run-session or gdbus is missing (scripts/deps installs them)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/glint-tumbler.XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
update-mime-database "$prefix/share/mime"

mkdir -p "$work/home" "$work/objects"
cp "$source"/assets/objects/*.plg "$work/objects/"
export HOME=$work/home XDG_CACHE_HOME=$work/home/cache XDG_CONFIG_HOME=$work/home/config
export XDG_DATA_HOME=$work/home/data XDG_DATA_DIRS=$prefix/share:/usr/local/share:/usr/share
export WORK=$work

# One Queue call for every object, then the cache is watched until each
# thumbnail is there (tumbler writes it under the MD5 of the file's URI).
dbus-run-session -- bash -c '
  set -euo pipefail
  uris=() mimes=()
  for file in "$WORK"/objects/*.plg; do
    uris+=("'"'"'file://$file'"'"'")
    mimes+=("'"'"'model/x-plg'"'"'")
  done
  list() { local IFS=,; echo "[$*]"; }
  gdbus call --session --dest org.freedesktop.thumbnails.Thumbnailer1 \
    --object-path /org/freedesktop/thumbnails/Thumbnailer1 \
    --method org.freedesktop.thumbnails.Thumbnailer1.Queue \
    "$(list "${uris[@]}")" "$(list "${mimes[@]}")" normal default 0 > /dev/null
  for ((tick = 0; tick < 600; ++tick)); do
    missing=0
    for file in "$WORK"/objects/*.plg; do
      sum=$(printf "%s" "file://$file" | md5sum | cut -d" " -f1)
      [ -s "$XDG_CACHE_HOME/thumbnails/normal/$sum.png" ] || missing=$((missing + 1))
    done
    [ $missing -eq 0 ] && break
    sleep 0.1
  done
'

status=0
count=0
for file in "$work"/objects/*.plg; do
  count=$((count + 1))
  sum=$(printf '%s' "file://$file" | md5sum | cut -d' ' -f1)
  thumbnail=$XDG_CACHE_HOME/thumbnails/normal/$sum.png
  name=$(basename "$file")
  if [ ! -s "$thumbnail" ]; then
    echo "FAIL: no thumbnail of $name in $XDG_CACHE_HOME/thumbnails/normal" >&2
    status=1
    continue
  fi
  # glint reads PNG files with libpng, the whole picture: a damaged or cut
  # PNG is refused.
  if ! "$glint" envmap pack "$thumbnail" -o "$work/decoded.map" > "$work/decode.log" 2>&1; then
    echo "FAIL: the thumbnail of $name does not decode: $(cat "$work/decode.log")" >&2
    status=1
    continue
  fi
  echo "ok: $name -> $(stat -c %s "$thumbnail") bytes"
done
[ $count -ge 6 ] || { echo "FAIL: only $count objects" >&2; status=1; }
exit $status
