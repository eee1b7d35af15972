#!/usr/bin/env bash
# Runs every test program of a built test folder twice in one process, its tests in shuffled
# order (--gtest_repeat=2 --gtest_shuffle): a test that leans on state an earlier test left
# behind, or leaves state a later one trips on, fails in the second round or in another order.
#   tools/test-twice.sh [build folder, default build/test] [test options, e.g. --gtest_filter=...]
# The programs run side by side, one a core (QV_BUILD_JOBS=N: N at a time); the log of each is kept
# in <build>/twice/<program>.log and shown when it fails. GTEST_RANDOM_SEED chooses the order (the seed used is printed).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: tools/test-twice.sh [build folder, default build/test] [--gtest_... test options]"; }
for arg in "$@"; do
  case "$arg" in
    --help | -h) usage; exit 0 ;;
    --gtest_*) ;;
    -*) usage >&2; echo "tools/test-twice.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
build=build/test
if [ $# -gt 0 ] && [[ $1 != -* ]]; then build=$1; shift; fi
if [ ! -d "$build/tests" ]; then
  echo "No test programs in $build/tests: build the tests first (./test, or cmake --build $build)" >&2
  exit 1
fi
seed="${GTEST_RANDOM_SEED:-$((RANDOM % 99999 + 1))}"
echo "Test order seed: $seed (GTEST_RANDOM_SEED=$seed replays it)"
export QV_SOURCE_DIR="$PWD"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-system.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
logs="$(cd "$build" && pwd)/twice"
rm -rf "$logs"
mkdir -p "$logs"
# The display checks need a display of their own (tools/window-check.sh).
mapfile -t programs < <(find "$build/tests" -maxdepth 1 -name '*_tests' ! -name display_tests -type f -executable | sort)
# Runs one program in the folder CTest runs it in; prints its name when it fails.
run_one() {
  local program=$1 seed=$2 logs=$3
  shift 3
  local name
  name="$(basename "$program")"
  if ! (cd "$(dirname "$program")" && "./$name" --gtest_repeat=2 --gtest_shuffle --gtest_random_seed="$seed" "$@") \
    >"$logs/$name.log" 2>&1; then
    echo "$name"
  fi
}
export -f run_one
failed="$(printf '%s\n' "${programs[@]}" |
  xargs -P "${QV_BUILD_JOBS:-$(nproc)}" -I{} bash -c 'run_one "$@"' _ {} "$seed" "$logs" "$@")"
if [ -n "$failed" ]; then
  for name in $failed; do
    echo "=== $name (seed $seed) failed; its log, $logs/$name.log, ends:"
    tail -n 60 "$logs/$name.log"
  done
  exit 1
fi
echo "Every test program passed twice in one process (${#programs[@]} programs, seed $seed)"
