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
out="$root/Assets/Sound"
rm -rf "$out/Streamed"
"$banks" "$root/tools/samplebanks/SampleBanks.txt" "$out"
for wav in "$out"/Streamed/*.wav; do
  [ -e "$wav" ] || continue
  oggenc -Q -q 5 -o "${wav%.wav}.ogg" "$wav"
  "$vorbis" pack "${wav%.wav}.ogg" "${wav%.wav}.med" --as-is
  rm "$wav" "${wav%.wav}.ogg"
done
# The banks again, now holding the heads of the finished files they prefetch.
heads=$(mktemp -d)
"$banks" "$root/tools/samplebanks/SampleBanks.txt" "$heads" "$out/Streamed"
cp "$heads"/*.bnk "$out/"
rm -rf "$heads"
"$pack" "$out/Streamed" "$out/Streamed.sxpk"
rm -rf "$out/Streamed"
