#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, and any named on the command line,
# only those that are missing, and names them; it fails naming them when they cannot be installed.
# --tests adds what only the tests need: Clang and its sanitizer runtimes, the linker the sanitizer
# builds link with, the virtual display, the layout checker and the tag reader. ./run installs what
# the game's build needs (GCC, the libraries, GoogleTest and Google Benchmark for a plain CMake
# build) and no second compiler; ./test installs both.
#   tools/install-deps.sh [--tests] [package ...]
set -euo pipefail
usage() { echo "usage: tools/install-deps.sh [--tests] [package ...]   installs the missing build packages (--tests: and the tests' own) and those named"; }
for p in "$@"; do
  case "$p" in
    --help | -h) usage; exit 0 ;;
  esac
done
packages=(cmake g++ make ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          liblua5.1-0-dev libtinyxml-dev libpng-dev
          libvorbis-dev vorbis-tools sound-theme-freedesktop libsdl2-dev libgl-dev libegl-dev
          libgl1-mesa-dri libimgui-dev python3 python3-pil fonts-dejavu-core)
if [ "${1:-}" = --tests ]; then
  packages+=(clang libclang-rt-dev lld xvfb clang-format universal-ctags strace)
  shift
fi
# A package's name is lower-case letters, digits and + - . (Debian's rule): an option or any other
# word is refused before apt-get is asked.
for p in "$@"; do
  if ! [[ $p =~ ^[a-z0-9][a-z0-9.+-]+$ ]]; then
    usage >&2
    echo "tools/install-deps.sh: not a package name: $p" >&2
    exit 2
  fi
done
packages+=("$@")
# One query for them all: a query a package costs seconds on a busy machine, before every ./run.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/install ok installed/ { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  if ! grep -qx -- "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing, installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  if ! { $sudo apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null; }; then
    echo "tools/install-deps.sh: could not install: ${missing[*]}" >&2
    exit 1
  fi
fi
