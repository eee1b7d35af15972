#!/usr/bin/env bash
# The damaged-data campaign: the sample data damaged one file a run, from a list of cases, and the
# headless game played from the start into the world (--into-world) for long enough to pass the
# intro and fly on, built with the sanitizers. Each run is classified:
#   named   - it flew cleanly and a line the undamaged run does not print names the file
#   silent  - it flew cleanly and no new line names the file
#   stopped - it ended failed (exit 1) without a sanitizer report, its summary's error or a new line
#             naming the file: the answer for data the game needs and could not read
#   legal   - a case marked "legal:" (a value within what its field can mean) flew cleanly and
#             nothing new named the file, as it should; "told-legal" when something did
#   unflown - it ran cleanly but its intro was not over ("quorvanta: flying from frame") in time
#   crashed - a sanitizer reported, the game failed otherwise, or it ended before the world
#   hung    - it had not ended when its time was up
# Besides a perl substitution, a case's second field may be !missing, !empty, !folder or
# !unreadable: the file removed, emptied, replaced by a folder or made unreadable. Run as root, the
# game runs without the capabilities that pass over file permissions (setpriv), so a file of mode
# 000 is unreadable to it too; without setpriv such a case is "not applied".
# An undamaged run goes first; its lines are what every damaged run is compared with.
#   tools/damage-campaign.sh <sanitized game executable> [<cases file>] [<report file>]
# QV_CAMPAIGN_JOBS (default 2) runs go at once; QV_CAMPAIGN_SECONDS (default 90: headless, every
# frame is 1/60 s of game time, and on a busy machine the sanitized game takes most of a minute to
# load and play the 2,200 frames to the intro's end) of the wall clock each plays;
# QV_CAMPAIGN_FLIGHT, when set, ends a run (one SIGTERM, as its window closed) that many seconds of
# the wall clock after its intro is over, QV_CAMPAIGN_SECONDS then bounding the runs that do not get
# so far (a run it stopped so ends "stopped by SIGTERM", exit 143, and counts as one that ran out);
# QV_CAMPAIGN_LIMIT (default 4 x QV_CAMPAIGN_SECONDS) ends a run as hung; QV_CAMPAIGN_KEEP names a folder, made
# by the campaign and refused when it is there already, that receives every run's log and summary
# (numbered as the cases). Run from the project's root.
set -euo pipefail
usage() { echo "usage: tools/damage-campaign.sh <sanitized game executable> [<cases file>] [<report file>]"; }
case "${1:-}" in --help | -h) usage; exit 0 ;; esac
for arg in "$@"; do
  if [[ $arg == -* ]]; then
    usage >&2
    echo "tools/damage-campaign.sh: unknown option $arg" >&2
    exit 2
  fi
done
if [ $# -lt 1 ] || [ $# -gt 3 ] || [ ! -x "$1" ] || [ ! -f "$1" ] || { [ $# -ge 2 ] && [ ! -f "$2" ]; }; then
  usage >&2
  echo "tools/damage-campaign.sh: needs a game executable${2:+ and a cases file}" >&2
  exit 2
fi
root=$(pwd)
game=$(realpath "$1")
cases=$(realpath "${2:-tools/damage-cases.txt}")
report=${3:-damage-campaign.txt}
jobs=${QV_CAMPAIGN_JOBS:-2}
seconds=${QV_CAMPAIGN_SECONDS:-90}
limit=${QV_CAMPAIGN_LIMIT:-$((seconds * 4))}
flight=${QV_CAMPAIGN_FLIGHT:-}
# As root, the game (and the check that a file is unreadable) runs without the capabilities that
# read any file whatever its mode.
unprivileged=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  unprivileged=(setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search)
fi
keep=${QV_CAMPAIGN_KEEP:-}
if [ -n "$keep" ] && [ -z "${QV_CAMPAIGN_ONE:-}" ] && { [ -e "$keep" ] || [ -L "$keep" ]; }; then
  # The runs' folder becomes the kept one; whatever is there already is someone else's.
  echo "tools/damage-campaign.sh: QV_CAMPAIGN_KEEP names $keep, which is there already: name a folder to be made" >&2
  exit 2
fi
work=$(mktemp -d)
if [ -n "$keep" ] && [ -z "${QV_CAMPAIGN_ONE:-}" ]; then
  # The runs' folder becomes the kept one, never moved into or over what is there meanwhile.
  keepRuns() {
    local status=$?
    if ! mv -n -T "$work" "$keep" 2>/dev/null || [ -e "$work" ]; then
      echo "tools/damage-campaign.sh: the runs could not be kept in $keep; they are in $work" >&2
      exit 1
    fi
    exit "$status"
  }
  trap keepRuns EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan-system.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# One run in folder $1: the data copied, case line $2 applied (none for the undamaged run), the
# game played; leaves rc, summary.txt and log.txt beside the data.
play() {
  local dir=$1 line=${2:-}
  mkdir -p "$dir/bin"
  cp -r "$root/Assets" "$root/Graphics" "$dir/"
  if [ -n "$line" ]; then
    local file subst
    file=$(printf '%s' "$line" | cut -f1)
    subst=$(printf '%s' "$line" | cut -f2)
    cp "$dir/$file" "$dir/undamaged"
    case "$subst" in
      '!missing') rm -f "$dir/$file" ;;
      '!empty') : >"$dir/$file" ;;
      '!folder') rm -f "$dir/$file" && mkdir "$dir/$file" ;;
      '!unreadable')
        chmod 000 "$dir/$file"
        if "${unprivileged[@]}" cat "$dir/$file" >/dev/null 2>&1; then
          echo "not applied" >"$dir/rc"
          return
        fi
        ;;
      *)
        perl -0777 -pi -e "$subst" "$dir/$file"
        if cmp -s "$dir/$file" "$dir/undamaged"; then
          echo "not applied" >"$dir/rc"
          return
        fi
        ;;
    esac
  fi
  local rc=0 pid waited=0 flew="" ended=""
  (cd "$dir/bin" && exec "${unprivileged[@]}" "$game" --into-world --seconds "$seconds" >"$dir/summary.txt" \
    2>"$dir/log.txt") &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge "$limit" ]; then
      kill -KILL "$pid"
      break
    fi
    if [ -n "$flight" ] && [ -z "$ended" ]; then
      if [ -z "$flew" ] && grep -qs "^quorvanta: flying from frame" "$dir/log.txt"; then flew=$waited; fi
      # One quit signal: the game ends as its window closed (a second would end it at once).
      if [ -n "$flew" ] && [ $((waited - flew)) -ge "$flight" ]; then
        kill -TERM "$pid"
        ended=yes
      fi
    fi
    sleep 1
    waited=$((waited + 1))
  done
  wait "$pid" || rc=$?
  # Stopped by the campaign's own signal, in order, the run went as far as it was asked to.
  if [ -n "$ended" ] && [ "$rc" = 143 ] && grep -q "^quorvanta: stopped by SIGTERM" "$dir/summary.txt"; then rc=0; fi
  echo "$rc" >"$dir/rc"
  rm -rf "$dir/Assets" "$dir/Graphics"
}

# The class of the run in folder $1 for damaged file $2 (case description $3), and the first new
# line naming it.
classify() {
  local dir=$1 file=$2 what=$3 rc name new
  rc=$(cat "$dir/rc")
  if [ "$rc" = "not applied" ]; then echo "not-applied"; return; fi
  if [ "$rc" = 137 ]; then echo "hung"; return; fi
  name=$(basename "$file")
  new=$({ grep -hF "$name" "$dir/log.txt" "$dir/summary.txt" || true; } | grep -vxFf "$work/base/lines.txt" |
    head -1 || true)
  if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Undefined|Leak)" "$dir/log.txt"; then
    echo "crashed"
    return
  fi
  if [ "$rc" = 1 ] && grep -q "^quorvanta: failed" "$dir/summary.txt" && [ -n "$new" ]; then
    echo "stopped	$new"
    return
  fi
  if [ "$rc" != 0 ] || ! grep -q "state World" "$dir/summary.txt"; then
    echo "crashed"
    return
  fi
  if ! grep -q "^quorvanta: flying from frame" "$dir/log.txt"; then echo "unflown"; return; fi
  case "$what" in
    legal:*)
      if [ -n "$new" ]; then echo "told-legal	$new"; else echo "legal"; fi
      return
      ;;
  esac
  if [ -n "$new" ]; then echo "named	$new"; else echo "silent"; fi
}

if [ "${QV_CAMPAIGN_ONE:-}" != "" ]; then
  # A worker: plays case number $QV_CAMPAIGN_ONE into its own folder.
  n=$QV_CAMPAIGN_ONE
  play "$QV_CAMPAIGN_WORK/$n" "$(grep -v '^#' "$cases" | grep -v '^$' | sed -n "${n}p")"
  exit 0
fi

echo "damage-campaign: the undamaged run" >&2
play "$work/base"
[ "$(cat "$work/base/rc")" = 0 ] && grep -q "state World" "$work/base/summary.txt" &&
  grep -q "^quorvanta: flying from frame" "$work/base/log.txt" ||
  { cat "$work/base/log.txt" >&2; echo "damage-campaign: the undamaged game does not fly in the world" >&2; exit 1; }
cp "$work/base/log.txt" "$work/base/lines.txt"

count=$(grep -v '^#' "$cases" | grep -vc '^$')
echo "damage-campaign: $count cases, $jobs at a time, $seconds s each" >&2
seq 1 "$count" | QV_CAMPAIGN_WORK=$work xargs -P "$jobs" -I{} env QV_CAMPAIGN_ONE={} "$0" "$game" "$cases" >&2

declare -A totals=()
{
  echo "# damage-campaign: $count cases; game $(basename "$game"), $seconds s a run"
  echo "# undamaged: $(cat "$work/base/summary.txt")"
  n=0
  flown=0
  while IFS= read -r line; do
    n=$((n + 1))
    file=$(printf '%s' "$line" | cut -f1)
    what=$(printf '%s' "$line" | cut -f3)
    result=$(classify "$work/$n" "$file" "$what")
    class=${result%%	*}
    totals[$class]=$((${totals[$class]:-0} + 1))
    said=""
    [ "$result" = "$class" ] || said=${result#*	}
    printf '%-11s %s (%s)\n' "$class" "$what" "$file"
    if grep -qs "^quorvanta: flying from frame" "$work/$n/log.txt"; then
      flown=$((flown + 1))
    elif [ "$class" != not-applied ]; then
      echo "            did not reach flight"
    fi
    [ -z "$said" ] || printf '            %s\n' "$said"
    [ ! -s "$work/$n/summary.txt" ] || sed 's/^/            /' "$work/$n/summary.txt"
    if [ "$class" = crashed ]; then
      grep -m3 -E "ERROR: |runtime error:" "$work/$n/log.txt" | sed 's/^/            /' || true
      grep -q "state World" "$work/$n/summary.txt" 2>/dev/null || echo "            ended before the world"
    fi
  done < <(grep -v '^#' "$cases" | grep -v '^$')
  printf '# totals:'
  for class in named stopped legal told-legal silent unflown crashed hung not-applied; do printf ' %s %s' "$class" "${totals[$class]:-0}"; done
  printf '\n# reached flight: %s of %s\n' "$flown" "$count"
} | tee "$report"
