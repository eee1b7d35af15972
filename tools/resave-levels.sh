#!/usr/bin/env bash
# Saves the levels of Assets/Levels again through the level editor's own save (every level, or
# those named), so that they are kept in the form the editor writes. Builds the tool in the
# release build folder ./run uses first. Ctrl-C (or SIGTERM) while the levels are saved lets the
# level under way finish and begins no other, as the game finishes what it saves on a quit signal.
#   tools/resave-levels.sh [level ...]
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: tools/resave-levels.sh [level ...]   saves the levels of Assets/Levels again (all without names)"; }
for name in "$@"; do
  case "$name" in --help | -h) usage; exit 0 ;; esac
done
# Only levels that are there: a name of none is refused before anything is built or written.
for name in "$@"; do
  if [[ $name == */* || ! -f Assets/Levels/$name/objects.xml ]]; then
    usage >&2
    echo "tools/resave-levels.sh: no level $name in Assets/Levels" >&2
    exit 2
  fi
done
# The release build folder as ./run configures it (Ninja, batches, programs into bin/), so that
# neither makes it anew for the other. QV_BUILD_JOBS=N builds with N jobs (default: every core).
if [ -f build/release/CMakeCache.txt ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=Ninja" build/release/CMakeCache.txt; then
  rm -rf build/release
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF -DQV_BATCHES=ON \
  -DQV_BIN_DIR="$PWD/bin" >/dev/null
cmake --build build/release -j"${QV_BUILD_JOBS:-$(nproc)}" --target level_resave
cd bin
exec ./level_resave "$@"
