#!/usr/bin/env bash
# Lays out every tracked C++ source with .clang-format; with --check it changes nothing and
# lists the files whose layout differs (exit status 1 when there is one).
#   tools/format.sh [--check]
set -euo pipefail
usage() { echo "usage: tools/format.sh [--check]   lays out the tracked C++ sources (--check: lists those that differ)"; }
case "$#:${1:-}" in
  0: | 1:--check) ;;
  1:--help | 1:-h) usage; exit 0 ;;
  *) usage >&2; echo "tools/format.sh: unknown arguments: $*" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
formatter="${CLANG_FORMAT:-clang-format}"
# The layout was made with clang-format 14, and another major version lays some lines out
# otherwise: with another, the check says so and passes over the layout rather than fail on it,
# and a layout run refuses rather than rewrite the tree. CLANG_FORMAT names another program.
made_with=14
version="$("$formatter" --version 2>/dev/null | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p' | head -n 1 || true)"
if [ "$version" != "$made_with" ]; then
  if [ -z "$version" ]; then
    found="no clang-format at '$formatter'"
  else
    found="$formatter is clang-format $version"
  fi
  if [ "${1:-}" = "--check" ]; then
    echo "tools/format.sh: the layout is clang-format $made_with's and $found: the layout check is skipped" >&2
    exit 0
  fi
  echo "tools/format.sh: the layout is clang-format $made_with's and $found (CLANG_FORMAT=clang-format-$made_with names another)" >&2
  exit 1
fi
# Tables written by tools or laid out as one row per line for reading: left as they are.
generated='^(sound/engine/vorbis/SxVorbisLibraryData\.cpp|sound/engine/vorbis/SxVorbisFloorTable\.cpp|sound/plugins/studio/DeviceSimModelTable\.cpp)$'
mode=(-i)
if [ "${1:-}" = "--check" ]; then mode=(--dry-run --Werror); fi
git ls-files '*.cpp' '*.h' | grep -Ev "$generated" | tr '\n' '\0' |
  xargs -0 -P"$(nproc)" -n50 "$formatter" --style=file "${mode[@]}"
