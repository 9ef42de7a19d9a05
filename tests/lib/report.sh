# Reporting for the shell checks: one line per check, then one closing line
# "NAME: N passed, N failed, N skipped", after the skips counted by their
# reasons. Source it, call the functions, and end the script with
# `report_summary NAME`, whose status is the script's: it fails when a check
# failed, and when none passed or failed (a run that checked nothing). The
# harnesses' self-test has a case of each of these promises.
report_passed=0
report_failed=0
report_skipped=0
report_skip_reasons=()

pass() {
  report_passed=$((report_passed + 1))
  echo "ok: $*"
}

fail() {
  report_failed=$((report_failed + 1))
  echo "FAILED: $*"
}

# skip NAME REASON
skip() {
  report_skipped=$((report_skipped + 1))
  report_skip_reasons+=("$2")
  echo "skipped: $1 ($2)"
}

# check NAME COMMAND...: passes when the command succeeds.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

report_summary() {
  if [ "$report_skipped" -gt 0 ]; then
    echo "skipped, by reason:"
    printf '%s\n' "${report_skip_reasons[@]}" | sort | uniq -c | sed 's/^ */  /'
  fi
  echo "$1: $report_passed passed, $report_failed failed, $report_skipped skipped"
  [ "$report_failed" -eq 0 ] && [ $((report_passed + report_failed)) -gt 0 ]
}
