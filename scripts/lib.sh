# What the project's scripts share; sourced, not run:
#   . "$(dirname "$0")/lib.sh"
#
#   JOBS=N   parallel build and test jobs of every script (default: all cores)

: "${JOBS:=$(nproc)}"
export JOBS

# The top of the checkout this file belongs to.
GLINT_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the missing packages of scripts/deps' set SET (run or test) once
# per command: a script that another script called finds the set already
# checked in GLINT_PACKAGES_CHECKED, which names the sets checked so far.
need_packages() {
  local set_name=$1
  case " ${GLINT_PACKAGES_CHECKED:-} " in
    *" $set_name "* | *" test "*) return 0 ;;
  esac
  "$GLINT_TOP/scripts/deps" "$set_name"
  GLINT_PACKAGES_CHECKED="${GLINT_PACKAGES_CHECKED:-} $set_name"
  export GLINT_PACKAGES_CHECKED
}

# Configures the CMake preset PRESET (its messages on standard error only:
# warnings and errors) and builds it with JOBS jobs; further arguments go to
# `cmake --build`, e.g. --target NAME.
build_preset() {
  local preset=$1
  shift
  (cd "$GLINT_TOP" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$JOBS" "$@")
}
