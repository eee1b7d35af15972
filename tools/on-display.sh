#!/usr/bin/env bash
# Runs a command on a virtual display of its own: Xvfb picks a free display number itself
# (-displayfd), so two runs started at once never share or fight over one, and the server is gone
# when the command ends. Fails with one line naming what went wrong when no display could start.
#   tools/on-display.sh [--screen WxHxD] <command> [arguments...]
set -euo pipefail
usage() {
  echo "usage: tools/on-display.sh [--screen WxHxD] <command> [arguments...]"
  sed -n '2,4s/^# \{0,1\}/  /p' "$0"
}
screen=1600x1200x24
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --screen) [ $# -ge 2 ] || { usage >&2; exit 2; }; screen=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "on-display.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { usage >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "on-display.sh: Xvfb is not installed (tools/install-deps.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The server writes the number it took to the pipe once it listens; until then nobody connects.
# It keeps going when its last client leaves (-noreset): a server that resets then refuses or
# drops the connections made meanwhile, as a check's next session opening just after the last
# one closed (one in ten of them).
mkfifo "$work/number"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/number" 2>"$work/xvfb.log" &
server=$!
number=
if ! read -r -t 30 number <"$work/number" || [ -z "$number" ]; then
  echo "on-display.sh: the virtual display did not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')" >&2
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit $status
