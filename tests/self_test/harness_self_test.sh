#!/usr/bin/env bash
# The harnesses' self-test: each check fails on a wrong program, and the
# stand-in for a missing prerequisite fails under CI. (The end-to-end
# runner has a self-test of its own, tests/e2e/runner_self_test.sh.)
#
# usage: tests/self_test/harness_self_test.sh PYTHON NODE FACTS_PRINTER KELPWYN
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../lib/report.sh
. "$root/tests/lib/report.sh"
python=$1 node=$2 printer=$(realpath "$3") kelpwyn=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fails_saying NAME TEXT COMMAND...: COMMAND exits 1 and says TEXT.
fails_saying() {
  local name=$1 text=$2 status
  shift 2
  "$@" >"$work/out" 2>&1
  status=$?
  if [ "$status" -eq 1 ] && grep -qF -- "$text" "$work/out"; then
    pass "$name"
  else
    fail "$name: status $status, expected 1 and '$text'"
    tail -n 20 "$work/out" | sed 's/^/    /'
  fi
}

fails_saying "the documents' check fails on a printer that leaves a syntax out" "kickass" \
  env KELPWYN_REAL_PRINTER="$printer" "$python" "$root/tests/documents/documents_test.py" \
  "$here/printer_leaving_a_name_out.sh"

# Without the assemblers (outside CI) the test skips them, and there is
# nothing to see.
KELPWYN_REAL=$kelpwyn KELPWYN_COMMAND=$here/command_one_value_off.sh KELPWYN_LAUNCHER=bash \
  KELPWYN_RANDOM=0 "$node" --test "$root/tests/assemblers/assemblers.test.js" >"$work/out" 2>&1
status=$?
if [ "$status" -eq 0 ] && grep -q '^# skipped [1-9]' "$work/out" && [ -z "${CI:-}" ]; then
  skip "the assemblers' test fails on assembler source one value off" "no assembler installed"
elif [ "$status" -eq 1 ] && grep -q '^# fail [1-9]' "$work/out" && grep -q 'effect.bin\|deepStrictEqual\|Expected values' "$work/out"; then
  pass "the assemblers' test fails on assembler source one value off"
else
  fail "the assemblers' test fails on assembler source one value off (status $status)"
  tail -n 20 "$work/out" | sed 's/^/    /'
fi

# The shell checks' summary: its status is what ctest sees of them.
summary_status() {
  (
    . "$root/tests/lib/report.sh"
    for outcome in "$@"; do "$outcome" probe >/dev/null; done
    report_summary probe >/dev/null
  )
  echo $?
}
check "report.sh's summary fails a run with a failure" test "$(summary_status pass fail pass)" -eq 1
check "report.sh's summary fails a run that checked nothing" test "$(summary_status)" -eq 1
check "report.sh's summary passes a run of passes" test "$(summary_status pass pass)" -eq 0

CI=true bash "$root/tests/lib/missing_prerequisite.sh" probe "a tool" >"$work/out"
status=$?
check "a missing prerequisite fails under CI" \
  eval '[ "$status" -eq 1 ] && grep -q "^FAILED: probe needs a tool" "$work/out"'
env -u CI bash "$root/tests/lib/missing_prerequisite.sh" probe "a tool" >"$work/out"
status=$?
check "a missing prerequisite is skipped (77) elsewhere" \
  eval '[ "$status" -eq 77 ] && grep -q "^skipped: probe needs a tool" "$work/out"'

report_summary "harnesses"
# Its own count decides, so that a report.sh that ignores failures cannot
# pass its own test.
[ "$report_failed" -eq 0 ]
