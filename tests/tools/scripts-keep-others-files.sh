#!/usr/bin/env bash
# The scripts that write into folders a user names or keeps touch only what they make, each run in
# a scratch tree on stand-ins for the programs it drives:
# - tools/damage-campaign.sh refuses a QV_CAMPAIGN_KEEP that is there already (a folder of the
#   user's, the tree it runs in) and leaves it as it was; a new one receives the runs.
# - tools/samplebanks/make-sound.sh, a step of which fails, leaves Assets/Sound as it was; when
#   every step works, it replaces the files it makes and leaves the others alone.
# - tools/sanitizer-configure.sh leaves a build folder of another tree as it was, and configures
#   one of its own tree when the tree is reached through a symbolic link.
#   scripts-keep-others-files.sh <source tree>
set -uo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# Every entry under the folder with its contents' checksum: what changed shows.
snapshot() { (cd "$1" && find . -type f -exec md5sum {} + | sort && find . | sort); }

# The campaign, on a tree of one data file and a game that flies at once.
tree=$scratch/campaign
mkdir -p "$tree/Assets" "$tree/Graphics" "$tree/tools" "$scratch/mine"
printf 'data\n' >"$tree/Assets/a.txt"
printf 'Assets/a.txt\t!missing\tthe data file gone\n' >"$tree/cases.txt"
printf '#!/bin/sh\necho "quorvanta: flying from frame 1" >&2\necho "quorvanta: clean: frames 2, state World"\n' \
  >"$tree/game"
chmod +x "$tree/game"
printf 'kept\n' >"$scratch/mine/notes.txt"
for keep in "$scratch/mine" "$tree"; do
  before=$(snapshot "$keep")
  (cd "$tree" && QV_CAMPAIGN_KEEP=$keep QV_CAMPAIGN_SECONDS=5 "$source/tools/damage-campaign.sh" ./game cases.txt \
    report.txt >/dev/null 2>"$scratch/err")
  status=$?
  [ "$status" -eq 2 ] || fail "damage-campaign.sh with QV_CAMPAIGN_KEEP=$keep exits $status"
  grep -qF "QV_CAMPAIGN_KEEP names $keep, which is there already" "$scratch/err" ||
    fail "damage-campaign.sh does not name $keep: $(head -c 300 "$scratch/err")"
  [ "$(snapshot "$keep")" = "$before" ] || fail "damage-campaign.sh changed $keep"
done
(cd "$tree" && QV_CAMPAIGN_KEEP=$scratch/runs QV_CAMPAIGN_SECONDS=5 "$source/tools/damage-campaign.sh" ./game \
  cases.txt report.txt >/dev/null 2>"$scratch/err") || fail "damage-campaign.sh: $(head -c 300 "$scratch/err")"
[ -s "$scratch/runs/1/summary.txt" ] && [ -s "$scratch/runs/base/summary.txt" ] ||
  fail "damage-campaign.sh kept no runs in a new QV_CAMPAIGN_KEEP"

# The sound, made by stand-ins for the build's tools: the bank writer writes a bank and a
# streamed medium, the packer packs or fails.
tree=$scratch/sound
mkdir -p "$tree/tools/samplebanks" "$tree/Assets/Sound" "$scratch/build"
cp "$source/tools/samplebanks/make-sound.sh" "$tree/tools/samplebanks/"
: >"$tree/tools/samplebanks/SampleBanks.txt"
printf 'old\n' >"$tree/Assets/Sound/Game.bnk"
printf 'old\n' >"$tree/Assets/Sound/Streamed.sxpk"
printf 'kept\n' >"$tree/Assets/Sound/mine.bnk"
printf '#!/bin/sh\nmkdir -p "$2/Streamed" && echo new >"$2/Game.bnk" && echo medium >"$2/Streamed/1.med"\n' \
  >"$scratch/build/qv_samplebanks"
printf '#!/bin/sh\nexit 1\n' >"$scratch/build/vorbispacker"
chmod +x "$scratch/build/qv_samplebanks" "$scratch/build/vorbispacker"
for packer in fails packs; do
  if [ $packer = fails ]; then
    printf '#!/bin/sh\necho "sxpack: cannot write $2" >&2\nexit 1\n' >"$scratch/build/sxpack"
  else
    printf '#!/bin/sh\necho new >"$2"\n' >"$scratch/build/sxpack"
  fi
  chmod +x "$scratch/build/sxpack"
  before=$(snapshot "$tree/Assets")
  "$tree/tools/samplebanks/make-sound.sh" "$scratch/build" >/dev/null 2>"$scratch/err"
  status=$?
  if [ $packer = fails ]; then
    [ "$status" -ne 0 ] || fail "make-sound.sh ends 0 when its packer fails"
    [ "$(snapshot "$tree/Assets")" = "$before" ] ||
      fail "make-sound.sh whose packer failed changed Assets: $(diff <(echo "$before") <(snapshot "$tree/Assets") | head -5)"
  else
    [ "$status" -eq 0 ] || fail "make-sound.sh exits $status: $(head -c 300 "$scratch/err")"
    [ "$(cat "$tree/Assets/Sound/Game.bnk")" = new ] && [ "$(cat "$tree/Assets/Sound/Streamed.sxpk")" = new ] ||
      fail "make-sound.sh did not put what it made into Assets/Sound"
    [ "$(cat "$tree/Assets/Sound/mine.bnk")" = kept ] || fail "make-sound.sh lost a file it did not make"
    [ "$(ls -A "$tree/Assets")" = Sound ] || fail "make-sound.sh left behind: $(ls -A "$tree/Assets")"
    [ "$(ls -A "$tree/Assets/Sound" | tr '\n' ' ')" = "Game.bnk Streamed.sxpk mine.bnk " ] ||
      fail "make-sound.sh left in Assets/Sound: $(ls -A "$tree/Assets/Sound")"
  fi
done
# The sanitizer builds' configuration, on a stand-in for CMake that notes what it was asked.
tree=$scratch/configured
mkdir -p "$tree/tools" "$scratch/bin" "$scratch/other-build" "$scratch/own-build"
cp "$source/tools/sanitizer-configure.sh" "$tree/tools/"
printf '#!/bin/sh\necho "$@" >>"%s/cmake-asked"\n' "$scratch" >"$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
ln -s "$tree" "$scratch/linked"
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nCMAKE_CXX_COMPILER:FILEPATH=/usr/bin/clang++\n' "$scratch/elsewhere" \
  >"$scratch/other-build/CMakeCache.txt"
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nCMAKE_CXX_COMPILER:FILEPATH=/usr/bin/clang++\n' "$scratch/linked" \
  >"$scratch/own-build/CMakeCache.txt"
before=$(snapshot "$scratch/other-build")
PATH=$scratch/bin:$PATH "$scratch/linked/tools/sanitizer-configure.sh" "$scratch/other-build" >/dev/null 2>"$scratch/err"
status=$?
[ "$status" -eq 1 ] && grep -qF "is the build folder of another source tree" "$scratch/err" ||
  fail "sanitizer-configure.sh on another tree's build folder exits $status: $(head -c 300 "$scratch/err")"
[ "$(snapshot "$scratch/other-build")" = "$before" ] && [ ! -e "$scratch/cmake-asked" ] ||
  fail "sanitizer-configure.sh changed another tree's build folder"
PATH=$scratch/bin:$PATH "$scratch/linked/tools/sanitizer-configure.sh" "$scratch/own-build" >/dev/null 2>"$scratch/err" ||
  fail "sanitizer-configure.sh in a tree reached through a link: $(head -c 300 "$scratch/err")"
grep -qF -- "-B $scratch/own-build" "$scratch/cmake-asked" 2>/dev/null ||
  fail "sanitizer-configure.sh in a tree reached through a link did not configure its build folder"

echo "$failures failed"
[ "$failures" -eq 0 ]
