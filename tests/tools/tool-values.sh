#!/usr/bin/env bash
# The writing tools given values they cannot make sense of: each case ends the tool with a failure,
# a line on standard error naming the value, and no file written; a sound value beside them is
# written.
#   tool-values.sh <mediawriter> <modelwriter>
set -uo pipefail
mediawriter=$1
modelwriter=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
: >"$scratch/empty.model"
printf 'mesh a\nv 0 0 0 0 0 1 0 0 7\nend\n' >"$scratch/extra.model"
printf 'mesh a\nv 0 0 0 0 0 1 0 0\nv 1 0 0 0 0 1 1 0\nv 0 1 0 0 0 1 0 1\nf 0 1 2\nend\n' >"$scratch/triangle.model"

# Each case: the tool and its arguments (the output file is "$out"), then after a '|' the words
# standard error must hold.
cases=(
  "$mediawriter \$out --sine 440 --seconds -5|--seconds -5 is not a number from 0.001 to 3600"
  "$mediawriter \$out --sine 1e300|--sine 1e300 is not a number from 0.001 to 192000"
  "$mediawriter \$out --sine nan|--sine nan is not a number"
  "$mediawriter \$out --sine 440 --seconds inf|--seconds inf is not a number"
  "$mediawriter \$out --sine 440 --seconds 1x|--seconds 1x is not a number"
  "$mediawriter \$out --sine 440 --rate 0|--rate 0 is not a whole number from 1000 to 384000"
  "$mediawriter \$out --sine 440 --rate 44100.5|--rate 44100.5 is not a whole number"
  "$mediawriter \$out --sine 440 --channels 9|--channels 9 is not a whole number from 1 to 6"
  "$mediawriter \$out --sine 440 --amplitude 3|--amplitude 3 is not a number from 0 to 1"
  "$mediawriter \$out --sine 30000|--sine 30000 is above half the rate (24000 Hz)"
  "$mediawriter \$out --sine 440 --seconds 3600 --rate 384000|makes 1382400000 samples"
  "$mediawriter \$out --sine 440 --loop -1 10|--loop -1 is not a whole number from 0 to 4294967295"
  "$mediawriter \$out --sine 440 --seconds 1 --loop 10 96000|--loop 10 96000 is not a span of the sound's 48000 frames"
  "$mediawriter \$out --sine 440 --seconds 1 --cue 1 50000|--cue 1 50000 lies past the sound's 48000 frames"
  "$modelwriter /dev/null \$out|/dev/null: the description holds no mesh"
  "$modelwriter $scratch/empty.model \$out|empty.model: the description holds no mesh"
  "$modelwriter $scratch/extra.model \$out|extra.model: line 2: a vertex takes 8 numbers, not 7 after them"
)
failures=0
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
for case in "${cases[@]}"; do
  failed=0
  command=${case%%|*}
  said=${case#*|}
  out=$scratch/out.bin
  rm -f "$out"
  read -r -a words <<<"${command//\$out/$out}"
  "${words[@]}" >/dev/null 2>"$scratch/err" </dev/null
  status=$?
  [ "$status" -eq 1 ] || fail "$command exits $status"
  grep -qF -- "$said" "$scratch/err" || fail "$command: standard error lacks \"$said\": $(head -c 300 "$scratch/err")"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "$command: not one line: $(head -c 300 "$scratch/err")"
  [ ! -e "$out" ] || fail "$command wrote $out"
  failures=$((failures + failed))
done
# Sound values still write.
failed=0
for command in "$mediawriter $scratch/good.med --sine 440 --seconds 0.5 --loop 0 24000 --cue 1 100" \
  "$modelwriter $scratch/triangle.model $scratch/good.bin"; do
  read -r -a words <<<"$command"
  "${words[@]}" 2>"$scratch/err" || fail "$command: $(head -c 300 "$scratch/err")"
done
[ -s "$scratch/good.med" ] && [ -s "$scratch/good.bin" ] || fail "a sound value wrote no file"
failures=$((failures + failed))
total=$((${#cases[@]} + 1))
echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
