#!/usr/bin/env bash
# A kelpwyn whose assembler source is one value off its binary form, for
# the harnesses' self-test: the assemblers' test must fail on it.
# usage: KELPWYN_REAL=EXE command_one_value_off.sh SRC DEST [OPTION...]
"$KELPWYN_REAL" "$@"
status=$?
for option in "${@:3}"; do
  case $option in -[bBcC]* | /[bBcC]*) exit "$status" ;; esac
done
# The last value of the assembler source, one more.
[ "$status" -ne 0 ] || [ ! -f "${2:-}" ] ||
  perl -0pi -e 's/\$([0-9A-F]{2})$/sprintf("\$%02X", (hex($1) + 1) % 256)/e' "$2"
exit "$status"
