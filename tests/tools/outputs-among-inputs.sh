#!/usr/bin/env bash
# The writing tools given an output that is one of their inputs, however it is named (the same
# name, another path, a link, a hard link), or that lies in a folder they read, or that is a file
# a folder they read leads to through a link, or a description
# whose bank names would write outside the output folder or one file twice: each case ends the
# tool with a failure and one line on standard error naming it, and leaves every file of the
# scratch folder byte for byte as it was, nothing added. Outputs beside their inputs (a package
# beside its folder, banks beside their description) are still written.
#   outputs-among-inputs.sh <mediawriter> <modelwriter> <sxpack> <qv_samplebanks> <vorbispacker> <physics_samples>
set -uo pipefail
source "$(dirname "$0")/tool-cases.sh"

# The inputs, made once; each case runs on a fresh copy of them in $w.
m=$scratch/made
mkdir -p "$m/banks/fr" "$m/assets/Models/fin" "$m/models" "$m/sb" "$m/desc"
# An Ogg Vorbis file of the system's sound theme (tools/install-deps.sh installs it).
cp /usr/share/sounds/freedesktop/stereo/bell.oga "$m/bell.ogg"
ln -s bell.ogg "$m/link.med"
ln "$m/bell.ogg" "$m/hard.med"
printf 'bank' >"$m/banks/Init.bnk"
printf 'bank' >"$m/banks/fr/Speech.bnk"
ln -s banks "$m/banks-link"
# A bank of the folder that lies elsewhere, reached through a link.
mkdir -p "$m/other"
printf 'bank' >"$m/other/Motion-real.bnk"
ln -s ../other/Motion-real.bnk "$m/banks/Motion.bnk"
printf 'mesh a\nv 0 0 0 0 0 1 0 0\nv 1 0 0 0 0 1 1 0\nv 0 1 0 0 0 1 0 1\nf 0 1 2\nend\n' >"$m/tri.model"
ln -s tri.model "$m/tri-link.bin"
python3 -c 'import wave,sys
w=wave.open(sys.argv[1],"wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(bytes(1600)); w.close()' "$m/tone.wav"
for i in 0 1 2 3 4; do
  "$modelwriter" "$m/tri.model" "$m/models/seasonal_island$i.bin" || exit 1
  cp "$m/models/seasonal_island$i.bin" "$m/assets/Models/fin/"
done
# A streamed medium whose head the banks prefetch from its finished file, once made.
printf 'bank A\ntone T 440 0.1 -6\nstreamed T\nprefetch T 64\n' >"$m/streamed.txt"
"$samplebanks" "$m/streamed.txt" "$m/sb" >/dev/null || exit 1
# A folder of finished media whose medium is a link to the one the banks would write.
mkdir -p "$m/fin"
ln -s ../sb/Streamed/84696427.med "$m/fin/84696427.med"
printf 'bank A\n' >"$m/desc/A.bnk"
printf 'bank A\n' >"$m/desc.txt"
printf 'bank ../Escaped\n' >"$m/escape.txt"
printf 'bank A\nbank B\nbank a\n' >"$m/twice.txt"

# Each case: the tool and its arguments, paths in $w, then after a '|' the words standard error
# must hold.
cases=(
  "$vorbispacker pack \$w/bell.ogg \$w/bell.ogg|bell.ogg is its input"
  "$vorbispacker pack \$w/bell.ogg \$w/banks/../bell.ogg|banks/../bell.ogg is its input"
  "$vorbispacker pack \$w/bell.ogg \$w/link.med|link.med is its input"
  "$vorbispacker pack \$w/bell.ogg \$w/hard.med|hard.med is its input"
  "$vorbispacker library \$w/bell.ogg \$w/bell.ogg|bell.ogg is its input"
  "$sxpack \$w/banks \$w/banks/Init.bnk|Init.bnk lies in its input folder"
  "$sxpack \$w/banks \$w/banks/Streamed.sxpk|Streamed.sxpk lies in its input folder"
  "$sxpack \$w/banks \$w/banks/fr/Streamed.sxpk|fr/Streamed.sxpk lies in its input folder"
  "$sxpack \$w/banks \$w/banks-link/Streamed.sxpk|banks-link/Streamed.sxpk lies in its input folder"
  "$sxpack \$w/banks-link \$w/banks/Streamed.sxpk|banks/Streamed.sxpk lies in its input folder"
  "$sxpack \$w/banks \$w/other/Motion-real.bnk|Motion-real.bnk is its input $scratch/w/banks/Motion.bnk, read from"
  "$samplebanks \$w/streamed.txt \$w/sb \$w/sb/Streamed|lies in its input folder"
  "$samplebanks \$w/streamed.txt \$w/sb \$w/fin|84696427.med is its input $scratch/w/fin/84696427.med, read from"
  "$samplebanks \$w/desc.txt \$w/sb \$w/sb|sb/A.bnk lies in its input folder"
  "$samplebanks \$w/desc/A.bnk \$w/desc|A.bnk is its input"
  "$samplebanks \$w/escape.txt \$w/sb|line 1: cannot read \"bank ../Escaped\": the bank's file would leave"
  "$samplebanks \$w/twice.txt \$w/sb|line 3: cannot read \"bank a\": bank A is given twice"
  "$modelwriter \$w/tri.model \$w/tri.model|tri.model is its input"
  "$modelwriter \$w/tri.model \$w/tri-link.bin|tri-link.bin is its input"
  "$mediawriter \$w/tone.wav --wav \$w/tone.wav|tone.wav is its input"
  "$physics \$w/assets \$w/assets/Models/fin|seasonal_island0.bin is its input"
)
w=$scratch/w
for case in "${cases[@]}"; do
  failed=0
  command=${case%%|*}
  said=${case#*|}
  rm -rf "$w"
  cp -a "$m" "$w"
  read -r -a words <<<"${command//\$w/$w}"
  refused "$said" "${words[@]}"
  changed=$(diff -r --no-dereference "$m" "$w" 2>&1)
  [ -z "$changed" ] || fail "$command changed its files: $(echo "$changed" | head -3)"
  failures=$((failures + failed))
done

# Outputs beside their inputs are written: a package beside the folder it packs, banks in the
# folder of their description, physics samples in an Assets folder beside the models.
failed=0
rm -rf "$w"
cp -a "$m" "$w"
for command in "$vorbispacker pack $w/bell.ogg $w/bell.med" "$sxpack $w/banks $w/banks.sxpk" \
  "$samplebanks $w/desc.txt $w" "$modelwriter $w/tri.model $w/tri.bin" "$mediawriter $w/tone.med --wav $w/tone.wav" \
  "$physics $w/assets $w/models"; do
  read -r -a words <<<"$command"
  written "${words[@]}"
done
for file in bell.med banks.sxpk A.bnk tri.bin tone.med assets/PhysicsMeshData/seasonal_island0.bin; do
  [ -s "$w/$file" ] || fail "an output beside its inputs wrote no $file"
done
failures=$((failures + failed))
passed $((${#cases[@]} + 1))
