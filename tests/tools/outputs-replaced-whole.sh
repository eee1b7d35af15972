#!/usr/bin/env bash
# The tools that write one file in one go replace it whole or not at all: over an older output, a
# write that fails half way (here a limit on the size of a file, as a full disc gives) ends the
# tool with a failure naming the reason and leaves the older output byte for byte as it was,
# nothing beside it; a device (/dev/full) or a symbolic link at the output is refused, and the
# link and the file it leads to are left as they are.
#   outputs-replaced-whole.sh <modelwriter> <particletexture>
set -uo pipefail
particletexture=$2
source "$(dirname "$0")/tool-cases.sh" "" "$1" "" "" "" ""

m=$scratch/made
mkdir -p "$m"
# A model larger than the size limit below (a kilobyte): sixty vertices.
{
  echo 'mesh a'
  for i in $(seq 0 59); do echo "v $i 0 0 0 0 1 0 0"; done
  echo 'f 0 1 2'
  echo 'end'
} >"$m/big.model"
"$modelwriter" "$m/big.model" "$m/old.bin" || exit 1
"$particletexture" "$m/old.tex" || exit 1
printf 'notes of mine\n' >"$m/notes.txt"
ln -s notes.txt "$m/notes.bin"
ln -s notes.txt "$m/notes.tex"

# Each case: how the tool is run (a size limit or none), the tool and its arguments with paths in
# $w, then after a '|' the words standard error must hold.
cases=(
  "limit $modelwriter \$w/big.model \$w/old.bin|cannot write $scratch/w/old.bin: File too large"
  "limit $particletexture \$w/old.tex|cannot write $scratch/w/old.tex: File too large"
  "plain $modelwriter \$w/big.model /dev/full|cannot write /dev/full: it is a device, not a regular file"
  "plain $particletexture /dev/full|cannot write /dev/full: it is a device, not a regular file"
  "plain $modelwriter \$w/big.model \$w/notes.bin|notes.bin: it is a symbolic link, not a regular file"
  "plain $particletexture \$w/notes.tex|notes.tex: it is a symbolic link, not a regular file"
)
w=$scratch/w
for case in "${cases[@]}"; do
  failed=0
  command=${case%%|*}
  said=${case#*|}
  rm -rf "$w"
  cp -a "$m" "$w"
  read -r -a words <<<"${command//\$w/$w}"
  if [ "${words[0]}" = limit ]; then
    # The limit's signal ignored, as the game ignores it: the write fails with its reason instead.
    (
      trap '' XFSZ
      ulimit -f 1
      refused "$said" "${words[@]:1}"
      exit "$failed"
    ) || failed=1
  else
    refused "$said" "${words[@]:1}"
  fi
  changed=$(diff -r --no-dereference "$m" "$w" 2>&1)
  [ -z "$changed" ] || fail "$command changed its files: $(echo "$changed" | head -3)"
  failures=$((failures + failed))
done
passed ${#cases[@]}
