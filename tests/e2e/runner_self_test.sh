#!/usr/bin/env bash
# The end-to-end runner's self-test. Over its own small table
# (self_test/cases.txt), run_cases.sh must pass the real program and fail
# each stand-in of self_test/stand_in.sh, naming the case that shows the
# fault and exiting 1, and a changed byte at its offset from 0; a run of no
# case fails; a table that names a missing file is the table's error
# (status 2); a program that hangs fails within seconds, whichever way its
# output goes; and a case that needs what the machine lacks fails under CI,
# naming the feature, and is skipped elsewhere or where the platform
# declares it lacking. (The harnesses' self-test runs this one over a runner
# that fails with another status than 1.)
#
# usage: tests/e2e/runner_self_test.sh EXE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../lib/report.sh
. "$root/tests/lib/report.sh"
exe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree of its own, with the runner and what it reads, that anyone may read:
# an ordinary user runs it too.
tree=$work/tree
mkdir -p "$tree/tests/e2e/self_test" "$tree/tests/e2e/expected" "$tree/tests/lib" "$tree/examples" "$work/outside"
cp "$here/run_cases.sh" "$here/failing_fs.py" "$tree/tests/e2e/"
cp "$here/self_test/stand_in.sh" "$tree/tests/e2e/self_test/"
cp "$here/expected/messages.txt" "$tree/tests/e2e/expected/"
cp "$root/tests/lib/report.sh" "$tree/tests/lib/"
cp "$root/examples/lead.ins" "$tree/examples/"
cp "$exe" "$tree/kelpwyn"
outside=$work/outside/absolute
sed "s|@OUTSIDE@|$outside|" "$here/self_test/cases.txt" >"$tree/tests/e2e/self_test/cases.txt"
chmod -R a+rX "$work"
chmod a+rwx "$work/outside"
runner=$tree/tests/e2e/run_cases.sh
table=$tree/tests/e2e/self_test/cases.txt
stand_in=$tree/tests/e2e/self_test/stand_in.sh

# runs FAULT [RUNNER-OPTION...]: the runner over the table against the
# stand-in, outside CI unless the caller's environment says otherwise, for a
# minute at most; what it printed goes to $work/out, its status to $ran.
runs() {
  local fault=$1
  shift
  timeout 60 bash "$runner" --cases "$table" --exec-prefix "bash $stand_in $fault" "$@" "$tree/kelpwyn" \
    >"$work/out" 2>&1
  ran=$?
}
# reported TEXT: the last run printed a line holding TEXT.
reported() { grep -qF -- "$1" "$work/out"; }
# failed_with CASE TEXT: the last run failed CASE, saying TEXT.
failed_with() { grep -F -- "FAILED: $1" "$work/out" | grep -qF -- "$2"; }
show() { sed 's/^/    /' "$work/out"; }

CI='' runs none
if [ "$ran" -eq 0 ] && reported " 0 failed"; then pass "the real program passes"; else fail "the real program passes"; show; fi

# fault | the case that shows it | what the runner says of it
while IFS='|' read -r fault case_name says; do
  CI='' runs "$fault"
  if [ "$ran" -eq 1 ] && failed_with "$case_name" "$says"; then
    pass "fault $fault: fails '$case_name'"
  else
    fail "fault $fault: fails '$case_name' with '$says' and status 1 (got $ran)"
    show
  fi
done <<'EOF'
status|converts|exit status 1, expected 0
stdout|converts|standard output differs
extra-file|converts|unexpected files: stray
hidden-file|converts|unexpected files: .stray
laid-file|converts|lead.ins was changed
absent-dest|refused|out.s exists
dest-bytes|converts|out.bin differs
dest-byte|converts|out.bin differs
outside|an absolute path|appeared, outside the case's folder
EOF
check "what appeared outside is taken away" test ! -e "$outside"
CI='' runs dest-byte
check "a byte that differs is reported at its offset, counted from 0" \
  reported "out.bin: the first difference is at byte offset 3 (expected 9 bytes, got 9)"
check "with the bytes from 8 before it" eval 'reported "expected from offset 0: 08 09 00 df 81 a0 41 a0 00" &&
  reported "got from offset 0:      08 09 00 ff 81 a0 41 a0 00"'

# --only runs the cases whose name holds its text, and those alone.
CI='' runs none --only refus
if [ "$ran" -eq 0 ] && reported "ok: refused" && reported "e2e: 1 passed, 0 failed" && ! reported converts; then
  pass "--only runs the cases whose name holds its text, and no other"
else
  fail "--only runs the cases whose name holds its text, and no other (status $ran)"
  show
fi

# A run that ran no case proves nothing: it fails.
CI='' runs none --only "no such case"
if [ "$ran" -eq 1 ] && reported "e2e: 0 passed, 0 failed"; then
  pass "a run that ran no case fails"
else
  fail "a run that ran no case fails (status $ran)"
  show
fi

# table_error NAME TABLE SAYS: the runner over the table TABLE (its lines
# as printf takes them) stops with status 2, saying SAYS.
table_error() {
  printf '%b' "$2" >"$work/table.txt"
  bash "$runner" --cases "$work/table.txt" "$tree/kelpwyn" >"$work/out" 2>&1
  ran=$?
  if [ "$ran" -eq 2 ] && reported "$3"; then
    pass "$1"
  else
    fail "$1 (status $ran)"
    show
  fi
}
table_error "a table that names a missing file is the table's error" \
  'case a misspelt file\nfile lead.ins example no-such.ins\nargs lead.ins out\nstatus 0\n' \
  "table.txt line 2: no such file: examples/no-such.ins"
table_error "a table that names a message the converter lacks is the table's error" \
  'case a misspelt message\nargs\nstatus 1\nstdout message no-such\n' \
  "table.txt line 4: no message named no-such"

started=$SECONDS
CI='' runs hang --timeout 1
if [ "$ran" -eq 1 ] && failed_with "a closed output" "hung: still running after 1 s" &&
  failed_with "a file-size limit" "hung: still running after 1 s" && failed_with converts "hung: still running after 1 s" &&
  failed_with "a full disk" "not run, since the last 3 cases hung" && [ $((SECONDS - started)) -lt 30 ]; then
  pass "a program that hangs fails each case within seconds, of each way of running it"
else
  fail "a program that hangs fails each case within seconds, of each way of running it (status $ran, $((SECONDS - started)) s)"
  show
fi

# The FUSE module hidden: python3 that cannot import it.
CI=true KELPWYN_FUSE_PYTHON=false runs none
if [ "$ran" -eq 1 ] && failed_with "a disk that fails" "needs failing-disk, which this machine lacks"; then
  pass "under CI, a case that needs what the machine lacks fails, naming it"
else
  fail "under CI, a case that needs what the machine lacks fails, naming it (status $ran)"
  show
fi
CI='' KELPWYN_FUSE_PYTHON=false runs none
check "outside CI, it is skipped" eval '[ "$ran" -eq 0 ] && reported "skipped: a disk that fails"'
CI=true KELPWYN_FUSE_PYTHON=false runs none --without failing-disk
check "under CI, a feature that the platform declares lacking is skipped" \
  eval '[ "$ran" -eq 0 ] && reported "skipped: a disk that fails: needs root, FUSE and fusepy (needs failing-disk)"'

# As an ordinary user, which root turns into when it runs this.
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
"${as_user[@]}" env CI=true TMPDIR=/tmp bash "$runner" --cases "$table" "$tree/kelpwyn" >"$work/out" 2>&1
ran=$?
if [ "$ran" -eq 1 ] && failed_with "a disk that fails" "needs failing-disk" &&
  failed_with "a full disk" "needs full-disk"; then
  pass "under CI, an ordinary user fails the cases that need root, naming them"
else
  fail "under CI, an ordinary user fails the cases that need root, naming them (status $ran)"
  show
fi

report_summary "e2e runner"
# Their own count decides, so that a report.sh that ignores failures cannot
# pass this test as well as the runner.
[ "$report_failed" -eq 0 ]
