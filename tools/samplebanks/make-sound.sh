#!/usr/bin/env bash
# Regenerates the game's sound in Assets/Sound: the banks of tools/samplebanks/SampleBanks.txt
# and the package "Streamed.sxpk" of the media they stream, those written as WAV files encoded
# with oggenc at their own rate (the music's 48 kHz) and a quality that keeps their highs, and
# packed with vorbispacker, which refuses rather than re-encode a file whose codebooks its
# library lacks; then the banks are written again with the heads they prefetch of those files.
# usage: tools/samplebanks/make-sound.sh <build folder holding qv_samplebanks, sxpack, vorbispacker>
set -euo pipefail
usage() { echo "usage: tools/samplebanks/make-sound.sh <build folder holding qv_samplebanks, sxpack, vorbispacker>"; }
case "${1:-}" in --help | -h) usage; exit 0 ;; esac
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  usage >&2
  [ $# -ne 1 ] || echo "make-sound.sh: no build folder $1" >&2
  exit 2
fi
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
banks=$(find "$build" -name qv_samplebanks -type f -perm -u+x | head -1)
pack=$(find "$build" -name sxpack -type f -perm -u+x | head -1)
vorbis=$(find "$build" -name vorbispacker -type f -perm -u+x | head -1)
if [ -z "$banks" ] || [ -z "$pack" ] || [ -z "$vorbis" ]; then
  echo "make-sound.sh: $build holds no qv_samplebanks, sxpack or vorbispacker: build them first" >&2
  exit 2
fi
out="$root/Assets/Sound"
# Everything is made in a scratch folder beside the sound and moved into place only once every
# step has worked: a step that fails leaves Assets/Sound as it was.
scratch=$(mktemp -d "$root/Assets/.make-sound.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
made="$scratch/Sound"
mkdir "$made"
"$banks" "$root/tools/samplebanks/SampleBanks.txt" "$made"
for wav in "$made"/Streamed/*.wav; do
  [ -e "$wav" ] || continue
  oggenc -Q -q 5 -o "${wav%.wav}.ogg" "$wav"
  "$vorbis" pack "${wav%.wav}.ogg" "${wav%.wav}.med" --as-is
  rm "$wav" "${wav%.wav}.ogg"
done
# The banks again, now holding the heads of the finished files they prefetch.
heads="$scratch/heads"
mkdir "$heads"
"$banks" "$root/tools/samplebanks/SampleBanks.txt" "$heads" "$made/Streamed"
cp "$heads"/*.bnk "$made/"
"$pack" "$made/Streamed" "$made/Streamed.sxpk"
rm -rf "$made/Streamed"
# Each file replaces its old self in one step; other files in Assets/Sound are left alone.
for file in "$made"/*; do
  mv -f "$file" "$out/"
done
