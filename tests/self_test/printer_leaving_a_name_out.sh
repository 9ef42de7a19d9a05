#!/usr/bin/env bash
# A facts printer whose syntax table leaves the last syntax out, for the
# harnesses' self-test: the documents' check must fail on it.
# usage: KELPWYN_REAL_PRINTER=EXE printer_leaving_a_name_out.sh TABLE
set -o pipefail
if [ "$1" = syntaxes ]; then
  "$KELPWYN_REAL_PRINTER" "$@" | sed '$d'
else
  "$KELPWYN_REAL_PRINTER" "$@"
fi
