# What the tables of cases over the writing tools share, sourced by them with the tools as their
# arguments:
#   <mediawriter> <modelwriter> <sxpack> <qv_samplebanks> <vorbispacker> <physics_samples>
# The tools by name, a scratch folder removed on exit, and the checks of one run. A case sets
# failed=0 first, runs its checks (each failing one says why and sets failed=1), then adds failed
# to failures; `passed` ends the script with their count.
mediawriter=$1
modelwriter=$2
sxpack=$3
samplebanks=$4
vorbispacker=$5
physics=$6
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# refused <said> <command...>: the command ends with a failure (exit status 1) and one line on
# standard error that holds the words <said>.
refused() {
  local said=$1 status
  shift
  "$@" >/dev/null 2>"$scratch/err" </dev/null
  status=$?
  [ "$status" -eq 1 ] || fail "$* exits $status"
  grep -qF -- "$said" "$scratch/err" || fail "$*: standard error lacks \"$said\": $(head -c 300 "$scratch/err")"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "$*: not one line: $(head -c 300 "$scratch/err")"
}

# written <command...>: the command succeeds.
written() {
  "$@" >/dev/null 2>"$scratch/err" </dev/null || fail "$*: $(head -c 300 "$scratch/err")"
}

# passed <cases>: the count of cases that passed and failed; the script's status.
passed() {
  echo "$(($1 - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
