#!/usr/bin/env bash
# Runs the Makefile recipe of examples/sfx.mk over the example instruments
# with make -j: good instruments convert, the one that fails leaves no file
# behind, and a second make retries only that one.
#
# usage: tests/makefile_recipe_test.sh EXE [LAUNCHER...]
#   (the launcher's words last: CMake drops an empty argument, so an empty
#   launcher first would have moved EXE into its place)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/lib/report.sh"
kelpwyn=$(realpath "$1")
shift
command=${*:+$* }$kelpwyn
set +e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/instruments"
cp "$root"/examples/*.ins "$work/instruments/"
cp "$root/examples/sfx.mk" "$work/Makefile"
cd "$work"

make -j4 -k KELPWYN="$command" >first.log 2>&1
make_status=$?
check "make fails when one instrument does not convert" [ $make_status -ne 0 ]
check "the good instruments are converted" \
  test -s sfx/lead.s -a -s sfx/bass_v1.s -a -s sfx/long_arpeggio.s
check "the failed conversion leaves no file" test ! -e sfx/harsh_noise.s
# The waveform message's words, from the converter's table.
waveform=$(awk -F'\t' '$1 == "waveform" { sub(/\\n$/, "", $2); print $2 }' \
  "$root/tests/e2e/expected/messages.txt")
check "the error message reaches the log" grep -qF -- "$waveform" first.log

make -j4 -k KELPWYN="$command" >second.log 2>&1
check "a second make runs only the failed conversion" \
  test "$(grep -cF "$command " second.log)" -eq 1 -a "$(grep -c harsh_noise second.log)" -ge 1

report_summary "makefile recipe"
