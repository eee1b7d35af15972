#!/usr/bin/env bash
# The writing tools given values they cannot make sense of, inputs they cannot use, or an output
# they cannot write: each case ends the tool with a failure, a line on standard error naming the
# value, and no file written; a sound value beside them is written.
#   tool-values.sh <mediawriter> <modelwriter> <sxpack> <qv_samplebanks> <vorbispacker> <physics_samples>
set -uo pipefail
source "$(dirname "$0")/tool-cases.sh"
: >"$scratch/empty.model"
printf 'mesh a\nv 0 0 0 0 0 1 0 0 7\nend\n' >"$scratch/extra.model"
printf 'mesh a\nv 0 0 0 0 0 1 0 0\nv 1 0 0 0 0 1 1 0\nv 0 1 0 0 0 1 0 1\nf 0 1 2\nend\n' >"$scratch/triangle.model"
mkdir -p "$scratch/banks" "$scratch/nothing" "$scratch/no-models"
printf 'bank' >"$scratch/banks/Init.bnk"
: >"$scratch/empty.txt"
printf '# no bank\n\n' >"$scratch/comments.txt"
printf 'bank A\nmax-voices 1e99\n' >"$scratch/voices-1e99.txt"
printf 'bank A\nmax-voices -5\n' >"$scratch/voices-5.txt"
printf 'bank A\nmax-voices 12 34\n' >"$scratch/voices-more.txt"
printf 'bank A\nstate-group Season 16abc\n' >"$scratch/state-16abc.txt"
# A sound on a bus no line gives: the game would refuse its whole bank.
printf 'bank A\nbus Effects\ntone T 440 1 -6\nsound Firefly_Sound T bus=Effect\n' >"$scratch/no-bus.txt"
# An Ogg Vorbis file of the system's sound theme (tools/install-deps.sh installs it).
ogg=/usr/share/sounds/freedesktop/stereo/bell.oga

# Each case: the tool and its arguments (the output file is "$out", the output folder "$dir",
# made empty before the case), then after a '|' the words standard error must hold.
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
  "$sxpack $scratch/banks \$out --block-size 2147483648|--block-size 2147483648 is not a whole number from 1 to 16384"
  "$sxpack $scratch/banks \$out --block-size 16abc|--block-size 16abc is not a whole number"
  "$sxpack $scratch/banks \$out --block-size 24|--block-size 24 is not a power of two"
  "$sxpack $scratch/banks \$out --block-size 16 --block-size 32|--block-size is given twice"
  "$sxpack $scratch/banks \$out --block-size|--block-size (nothing) is not a whole number"
  "$sxpack $scratch/nothing \$out|nothing holds no bank or medium to pack"
  "$samplebanks $scratch/voices-1e99.txt \$dir|voices-1e99.txt: line 2: cannot read \"max-voices 1e99\""
  "$samplebanks $scratch/voices-5.txt \$dir|voices-5.txt: line 2: cannot read \"max-voices -5\""
  "$samplebanks $scratch/voices-more.txt \$dir|voices-more.txt: line 2: \"34\" is more than max-voices takes"
  "$samplebanks $scratch/state-16abc.txt \$dir|state-16abc.txt: line 2: cannot read \"state-group Season 16abc\""
  "$samplebanks $scratch/no-bus.txt \$dir|no-bus.txt: line 4: cannot read \"sound Firefly_Sound T bus=Effect\": the bus of Firefly_Sound, Effect, is no bus given before it"
  "$samplebanks $scratch/empty.txt \$dir|empty.txt: describes no bank"
  "$samplebanks $scratch/comments.txt \$dir|comments.txt: describes no bank"
  "$vorbispacker pack $ogg \$dir/none/bell.med|cannot write $scratch/dir/none/bell.med: No such file or directory"
  "$physics \$dir $scratch/no-models|no model file $scratch/no-models/seasonal_island0.bin"
)
for case in "${cases[@]}"; do
  failed=0
  command=${case%%|*}
  said=${case#*|}
  out=$scratch/out.bin
  dir=$scratch/dir
  rm -rf "$out" "$dir"
  mkdir "$dir"
  words=${command//\$out/$out}
  read -r -a words <<<"${words//\$dir/$dir}"
  refused "$said" "${words[@]}"
  [ ! -e "$out" ] || fail "$command wrote $out"
  [ -z "$(ls -A "$dir")" ] || fail "$command wrote into $dir: $(ls -A "$dir" | head -3)"
  failures=$((failures + failed))
done
# Sound values still write.
failed=0
printf 'bank Good\nmax-voices 12\nstate-group Season 250\n' >"$scratch/good.txt"
mkdir "$scratch/good"
for command in "$mediawriter $scratch/good.med --sine 440 --seconds 0.5 --loop 0 24000 --cue 1 100" \
  "$modelwriter $scratch/triangle.model $scratch/good.bin" \
  "$sxpack $scratch/banks $scratch/good.sxpk --block-size 16384" \
  "$samplebanks $scratch/good.txt $scratch/good"; do
  read -r -a words <<<"$command"
  written "${words[@]}"
done
for file in good.med good.bin good.sxpk good/Good.bnk; do
  [ -s "$scratch/$file" ] || fail "a sound value wrote no $file"
done
failures=$((failures + failed))
passed $((${#cases[@]} + 1))
