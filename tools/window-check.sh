#!/usr/bin/env bash
# Plays the game in a window on a virtual display with the software OpenGL renderer and checks
# what reaches the screen (tests/display): all of them, where ./test runs only the quick ones
# (quick_display_checks in tests/CMakeLists.txt). Among the checks, a
# person's play: into the world through the menu and the intro with the keys a player presses,
# then half a minute of flight toward the first gathering with keys held a quarter of a second at
# least; it fails when the picture shows only ground, only sea or only sky for over a second, or
# when the fireflies' light covers over a tenth of it (PlayingDisplayTest.cpp). It fails too on a
# particle image drawn square, oblong or as a flat disc at any width (ParticleDisplayTest.cpp), and
# on a firefly between the camera and the vehicle that hides a third of it (FireflyLightDisplayTest.cpp),
# and on a flat grey band across the foot of the start view (StartViewDisplayTest.cpp), and on a
# sight beside the way (the winds' streamers, the floating bulb, the lookout, the crystal) not drawn
# where a player meets it (SightsDisplayTest.cpp).
# A newcomer then plays the story by the picture alone, on the game's clock at 8 and at 20 frames a
# second: he must gather the first swarm within a minute and a half of flight and reach the ending
# within fifteen minutes of game time (NewcomerByPictureDisplayTest.cpp; under the sanitizers some 17 and 20 minutes of wall clock).
#   tools/window-check.sh [--wav FILE] [build folder, default build/test] [test options, e.g. --gtest_filter=...]
# --wav keeps the sound of the played run (tools/window-play.sh) in FILE, to be listened to.
# The screenshots the checks take (the menu, the start view, the flight along the way, the sights
# beside it, each season, the ending, the editor, ...) are kept as PNG images named by what they show, in
# <build folder>/screenshots (or the folder QV_FRAMES names), for a person to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: tools/window-check.sh [--wav FILE] [build folder, default build/test] [--gtest_... test options]"; }
for arg in "$@"; do
  case "$arg" in
    --help | -h) usage; exit 0 ;;
    --wav | --gtest_*) ;;
    -*) usage >&2; echo "tools/window-check.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
# What the play needs beside the build's own packages (the virtual display and the converter of
# the screenshots among them): the key sender and the screenshot tool. install-deps.sh names those
# missing and installs them.
./tools/install-deps.sh --tests xdotool imagemagick
if [ $# -gt 1 ] && [ "$1" = --wav ]; then
  export QV_PLAY_WAV=$(realpath -m "$2")
  shift 2
fi
build=build/test
if [ $# -gt 0 ] && [[ $1 != -* ]]; then build=$1; shift; fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  ./tools/sanitizer-configure.sh "$build" -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_TESTS=ON -DQV_BENCH=OFF \
    -DQV_BIN_DIR="$PWD/$build/bin"
fi
cmake --build "$build" -j3 --target display_tests quorvanta
export QV_SOURCE_DIR=$PWD
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The display libraries (message bus, the unloaded GL driver) keep allocations for the life of
# the process; the game's own leaks are checked by every other test under the sanitizers.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export QV_FRAMES=${QV_FRAMES:-$PWD/$build/screenshots}
mkdir -p "$QV_FRAMES"
rm -f "$QV_FRAMES"/*.ppm "$QV_FRAMES"/*.png
status=0
tools/on-display.sh "$build/tests/display_tests" "$@" || status=$?
# The executable played with keys from the X server, as a person's keys reach it.
tools/on-display.sh tools/window-play.sh "$build/bin/quorvanta" "$QV_FRAMES" || status=$?
/usr/bin/python3 - "$QV_FRAMES" <<'PY'
import pathlib, sys
from PIL import Image
for ppm in sorted(pathlib.Path(sys.argv[1]).glob("*.ppm")):
    Image.open(ppm).save(ppm.with_suffix(".png"))
    ppm.unlink()
PY
echo "screenshots: $QV_FRAMES"
[ -z "${QV_PLAY_WAV:-}" ] || echo "sound of the played run: $QV_PLAY_WAV"
exit $status
