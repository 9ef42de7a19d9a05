#!/usr/bin/env bash
# Runs the Makefile recipe of examples/sfx.mk over the example instruments
# with make -j: good instruments convert, the one that fails leaves no file
# behind, and a second make retries only that one.
set -uo pipefail
kelpwyn=$(realpath "$1")
examples=$(realpath "$(dirname "$0")/../examples")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/instruments"
cp "$examples"/*.ins "$work/instruments/"
cp "$examples/sfx.mk" "$work/Makefile"
cd "$work"

failures=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

make -j4 -k KELPWYN="$kelpwyn" >first.log 2>&1
make_status=$?
check "make fails when one instrument does not convert" '[ $make_status -ne 0 ]'
check "the good instruments are converted" \
  '[ -s sfx/lead.s ] && [ -s sfx/bass_v1.s ] && [ -s sfx/long_arpeggio.s ]'
check "the failed conversion leaves no file" '[ ! -e sfx/harsh_noise.s ]'
check "the error message reaches the log" 'grep -q "Waveform greater than \$81" first.log'

make -j4 -k KELPWYN="$kelpwyn" >second.log 2>&1
check "a second make runs only the failed conversion" \
  '[ "$(grep -c "^$kelpwyn" second.log)" -eq 1 ] && grep -q harsh_noise second.log'

echo "makefile recipe: $((5 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
