#!/usr/bin/env bash
# scripts/deps and what the scripts share in scripts/lib.sh, run from copies
# in a scratch checkout with stand-ins for apt-get, dpkg-query, sudo, npm and
# cmake that record how they were called:
# - the test set holds the whole run set, listed and installed;
# - need_packages asks scripts/deps once per set, and not for run after test;
# - build_preset configures the preset it names and hands every further
#   argument to `cmake --build` as it was given, stopping when the
#   configure step fails.
#   deps_and_lib_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

top=$scratch/checkout
bin=$scratch/bin
log=$scratch/log
mkdir -p "$top/scripts" "$top/tests/web" "$top/platform/web/importer" "$bin"
cp "$source_dir/scripts/deps" "$source_dir/scripts/lib.sh" "$top/scripts/"

# Each stand-in writes its name and its arguments, one a line, then <end>.
stand_in() {
  local name=$1 status=${2:-0}
  cat >"$bin/$name" <<STAND_IN
#!/usr/bin/env bash
{ echo "$name"; printf '%s\n' "\$@"; echo '<end>'; } >>"$log"
exit $status
STAND_IN
  chmod +x "$bin/$name"
}
stand_in apt-get
stand_in npm
stand_in dpkg-query 1 # nothing is installed
cat >"$bin/sudo" <<'SUDO'
#!/bin/sh
exec "$@"
SUDO
chmod +x "$bin/sudo"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The packages `apt-get install` was given in the log, one a line, sorted.
installed_packages() {
  awk '$0 == "<end>" { call = ""; taking = 0; next } call == "" { call = $0; next }
       call == "apt-get" && $0 == "install" { taking = 1; next } taking && $0 !~ /^-/ { print }' "$log" | sort
}

list_run=$(PATH="$bin:$PATH" "$top/scripts/deps" --list run | sort)
list_test=$(PATH="$bin:$PATH" "$top/scripts/deps" --list test | sort)
list_default=$(PATH="$bin:$PATH" "$top/scripts/deps" --list | sort)
[ -n "$list_run" ] || fail "the run set is empty"
[ "$list_default" = "$list_test" ] || fail "--list without a set is not the test set"
missing_from_test=$(comm -23 <(echo "$list_run") <(echo "$list_test"))
[ -z "$missing_from_test" ] || fail "the test set lacks run packages: $missing_from_test"
[ "$list_test" != "$list_run" ] || fail "the test set adds nothing to the run set"
for package in build-essential cmake qt6-base-dev libassimp-dev; do
  grep -qx "$package" <<<"$list_run" || fail "the run set lacks $package"
done
grep -qx libgtest-dev <<<"$list_run" && fail "the run set holds the tests' libgtest-dev"

# Installing: every package of the set is missing here, so each one asked for.
for set_name in run test; do
  : >"$log"
  PATH="$bin:$PATH" "$top/scripts/deps" "$set_name" >/dev/null || fail "scripts/deps $set_name failed"
  expected=$([ $set_name = run ] && echo "$list_run" || echo "$list_test")
  got=$(installed_packages)
  [ "$got" = "$expected" ] || fail "scripts/deps $set_name installs:
$got
  where its set is:
$expected"
done

status=0
PATH="$bin:$PATH" "$top/scripts/deps" everything >/dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fail "an unknown set gives status $status, not 2"

# need_packages, with scripts/deps itself a stand-in.
stand_in deps
mv "$bin/deps" "$top/scripts/deps"
checks() {
  (
    unset GLINT_PACKAGES_CHECKED
    . "$top/scripts/lib.sh"
    for set_name in "$@"; do need_packages "$set_name"; done
  )
  awk '/^deps$/ { getline; print }' "$log" | tr '\n' ' '
}
for case in "run run|run " "run test run|run test " "test run|test " "test test run|test "; do
  : >"$log"
  asked=${case%%|*}
  expected=${case#*|}
  # shellcheck disable=SC2086 # the sets are words
  got=$(checks $asked)
  [ "$got" = "$expected" ] || fail "need_packages $asked asks scripts/deps for '$got', not '$expected'"
done

# build_preset, with cmake a stand-in; its calls as one line each.
cmake_calls() {
  awk 'BEGIN { name = 1 } $0 == "<end>" { print line; line = ""; n = 0; name = 1; next }
       name { name = 0; next } { line = (n++ ? line "|" : "") $0 }' "$log"
}
build() {
  : >"$log"
  (
    . "$top/scripts/lib.sh"
    PATH="$bin:$PATH" JOBS=3 build_preset "$@"
  ) >/dev/null 2>&1
}
stand_in cmake
build viewer --target glintvale glint || fail "build_preset viewer failed"
expected='--preset|viewer
--build|--preset|viewer|-j|3|--target|glintvale|glint'
[ "$(cmake_calls)" = "$expected" ] || fail "build_preset viewer --target glintvale glint calls cmake as
$(cmake_calls)"
build release || fail "build_preset release failed"
expected='--preset|release
--build|--preset|release|-j|3'
[ "$(cmake_calls)" = "$expected" ] || fail "build_preset release calls cmake as
$(cmake_calls)"
build web --target 'a b' '' || fail "build_preset web failed"
expected='--preset|web
--build|--preset|web|-j|3|--target|a b|'
[ "$(cmake_calls)" = "$expected" ] || fail "build_preset web --target 'a b' '' calls cmake as
$(cmake_calls)"
stand_in cmake 1
status=0
build release || status=$?
[ $status -ne 0 ] || fail "build_preset succeeds when cmake fails"
[ "$(cmake_calls)" = '--preset|release' ] || fail "build_preset builds after a failed configure:
$(cmake_calls)"

if [ $failures -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "scripts/deps and scripts/lib.sh behave"
