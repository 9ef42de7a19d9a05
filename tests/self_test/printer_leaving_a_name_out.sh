#!/usr/bin/env bash
# A syntax printer that leaves the last syntax out, for the harnesses'
# self-test: the documents' check must fail on it.
# usage: KELPWYN_REAL_PRINTER=EXE printer_leaving_a_name_out.sh
set -o pipefail
"$KELPWYN_REAL_PRINTER" | sed '$d'
