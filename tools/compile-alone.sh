#!/usr/bin/env bash
# Compiles every source of the game, its tools, tests and benchmarks on its own, each one alone in
# a compiler run that only checks it (-fsyntax-only), so that a source leaning on what another
# source of its batch included is found. The game's builds compile their libraries in batches of
# sources (./run, ./test), where such a source compiles by chance; run this before handing work
# over. Configures build/alone once (a Debug build without batches, with its compile commands)
# and prints each source that fails with the compiler's first errors; exits 1 when one fails.
#   tools/compile-alone.sh [path filter, a regular expression]   e.g. tools/compile-alone.sh '^sound/'
# QV_BUILD_JOBS=N runs N compilers at once (default: as many as there are cores).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: tools/compile-alone.sh [path filter]   compiles every source alone, only checking it (build/alone)"; }
case "$#:${1:-}" in
  0: | 1:[!-]*) ;;
  1:--help | 1:-h) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
filter="${1:-.}"
./tools/install-deps.sh
jobs="${QV_BUILD_JOBS:-$(nproc)}"
build=build/alone
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQV_BATCHES=OFF -DQV_TESTS=ON -DQV_BENCH=ON -DQV_WERROR=ON \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# One line per source, quoted for the shell: its folder, the source, then the command the build
# runs for it with the output and the dependency files left out and -fsyntax-only added.
commands="$build/alone-commands.txt"
python3 - "$build/compile_commands.json" "$PWD" "$filter" >"$commands" <<'EOF'
import json, os, re, shlex, sys
entries, root, pattern = json.load(open(sys.argv[1])), sys.argv[2], re.compile(sys.argv[3])
# The test programs' sources compile in batches in every build: each source of a batch (the
# batch's file includes them) takes the batch's command.
include = re.compile(r'#include "([^"]+)"')
for entry in entries:
    words = entry.get("arguments") or shlex.split(entry["command"])
    sources = [entry["file"]]
    if os.path.relpath(entry["file"], root).startswith("build/"):
        with open(entry["file"]) as batch:
            sources = include.findall(batch.read())
    for path in sources:
        source = os.path.relpath(path, root)
        if source.startswith("build/") or not pattern.search(source):
            continue
        kept, skip = [], False
        for word in words:
            if skip:
                skip = False
            elif word in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif word not in ("-c", "-MD", "-MMD") and not (word.endswith("ccache") and not kept):
                kept.append(path if word == entry["file"] else word)
        print(shlex.join([entry["directory"], source] + kept + ["-fsyntax-only"]))
EOF
total="$(wc -l <"$commands")"
echo "Compiling $total sources alone with $jobs jobs"
failed="$build/alone-failed"
rm -rf "$failed"
mkdir -p "$failed"
export failed
# Each failing source leaves a file of its first errors, named after it.
# shellcheck disable=SC2016
xargs -d '\n' -n 1 -P "$jobs" sh -c '
  eval "set -- $1"
  directory="$1" source="$2"
  shift 2
  if ! errors="$(cd "$directory" && "$@" 2>&1)"; then
    { echo "== $source"; printf "%s\n" "$errors" | grep -m 5 "error"; } >"$failed/$(echo "$source" | tr / _)"
  fi' sh <"$commands"
count="$(find "$failed" -type f | wc -l)"
if [ "$count" -gt 0 ]; then
  cat "$failed"/*
  echo "$count of $total sources do not compile alone"
  exit 1
fi
echo "All $total sources compile alone"
