#!/usr/bin/env bash
# Configures a sanitizer build folder (./test's two, the window checks', tools/tsan-game.sh's) with
# Clang, which compiles the unoptimised test sources in about half of GCC's time
# (docs/running.md). A folder made here is made with Ninja, which compiles a program's sources
# while the libraries it links still compile; a folder configured before keeps its generator. One
# configured with another compiler is configured afresh: CMake, told of a new compiler, would
# empty the cache and drop the options given with it (the sanitizers among them).
#   tools/sanitizer-configure.sh <build folder> [cmake option ...]
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: tools/sanitizer-configure.sh <build folder> [cmake option ...]   configures a sanitizer build with Clang"; }
case "${1:-}" in
  --help | -h) usage; exit 0 ;;
  "" | -*) usage >&2; exit 2 ;;
esac
build=$1
shift
cache="$build/CMakeCache.txt"
# Only a build folder of this tree is configured afresh: another project's cache is left as it is.
# CMake keeps the tree's path as it was given, through a link or not, so both are resolved.
if [ -f "$cache" ]; then
  home="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")"
  if [ -z "$home" ] || [ "$(realpath -e -- "$home" 2>/dev/null || true)" != "$(pwd -P)" ]; then
    echo "tools/sanitizer-configure.sh: $build is the build folder of another source tree: nothing done" >&2
    exit 1
  fi
fi
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?clang++$' "$cache"; then
  echo "tools/sanitizer-configure.sh: $build was configured with another compiler: configuring it afresh with Clang"
  rm -rf "$cache" "$build/CMakeFiles"
fi
generator=()
if [ ! -f "$cache" ]; then generator=(-GNinja); fi
cmake -S . -B "$build" ${generator[@]+"${generator[@]}"} -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@" >/dev/null
