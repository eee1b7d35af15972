#!/usr/bin/env bash
# tools/editor-stress.sh runs a build without a sanitizer, without a tool before it, on the C
# library's checking allocator, proven on before the game starts: here a stand-in for the game that
# writes one byte past a block is stopped by it, the window's keys going to a stand-in for xdotool.
# Where the probe cannot show the allocator on, the stress is refused; under a tool the summary
# says that the C library's default checks alone ran.
#   editor-stress-heap-checks.sh <source tree>
set -uo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
mkdir -p "$scratch/path"
# The window is there at once, and every key goes nowhere.
printf '#!/bin/sh\n[ "$1" != search ] || echo 1\n' >"$scratch/path/xdotool"
chmod +x "$scratch/path/xdotool"
printf '#include <stdlib.h>\n#include <unistd.h>\nint main(void) {\n  char *block = malloc(16);\n  if (!block) return 2;\n  block[16] = 1;\n  free(block);\n  sleep(1);\n  return 0;\n}\n' \
  >"$scratch/game.c"
cc -O0 -w -o "$scratch/game" "$scratch/game.c" || { echo "FAILED: no C compiler for the stand-in game"; exit 1; }
stress() { PATH="$scratch/path:$PATH" DISPLAY=:0 QV_PLAY_PACE=0.01 "$@" "$source/tools/editor-stress.sh" "$scratch/game" 1 2>&1; }

out=$(stress env)
status=$?
[ "$status" = 1 ] || fail "a write past a block: exit $status, not 1"
grep -q "the game ended with status 134; heap checks: the C library's checking allocator" <<<"$out" ||
  fail "a write past a block was not stopped by the checking allocator: $out"

out=$(stress env CC=false)
status=$?
[ "$status" = 2 ] || fail "no probe: exit $status, not 2"
grep -q "the C library's checking allocator is not active here" <<<"$out" || fail "no probe: $out"
! grep -q "rounds in" <<<"$out" || fail "no probe, yet the game ran: $out"

out=$(stress env QV_STRESS_RUNNER=env)
grep -q "heap checks: the C library's default heap checks only" <<<"$out" || fail "under a tool: $out"
! grep -q "status 134" <<<"$out" || fail "under a tool the checking allocator was on: $out"

[ "$failures" = 0 ] || exit 1
echo "editor-stress heap checks: all cases passed"
