#!/usr/bin/env bash
# node --test, as ctest and the scripts run it, failing where no test
# passed: a file that defines no test, or a name pattern that matches none,
# would otherwise pass having run nothing. (A file is reported as a test of
# its own, passed when it defines none: such lines do not count.) Its output
# is node's, whole.
#
# usage: tests/lib/node_test.sh NODE [NODE-TEST-ARGUMENT...] FILE...
node=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$node" --test --test-reporter=tap "$@" | tee "$out"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
files=$(for argument; do [ ! -f "$argument" ] || printf '%s\n%s\n' "$argument" "$(realpath "$argument")"; done)
passed=$(awk -v files="$files" '
  BEGIN { n = split(files, list, "\n"); for (i = 1; i <= n; i++) file[list[i]] = 1 }
  /^ *ok [0-9]+ - / && !/# (SKIP|TODO)/ { sub(/^ *ok [0-9]+ - /, ""); if (!($0 in file)) count++ }
  END { print count + 0 }' "$out")
if [ "$passed" -eq 0 ]; then
  echo "FAILED: node --test $*: no test passed, none ran"
  exit 1
fi
