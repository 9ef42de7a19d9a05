#!/usr/bin/env bash
# The package's command reports a destination whose close fails after every
# byte went out, as the native program does: the write message, status 1,
# and the destination as it was written.
#
# usage: tests/wasm/command_close_test.sh NODE COMMAND.cjs
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/report.sh"
node=$1 command=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../../examples/lead.ins" "$work/lead.ins"
said=$(cd "$work" && "$node" --require "$here/failing_close.cjs" "$command" lead.ins out.s)
status=$?
check "a failed close: status 1" test "$status" -eq 1
check "a failed close: the write message" test "$said" = "ERROR: Can't write to output file."
check "a failed close: the destination as written" \
  test "$(cat "$work/out.s")" = "        dc.b \$08,\$09,\$00,\$DF,\$81,\$A0,\$41,\$A0,\$00"
report_summary "command close"
