#!/usr/bin/env bash
# The Debian package scripts/package makes: its contents and control fields
# read with dpkg-deb, then the package installed with apt-get into a fresh
# minimal Debian made with debootstrap, where the installed glint must run
# with nothing but what the package's Depends brought.
#
#   tests/e2e/debian_package_test.sh dist/glintvale_VERSION_ARCH.deb
#   PACKAGE_CHROOT=0   leaves out the fresh system (it needs root and
#                      Debian's archive, and takes about a minute)
set -euo pipefail

deb=$(realpath "$1")
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
step() { printf -- '-- %s\n' "$*"; }

step "contents of $(basename "$deb")"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/glint ./usr/bin/glintvale \
  ./usr/share/glintvale/env.map ./usr/share/glintvale/objects/torus15k.plg \
  ./usr/share/applications/glintvale.desktop ./usr/share/icons/hicolor/scalable/apps/glintvale.svg \
  ./usr/share/thumbnailers/glintvale.thumbnailer ./usr/share/mime/packages/glintvale.xml \
  ./usr/share/man/man1/glint.1.gz ./usr/share/man/man1/glintvale.1.gz \
  ./usr/share/bash-completion/completions/glint; do
  grep -qxF "$path" <<< "$contents" || fail "the package lacks $path"
done
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<< "$contents" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

step "control fields"
[ "$(dpkg-deb -f "$deb" Package)" = glintvale ] || fail "Package is not glintvale"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "glintvale_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
# Depends come from the binaries' libraries, with their versions.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libpng16-16 libgif7 libjpeg62-turbo libimagequant0 libassimp5; do
  pattern=$(sed 's/[+.]/\\&/g' <<< "$library")
  grep -qE "(^|, )$pattern \(>= [^)]+\)" <<< "$depends" || fail "Depends lacks $library: $depends"
done

step "lintian"
# No error and no warning: the package is what Debian's checker expects
# (copyright, changelog, maintainer, manual pages, desktop files).
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning "$deb" || fail "lintian: $(lintian "$deb" 2>&1 | grep -E '^(E|W):' | tr '\n' ' ')"
  changelog_version=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/glintvale/changelog.gz | gzip -dc |
    sed -n '1s/^glintvale (\([^)]*\)).*/\1/p')
  [ "$changelog_version" = "$version" ] || fail "changelog's newest entry is $changelog_version, the package $version"
else
  fail "lintian is not installed (scripts/deps installs it)"
fi

step "installed paths"
unpacked=$(mktemp -d)
cleanup_unpacked() { rm -rf "$unpacked"; }
trap cleanup_unpacked EXIT
dpkg-deb -x "$deb" "$unpacked"
# The install step writes paths into these two; they must be the system's,
# not those of the folder the package was staged in.
grep -qxF 'Exec="/usr/bin/glintvale"' "$unpacked/usr/share/applications/glintvale.desktop" ||
  fail "desktop entry: $(grep Exec "$unpacked/usr/share/applications/glintvale.desktop")"
grep -qxF 'Path=/usr/share/glintvale' "$unpacked/usr/share/applications/glintvale.desktop" || fail "desktop entry Path"
grep -qxF 'Exec="/usr/bin/glint" thumbnail --env "/usr/share/glintvale/env.map" --size %s %i %o' \
  "$unpacked/usr/share/thumbnailers/glintvale.thumbnailer" || fail "thumbnailer Exec"
desktop-file-validate "$unpacked/usr/share/applications/glintvale.desktop" || fail "desktop-file-validate"

if [ "${PACKAGE_CHROOT:-1}" = 0 ]; then
  step "fresh system left out (PACKAGE_CHROOT=0)"
  exit $status
fi
if [ "$(id -u)" != 0 ]; then
  step "fresh system left out: debootstrap and chroot need root"
  exit $status
fi

step "apt-get install into a fresh minimal Debian"
root=$(mktemp -d "${TMPDIR:-/tmp}/glintvale-chroot.XXXXXX")
# apt's download user must be able to reach the tree.
chmod 755 "$root"
cleanup() {
  if mountpoint -q "$root/proc"; then umount "$root/proc"; fi
  # Only a tree with nothing mounted in it is removed.
  if ! grep -qF " $root/" /proc/mounts; then rm -rf "$root"; fi
  cleanup_unpacked
}
trap cleanup EXIT
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2> /dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
started=$SECONDS
# The archive is across a network: a download cut short is tried again, in
# an emptied tree, before it counts as a failure of the package.
for attempt in 1 2 3; do
  if debootstrap --variant=minbase "$suite" "$root" "$mirror" > "$root.debootstrap.log" 2>&1; then
    break
  fi
  # A tree with something still mounted in it is never emptied.
  if [ $attempt -eq 3 ] || grep -qF " $root/" /proc/mounts; then
    cat "$root.debootstrap.log"
    rm -f "$root.debootstrap.log"
    exit 1
  fi
  echo "   debootstrap failed (attempt $attempt): $(tail -n 1 "$root.debootstrap.log")"
  find "$root" -mindepth 1 -delete
done
rm -f "$root.debootstrap.log"
echo "   debootstrap: $((SECONDS - started)) s"
# The installed programs find their data through /proc/self/exe, as on
# any running system.
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
started=$SECONDS
in_root apt-get -o Acquire::Retries=3 update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3 install -y -qq --no-install-recommends \
  "/tmp/$(basename "$deb")" > "$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log"; fail "apt-get install"; exit 1; }
echo "   apt-get install: $((SECONDS - started)) s"

step "the installed programs run"
help=$(in_root glint --help) || fail "glint --help"
if grep -q -- '--version' <<< "$help"; then
  in_root glint --version || fail "glint --version"
fi
# From a folder without env.map: the installed one, found beside bin/.
in_root sh -c 'cd /tmp && glint render /usr/share/glintvale/objects/cube.plg -o cube.png && test -s cube.png' ||
  fail "glint render from the installed data"
missing=$(in_root ldd /usr/bin/glintvale | grep 'not found' || true)
[ -z "$missing" ] || fail "the viewer lacks libraries: $missing"

if [ $status -eq 0 ]; then step "package ok"; else step "package FAILED"; fi
exit $status
