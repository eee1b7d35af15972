#!/usr/bin/env bash
# The level editor worked hard in a window for minutes, with a person's keys from the X server
# (xdotool) on the display it is started under (tools/on-display.sh opens one): the game goes into
# the world with the developer keys on, and then, round after round, the editor is switched on
# (F2, its bars on screen), a template chosen and placed (Space), moved and left (Space), the
# object under the cursor selected (Return) and deleted, the bars hidden and shown (Tab), another
# placed and left, the editor switched off, and the vehicle flown a little (no Escape: a key the
# editor missed in a slow frame would open the pause menu and leave the world); every few rounds a
# placed rock is left unsaved in the world with the bars showing for a while. At the end the window is closed (SIGTERM), which keeps the
# unsaved placements in a copy of the level. It fails when the game ends before its time, ends
# with a fault (a signal, a sanitizer's or the C library's heap report), or leaves no copy of the
# unsaved rock. A build without a sanitizer, run without a tool, is run with the C library's
# checking allocator: MALLOC_CHECK_=3 with libc_malloc_debug.so.0 preloaded, without which the C
# library ignores the variable. Before the game starts a probe that writes one byte past a block
# is run so and must abort, or the stress is refused; QV_STRESS_MALLOC_CHECK=0 runs without it
# (the summary then says the C library's default checks only ran). Any build may be run under a
# tool: QV_STRESS_RUNNER holds the command put before the game (e.g. "valgrind
# --suppressions=$PWD/tools/valgrind-system.supp --error-exitcode=99 --log-file=/tmp/vg-%p.log":
# the system's own reports suppressed, the others in that file, and any of them fails the run).
# The sanitizers and valgrind replace the allocator themselves: no checking allocator then.
#   tools/editor-stress.sh <game executable> [seconds of stress, default 300] [log folder]
# The game's log, summary and the runner's report are kept in the log folder when one is given.
# QV_PLAY_PACE (default 1) stretches every wait, for a slower build or runner.
set -euo pipefail
usage() { echo "usage: tools/editor-stress.sh <game executable> [seconds, default 300] [log folder]   works the level editor in a window on \$DISPLAY"; }
case "${1:-}" in --help | -h) usage; exit 0 ;; esac
if [ $# -lt 1 ] || [ $# -gt 3 ] || [[ $1 == -* ]] || [ ! -f "$1" ] || [ ! -x "$1" ] ||
   { [ $# -ge 2 ] && ! [[ $2 =~ ^[1-9][0-9]*$ ]]; }; then
  usage >&2
  echo "tools/editor-stress.sh: needs the game's executable and a whole number of seconds" >&2
  exit 2
fi
[ -n "${DISPLAY:-}" ] || { echo "tools/editor-stress.sh: no display (run it under tools/on-display.sh)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "tools/editor-stress.sh: xdotool is not installed" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
game=$(realpath "$1")
stress=${2:-300}
keep=${3:-}
pace=${QV_PLAY_PACE:-1}
paced() { awk -v s="$1" -v p="$pace" 'BEGIN { printf "%.2f", s * p }'; }
read -r -a runner <<<"${QV_STRESS_RUNNER:-}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cp -r "$root/Assets" "$root/Graphics" "$data/"
mkdir "$data/bin"
# A small window keeps the software renderer's frames quick.
sed -i 's/^Width=.*/Width=320/; s/^Height=.*/Height=200/' "$data/Assets/Config/config.ini"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The checking allocator, where nothing else replaces the allocator; proven on by a probe.
sanitized=0
if grep -aqE '__(asan|tsan|msan)_init' "$game"; then sanitized=1; fi
if [ ${#runner[@]} -eq 0 ] && [ "$sanitized" = 0 ]; then malloc_check=${QV_STRESS_MALLOC_CHECK:-1}; else malloc_check=0; fi
allocator=()
checks="the C library's default heap checks only"
if [ "$malloc_check" = 1 ]; then
  allocator=(env LD_PRELOAD="libc_malloc_debug.so.0${LD_PRELOAD:+:$LD_PRELOAD}" MALLOC_CHECK_=3)
  printf '#include <stdlib.h>\nint main(void) {\n  char *block = malloc(24);\n  if (!block) return 2;\n  block[24] = 1;\n  free(block);\n  return 0;\n}\n' \
    >"$data/probe.c"
  probe_status=0
  if ! "${CC:-cc}" -O0 -w -o "$data/probe" "$data/probe.c" 2>"$data/probe.log"; then
    probe_status=none
  else
    "${allocator[@]}" "$data/probe" 2>>"$data/probe.log" || probe_status=$?
  fi
  # 134: stopped by SIGABRT, as the checking allocator stops a program that wrote past a block.
  if [ "$probe_status" != 134 ]; then
    cat "$data/probe.log" >&2
    echo "tools/editor-stress.sh: the C library's checking allocator is not active here (a probe that writes one byte past a block ended with \"$probe_status\", not SIGABRT): QV_STRESS_MALLOC_CHECK=0 runs without it" >&2
    exit 2
  fi
  checks="the C library's checking allocator (libc_malloc_debug.so.0, MALLOC_CHECK_=3; its probe aborted)"
fi
(cd "$data/bin" && exec ${allocator[@]+"${allocator[@]}"} "${runner[@]}" "$game" --window --dev-keys --into-world \
  >"$data/summary.txt" 2>"$data/log.txt") &
pid=$!
window=
until [ -n "$window" ]; do
  kill -0 "$pid" 2>/dev/null || break
  window=$(xdotool search --onlyvisible --name . 2>/dev/null | head -1) || true
  sleep 0.5
done
# A key is held for a few frames of the slowest runner, so no frame misses it.
tap() { hold "$1" 0.15 && sleep "$(paced 0.3)"; }
hold() { xdotool keydown "$1" && sleep "$(paced "$2")" && xdotool keyup "$1"; }
alive() { kill -0 "$pid" 2>/dev/null; }
rounds=0
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window" || true
  # Past the intro (31.2 s of game time) and the first pause menu into flight.
  sleep "$(paced 45)"
  end=$((SECONDS + stress))
  while alive && [ "$SECONDS" -lt "$end" ]; do
    rounds=$((rounds + 1))
    tap F2
    tap Right
    tap space
    hold w 0.5
    tap space
    tap Return
    tap Delete
    tap Tab
    tap Tab
    tap Right
    tap space
    hold d 0.3
    tap space
    if [ $((rounds % 5)) -eq 0 ]; then
      # A rock placed and left in the world unsaved, the bars on screen, for a while.
      sleep "$(paced 20)"
    fi
    tap F2
    hold space 1
  done
  # The last round leaves the editor on with a placement unsaved, as the seen fault had it.
  alive && tap F2 && tap space && sleep "$(paced 5)"
fi
alive && kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ -z "$keep" ] || { mkdir -p "$keep" && cp "$data/summary.txt" "$data/log.txt" "$keep/"; }
echo "tools/editor-stress.sh: $rounds rounds in $stress s, the game ended with status $status; heap checks: $checks"
cat "$data/summary.txt"
failed=0
# A window closed by SIGTERM ends the game "stopped by SIGTERM" (143), or failed (1) for data it
# could not read; anything else is a fault.
case "$status" in 143 | 1) ;; *) failed=1 ;; esac
if grep -Eq 'ERROR: (Address|Leak|Thread)Sanitizer|WARNING: ThreadSanitizer|runtime error:|malloc\(\)|realloc\(\)|free\(\)|corrupted|Invalid (read|write)|definitely lost' \
  "$data/log.txt"; then
  failed=1
fi
[ "$rounds" -gt 0 ] || { echo "tools/editor-stress.sh: the window never showed" >&2; failed=1; }
if [ "$rounds" -gt 0 ] && ! ls -d "$data"/Assets/Levels/World_v6/save_* >/dev/null 2>&1; then
  echo "tools/editor-stress.sh: no copy of the unsaved placements was kept" >&2
  failed=1
fi
if [ "$failed" != 0 ]; then
  tail -n 60 "$data/log.txt" >&2
  echo "tools/editor-stress.sh: the editor's stress ended in a fault" >&2
  exit 1
fi
