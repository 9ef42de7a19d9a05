#!/usr/bin/env bash
# The package's command reports a destination whose close fails after every
# byte went out, as the native program does: the write message, status 1,
# and the destination as it was written. A write that moves nothing fails
# the run within seconds, and a write to standard output that fails part way
# through a call is reported as failed, so nothing is written twice.
#
# usage: tests/wasm/command_close_test.sh NODE COMMAND.cjs
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/report.sh"
node=$1 command=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../../examples/lead.ins" "$work/lead.ins"
# The write message, from the package's facts: the converter's own table.
unwritable=$("$node" -e 'process.stdout.write(require(process.argv[1]).messages.unwritable)' \
  "$(dirname "$command")/../index.cjs")
said=$(cd "$work" && "$node" --require "$here/failing_close.cjs" "$command" lead.ins out.s)
status=$?
check "a failed close: status 1" test "$status" -eq 1
check "a failed close: the write message" test "$said" = "${unwritable%$'\n'}"
check "a failed close: the destination as written" \
  test "$(cat "$work/out.s")" = "        dc.b \$08,\$09,\$00,\$DF,\$81,\$A0,\$41,\$A0,\$00"
said=$(cd "$work" && KELPWYN_FAILING_WRITES=zero-to-file timeout 20 "$node" --require \
  "$here/failing_writes.cjs" "$command" lead.ins zero.s)
status=$?
check "writes that move nothing: status 1, within seconds" test "$status" -eq 1
check "writes that move nothing: the write message" test "$said" = "${unwritable%$'\n'}"

(cd "$work" && KELPWYN_FAILING_WRITES=first-to-stdout "$node" --require "$here/failing_writes.cjs" \
  "$command" >"$work/usage.txt" 2>"$work/usage.err")
status=$?
check "standard output failing part way: status 1, and nothing on standard error" \
  test "$status" -eq 1 -a ! -s "$work/usage.err"
# What went out is the start of the usage text (here nothing at all).
usage=$here/../e2e/expected/usage.txt
check "standard output failing part way: no byte written twice" eval \
  '[ "$(stat -c %s "$work/usage.txt")" -le "$(stat -c %s "$usage")" ] &&
   head -c "$(stat -c %s "$work/usage.txt")" "$usage" | cmp -s - "$work/usage.txt"'
# Each vector of a write to standard output taken in part: the count handed
# back is what went out, and the C library writes the rest.
(cd "$work" && KELPWYN_FAILING_WRITES=short-to-stdout "$node" --require "$here/failing_writes.cjs" \
  "$command" >"$work/short.txt" 2>"$work/short.err")
status=$?
check "standard output taking a few bytes a write: the whole usage text, once, status 1" \
  eval 'test "$status" -eq 1 -a ! -s "$work/short.err" && cmp -s "$usage" "$work/short.txt"'
report_summary "command close"
