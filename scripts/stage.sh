# Sourced by scripts/test.sh and scripts/demo.sh: runs named stages quietly.
#
#   stage NAME COMMAND...
#
# runs COMMAND with its output in $log_dir/<name>.log and prints one line:
# the name, then `ok (12s)` or `FAILED (12s)`. On failure it prints the last
# $TARNVEC_LOG_TAIL lines of the log (default 60) and exits with status 1.
# Inside COMMAND, `note TEXT` prints TEXT under the stage's line (the log
# gets it too), for the few things a user should see even when it passes.
#
# Needs $log_dir to be set by the script that sources this file.

note() {
  echo "$*"
  echo "$*" >>"$stage_notes"
}

stage_log_name() {
  local slug
  slug=$(tr -cs 'A-Za-z0-9' '-' <<<"$1")
  slug=${slug#-}
  echo "${slug%-}"
}

stage() {
  local name=$1
  shift
  mkdir -p "$log_dir"
  local log="$log_dir/$(stage_log_name "$name").log"
  stage_notes="$log.notes"
  : >"$stage_notes"
  printf '%-44s ' "$name"
  local start=$SECONDS status=0
  # A subshell, so that `exit` or a failing command ends only the stage.
  # It must not run as the left side of `||` or inside `if`: bash would
  # then ignore `set -e` in everything the stage calls.
  set +e
  (
    set -e
    "$@"
  ) >"$log" 2>&1 </dev/null
  status=$?
  set -e
  local took=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then
    echo "ok (${took}s)"
  else
    echo "FAILED (${took}s, status $status)"
  fi
  local line
  while IFS= read -r line; do echo "    $line"; done <"$stage_notes"
  rm -f "$stage_notes"
  if [ "$status" -ne 0 ]; then
    local tail_lines=${TARNVEC_LOG_TAIL:-60}
    echo
    echo "---- last $tail_lines lines of ${log#"$root"/} ----"
    tail -n "$tail_lines" "$log"
    echo "---- end of ${log#"$root"/} ----"
    echo "$(basename "$0"): stage '$name' failed; the whole output is in ${log#"$root"/}" >&2
    exit 1
  fi
}
