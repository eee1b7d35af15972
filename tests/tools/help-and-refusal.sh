#!/usr/bin/env bash
# Every tool of the project, the entry scripts and the game, each asked for --help and given an
# option it does not know, in a scratch copy of the source tree: --help prints a usage on standard
# output and succeeds, the unknown option fails with the usage on standard error, and neither
# changes, adds or removes a file of the copy. ./run and the game, which take no word but an
# option's value, refuse a bare word (a mistyped option) and a value their usage does not allow
# the same way, with exit code 2.
#   help-and-refusal.sh <source tree> <game executable> <tool executable>...
# The tool executables (the level saver, the sample and sound writers) run from the copy's bin/,
# as the game does.
set -uo pipefail
source=$1
game=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/tree
mkdir -p "$copy"
tar -C "$source" --exclude=./build --exclude=./bin --exclude=./.git -cf - . | tar -C "$copy" -xf -
mkdir -p "$copy/bin"
cp "$game" "$@" "$copy/bin/"

# The scripts run from the copy's root, the executables from its bin/.
cases=(./run ./test tools/format.sh tools/install-deps.sh tools/resave-levels.sh tools/damage-campaign.sh
       tools/make-samples.sh tools/compile-alone.sh tools/sanitizer-configure.sh tools/test-twice.sh tools/tsan-game.sh
       tools/window-bench.sh tools/editor-stress.sh
       tools/window-check.sh tools/window-play.sh tools/on-display.sh tools/unreferenced-names.py
       tools/include-floors.py tools/alone-commands.py tools/samplebanks/make-sound.sh tools/vorbispacker/make-library.sh
       "python3 tools/modelwriter/sample_models.py" "python3 tools/sampletextures/make_sample_textures.py"
       "bin/$(basename "$game")")
for tool in "$@"; do cases+=("bin/$(basename "$tool")"); done

# Every entry with its size and modification time: a file written again shows, even unchanged.
snapshot() { (cd "$copy" && find . -printf '%p %s %T@\n' | sort); }
before=$(snapshot)
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
for case in "${cases[@]}"; do
  read -r -a command <<<"$case"
  folder=$copy
  if [[ ${command[0]} == bin/* ]]; then
    folder=$copy/bin
    command[0]=./${command[0]#bin/}
  fi
  options=(--help --no-such-option)
  [ "$case" = ./run ] || [ "$case" = "bin/$(basename "$game")" ] && options+=(window)
  for option in "${options[@]}"; do
    (cd "$folder" && timeout 60 "${command[@]}" "$option" >"$scratch/out" 2>"$scratch/err" </dev/null)
    status=$?
    if [ "$option" = --help ]; then
      [ "$status" -eq 0 ] || fail "$case --help exits $status: $(head -c 300 "$scratch/err")"
      grep -qi usage "$scratch/out" || fail "$case --help prints no usage on standard output"
    elif [ "$option" = window ]; then
      [ "$status" -eq 2 ] || fail "$case $option exits $status"
      grep -qi usage "$scratch/err" || fail "$case $option prints no usage on standard error"
    else
      [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$case --no-such-option exits $status"
      grep -qi usage "$scratch/err" || fail "$case --no-such-option prints no usage on standard error"
    fi
    after=$(snapshot)
    if [ "$after" != "$before" ]; then
      fail "$case $option changed the tree: $(diff <(echo "$before") <(echo "$after") | head -5)"
      before=$after
    fi
  done
done
# ./run and the game refuse values the usage does not allow alike, before anything is installed,
# built or run: the bounds that would bound nothing, numbers their fields cannot hold, an option
# given twice, both bounds.
values=("--frames 0" "--frames 1x" "--seconds 0" "--seconds 1e-400" "--seconds 1e999" "--seed 4294967296"
        "--frames 5 --frames 7" "--frames 5 --seconds 2")
for case in ./run "bin/$(basename "$game")"; do
  folder=$copy
  command=("$case")
  if [[ $case == bin/* ]]; then
    folder=$copy/bin
    command=("./${case#bin/}")
  fi
  for value in "${values[@]}"; do
    read -r -a words <<<"$value"
    (cd "$folder" && timeout 60 "${command[@]}" "${words[@]}" >"$scratch/out" 2>"$scratch/err" </dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "$case $value exits $status"
    grep -qi usage "$scratch/err" || fail "$case $value prints no usage on standard error"
    after=$(snapshot)
    if [ "$after" != "$before" ]; then
      fail "$case $value changed the tree: $(diff <(echo "$before") <(echo "$after") | head -5)"
      before=$after
    fi
  done
done
echo "${#cases[@]} tools asked for --help and given an unknown option, ./run and the game ${#values[@]} bad values," \
  "$failures failures"
[ "$failures" -eq 0 ]
