#!/usr/bin/env bash
# The tools that write one file in one go replace it whole or not at all: over an older output, a
# write that fails half way (here a limit on the size of a file, as a full disc gives) ends the
# tool with a failure naming the reason and leaves the older output byte for byte as it was,
# nothing beside it; a device (/dev/full) or a symbolic link at the output is refused, and the
# link and the file it leads to are left as they are; so is another user's output that the one
# running the tool may write through its group (run as that user where this script runs as root),
# which a new file in its place would take from its owner.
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
# Another user's outputs, which the user running the tool (1000) may write through their group.
cp "$m/old.bin" "$m/theirs.bin"
cp "$m/old.tex" "$m/theirs.tex"
chmod 0660 "$m/theirs.bin" "$m/theirs.tex"
other=""
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chown 1234:1000 "$m/theirs.bin" "$m/theirs.tex"
  chmod 0755 "$scratch"
  other="setpriv --reuid=1000 --regid=1000 --clear-groups"
fi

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
if [ -n "$other" ]; then
  cases+=(
    "other $modelwriter \$w/big.model \$w/theirs.bin|theirs.bin: owned by user 1234; a save by another user would take it from its owner"
    "other $particletexture \$w/theirs.tex|theirs.tex: owned by user 1234; a save by another user would take it from its owner"
  )
fi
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
  elif [ "${words[0]}" = other ]; then
    # A folder the user may make files in, as one shared with the owner.
    chmod 0777 "$w"
    refused "$said" $other "${words[@]:1}"
    [ "$(stat -c %u "${words[-1]}")" -eq 1234 ] || fail "$command took ${words[-1]} from its owner"
  else
    refused "$said" "${words[@]:1}"
  fi
  changed=$(diff -r --no-dereference "$m" "$w" 2>&1)
  [ -z "$changed" ] || fail "$command changed its files: $(echo "$changed" | head -3)"
  failures=$((failures + failed))
done
passed ${#cases[@]}
