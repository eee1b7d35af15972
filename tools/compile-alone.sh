#!/usr/bin/env bash
# Compiles every source of the game, its tools, tests, benchmarks and fuzz targets on its own, each
# one alone in a compiler run that only checks it (-fsyntax-only), so that a source leaning on what
# another source of its batch included is found. The game's builds compile their libraries in
# batches of sources (./run, ./test), where such a source compiles by chance; run this before
# handing work over. Configures build/alone once (a Debug build without batches, with its compile
# commands, the fuzz targets' entry points among them without the fuzzing engine: QV_FUZZ_ENTRIES)
# and prints each source that fails with the compiler's first errors; exits 1 when one fails, and
# when a source of the tree is compiled by no target of build/alone.
#   tools/compile-alone.sh [--alone-in <build folder>] [path filter, a regular expression]
#   e.g. tools/compile-alone.sh '^sound/'
# --alone-in leaves out the sources that the configured Ninja build in that folder already compiles
# alone, whole: first in its batch, where no other source has been read yet; and checks each of
# that build's batches once with this build's compiler, and each source that build compiles on its
# own (the programs' mains, the mix kernels, the tests' support), whatever the filter, so that its
# warnings stop every source that build compiles, the tests' included (tools/alone-commands.py).
# ./test passes its sanitizer build, made with Clang, which it then builds: GCC sees every source.
# QV_BUILD_JOBS=N runs N compilers at once (default: as many as there are cores).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: tools/compile-alone.sh [--alone-in <build folder>] [path filter]   compiles every source alone, only checking it (build/alone)"; }
case "${1:-}" in
  --help | -h) usage; exit 0 ;;
esac
alone_in=""
if [ "${1:-}" = --alone-in ]; then
  if [ $# -lt 2 ] || [ ! -f "$2/build.ninja" ]; then
    usage >&2
    echo "tools/compile-alone.sh: --alone-in needs a configured Ninja build folder" >&2
    exit 2
  fi
  alone_in="$2"
  shift 2
fi
case "$#:${1:-}" in
  0: | 1:[!-]*) ;;
  *) usage >&2; exit 2 ;;
esac
filter="${1:-.}"
./tools/install-deps.sh
jobs="${QV_BUILD_JOBS:-$(nproc)}"
build=build/alone
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQV_BATCHES=OFF -DQV_TESTS=ON -DQV_BENCH=ON -DQV_WERROR=ON \
      -DQV_FUZZ_ENTRIES=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# One line per check, quoted for the shell: its folder, what it checks, then the command the build
# runs for it with the output and the dependency files left out and -fsyntax-only added.
commands="$build/alone-commands.txt"
batched=()
if [ -n "$alone_in" ]; then
  ninja -C "$alone_in" -t compdb >"$build/batched-commands.json"
  batched=(--batched-build "$build/batched-commands.json")
fi
tools/alone-commands.py "$build/compile_commands.json" "$PWD" "$filter" ${batched[@]+"${batched[@]}"} >"$commands"
total="$(wc -l <"$commands")"
echo "Checking $total sources alone or batches with $jobs jobs"
failed="$build/alone-failed"
rm -rf "$failed"
mkdir -p "$failed"
export failed
# Each failing source leaves a file of its first errors, named after it.
# shellcheck disable=SC2016
xargs -r -d '\n' -n 1 -P "$jobs" sh -c '
  eval "set -- $1"
  directory="$1" source="$2"
  shift 2
  if ! errors="$(cd "$directory" && "$@" 2>&1)"; then
    { echo "== $source"; printf "%s\n" "$errors" | grep -m 5 "error"; } >"$failed/$(echo "$source" | tr / _)"
  fi' sh <"$commands"
count="$(find "$failed" -type f | wc -l)"
if [ "$count" -gt 0 ]; then
  cat "$failed"/*
  echo "$count of $total sources or batches do not compile alone"
  exit 1
fi
echo "All $total sources and batches compile alone"
