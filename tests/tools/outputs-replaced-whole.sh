#!/usr/bin/env bash
# The tools that write files replace each whole or not at all: over an older output, a write that
# fails half way (here a limit on the size of a file, as a full disc gives, with the limit's signal
# left as the system sets it: each tool ignores it, as the game does) ends the tool with a failure
# naming the reason and leaves the older output byte for byte as it was, nothing beside it; a
# device (/dev/full) or a symbolic link at the output is refused, and the link and the file it leads
# to are left as they are. A folder the disc fails to flush after the new file is renamed into it
# (the second fsync failed by strace) leaves the output written: the tool says so on one line and
# succeeds, as the game takes such a save; what the libraries it runs log says so too. Another
# user's output that the one running the tool may write through its group is refused and left its
# owner's (run as that user where this script runs as root): a new file in its place would take it
# from its owner.
#   outputs-replaced-whole.sh <mediawriter> <modelwriter> <sxpack> <qv_samplebanks> <vorbispacker>
#                             <physics_samples> <particletexture>
set -uo pipefail
particletexture=$7
source "$(dirname "$0")/tool-cases.sh"
command -v strace >/dev/null || {
  echo "FAILED: strace is not installed (tools/install-deps.sh --tests installs it)"
  exit 1
}

m=$scratch/made
mkdir -p "$m/banks" "$m/sb" "$m/models" "$m/assets/Models/fin"
# A model larger than the size limit below (a kilobyte): sixty vertices.
{
  echo 'mesh a'
  for i in $(seq 0 59); do echo "v $i 0 0 0 0 1 0 0"; done
  echo 'f 0 1 2'
  echo 'end'
} >"$m/big.model"
printf 'notes of mine\n' >"$m/notes.txt"
ln -s notes.txt "$m/notes.bin"
ln -s notes.txt "$m/notes.tex"
# The older outputs, other than the new ones, and inputs that make outputs above the limit.
for old in old.bin old.tex old.med old.sxpk sb/Big.bnk assets/Models/fin/SampleHill.bin; do printf 'older output\n' >"$m/$old"; done
head -c 4096 /dev/zero >"$m/banks/Init.bnk"
printf 'bank Big\ntone T 440 1 -6\n' >"$m/big.txt"
# An Ogg Vorbis file of the system's sound theme (tools/install-deps.sh installs it).
cp /usr/share/sounds/freedesktop/stereo/bell.oga "$m/bell.ogg"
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
for i in 0 1 2 3 4; do "$modelwriter" "$m/big.model" "$m/models/seasonal_island$i.bin" || exit 1; done

# Each case: how the tool is run (under a size limit, as it stands, or with the folder's flush
# failing), the tool and its arguments with paths in $w, then after a '|' the words standard error
# must hold.
cases=(
  "limit $modelwriter \$w/big.model \$w/old.bin|modelwriter: cannot write $scratch/w/old.bin: File too large"
  "limit $particletexture \$w/old.tex|particletexture: cannot write $scratch/w/old.tex: File too large"
  "limit $mediawriter \$w/old.med --sine 440|mediawriter: cannot write $scratch/w/old.med: File too large"
  "limit $sxpack \$w/banks \$w/old.sxpk|sxpack: cannot write $scratch/w/old.sxpk: File too large"
  "limit $samplebanks \$w/big.txt \$w/sb|qv_samplebanks: cannot write $scratch/w/sb/Big.bnk: File too large"
  "limit $vorbispacker pack \$w/bell.ogg \$w/old.med|vorbispacker: cannot write $scratch/w/old.med: File too large"
  "limit $physics \$w/assets \$w/models|physics_samples: cannot write $scratch/w/assets/Models/fin/SampleHill.bin: File too large"
  "plain $modelwriter \$w/big.model /dev/full|cannot write /dev/full: it is a device, not a regular file"
  "plain $particletexture /dev/full|cannot write /dev/full: it is a device, not a regular file"
  "plain $modelwriter \$w/big.model \$w/notes.bin|notes.bin: it is a symbolic link, not a regular file"
  "plain $particletexture \$w/notes.tex|notes.tex: it is a symbolic link, not a regular file"
  "unflushed $modelwriter \$w/big.model \$w/old.bin|modelwriter: $scratch/w/old.bin is written, but its folder"
  "unflushed $particletexture \$w/old.tex|particletexture: $scratch/w/old.tex is written, but its folder"
  "unflushed $mediawriter \$w/old.med --sine 440|mediawriter: $scratch/w/old.med is written, but its folder"
  "unflushed $sxpack \$w/banks \$w/old.sxpk|sxpack: $scratch/w/old.sxpk is written, but its folder"
  "unflushed $samplebanks \$w/big.txt \$w/sb|qv_samplebanks: $scratch/w/sb/Big.bnk is written, but its folder"
  "unflushed $vorbispacker pack \$w/bell.ogg \$w/old.med|vorbispacker: $scratch/w/old.med is written, but its folder"
  "unflushed $physics \$w/assets \$w/models|physics_samples: $scratch/w/assets/Models/fin/SampleHill.bin is written, but its folder"
)
if [ -n "$other" ]; then
  cases+=(
    "other $modelwriter \$w/big.model \$w/theirs.bin|theirs.bin: owned by user 1234; a save by another user would take it from its owner"
    "other $particletexture \$w/theirs.tex|theirs.tex: owned by user 1234; a save by another user would take it from its owner"
  )
fi
# The limit's signal set back to the system's (a test runner may have it ignored) before the tool
# starts under a limit of a kilobyte.
limited() {
  python3 -c 'import os, resource, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))
os.execv(sys.argv[1], sys.argv[1:])' "$@"
}
# The second fsync fails: the first flushes the new file, the second the folder after the rename.
unflushed() {
  strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=2 "$@"
}
w=$scratch/w
for case in "${cases[@]}"; do
  failed=0
  command=${case%%|*}
  said=${case#*|}
  rm -rf "$w"
  cp -a "$m" "$w"
  read -r -a words <<<"${command//\$w/$w}"
  case ${words[0]} in
    limit) refused "$said" limited "${words[@]:1}" ;;
    plain) refused "$said" "${words[@]:1}" ;;
    other)
      # A folder the user may make files in, as one shared with the owner.
      chmod 0777 "$w"
      refused "$said" $other "${words[@]:1}"
      [ "$(stat -c %u "${words[-1]}")" -eq 1234 ] || fail "$command took ${words[-1]} from its owner"
      ;;
    unflushed)
      unflushed "${words[@]:1}" >/dev/null 2>"$scratch/err" </dev/null || fail "$command exits $?"
      grep -qF -- "$said" "$scratch/err" || fail "$command: standard error lacks \"$said\": $(head -c 300 "$scratch/err")"
      grep -qF -- "(Input/output error): a power cut may yet undo that" "$scratch/err" ||
        fail "$command: no reason told: $(head -c 300 "$scratch/err")"
      [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "$command: not one line: $(head -c 300 "$scratch/err")"
      ;;
  esac
  changed=$(diff -r --no-dereference "$m" "$w" 2>&1)
  if [ "${words[0]}" = unflushed ]; then
    # Written: the older output gives way to the new one, and nothing is left beside it.
    echo "$changed" | grep -q "differ" || fail "$command left its output as it was"
    ! echo "$changed" | grep -q "\.tmp" || fail "$command left a file beside its output: $changed"
  else
    [ -z "$changed" ] || fail "$command changed its files: $(echo "$changed" | head -3)"
  fi
  failures=$((failures + failed))
done
# What a library a tool runs logs reaches the tool's standard error: physics_samples writes the
# height map through the engine's own writer, which tells its folder not flushed on the log.
failed=0
rm -rf "$w"
cp -a "$m" "$w"
maps=$w/assets/Textures/HeightMaps
mkdir -p "$maps"
strace -f -qq -o /dev/null -P "$maps" -e trace=fsync -e inject=fsync:error=EIO "$physics" "$w/assets" "$w/models" \
  >/dev/null 2>"$scratch/err" </dev/null || fail "physics_samples with the height map's folder unflushed exits $?"
grep -qF "File \"$maps/SampleHill.bmp\" is replaced, but its folder cannot be flushed to the disc (Input/output" \
  "$scratch/err" || fail "physics_samples does not tell the height map's folder unflushed: $(head -c 300 "$scratch/err")"
failures=$((failures + failed))
passed $((${#cases[@]} + 1))
