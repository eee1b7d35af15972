#!/usr/bin/env bash
# Saves the levels of Assets/Levels again through the level editor's own save (every level, or
# those named), so that they are kept in the form the editor writes. Builds the tool in the
# release build folder first.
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
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build build/release -j4 --target level_resave
cd bin
exec ./level_resave "$@"
