#!/usr/bin/env bash
# Runs the end-to-end cases (tests/e2e/cases.txt) against the Windows build
# under Wine, in a throw-away Wine prefix. Text output and messages must come
# with CR LF line ends; binary output byte for byte as on Linux.
#
# usage: tests/windows/wine_e2e.sh WINDOWS_EXE [run_cases.sh OPTION]...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows_exe=$(realpath "$1")
shift

wine=$(command -v wine64 || command -v wine || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
  echo "Wine is not installed (Debian: wine64): the Windows leg cannot run" >&2
  exit 1
fi

wineserver=$(dirname "$wine")/wineserver
scratch=$(mktemp -d)
cleanup() {
  WINEPREFIX=$scratch/prefix "$wineserver" -k 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# Wine turns Unix names into Windows ones by the locale's character set:
# UTF-8, as on any desktop, so that names outside ASCII arrive whole.
export LC_ALL=C.UTF-8

# The first start makes the Wine prefix; a Wine that cannot start a program
# here fails the leg instead of letting it pass with nothing run.
mkdir -p "$scratch/probe"
(cd "$scratch/probe" && timeout 300 "$wine" "$windows_exe" >stdout 2>stderr)
status=$?
if [ "$status" -ne 1 ] || ! grep -q '^Usage: KELPWYN' "$scratch/probe/stdout"; then
  echo "Wine cannot run kelpwyn.exe here (status $status):" >&2
  head -n 20 "$scratch/probe/stderr" >&2
  exit 1
fi

# One wineserver for every case: left to itself it exits a few seconds after
# each program, and a program that starts while it is exiting fails at once
# ("wine client error: ... Connection reset by peer"). The probe's server is
# waited out first, since -p starts a new server and changes no running one.
"$wineserver" -w
"$wineserver" -p

# Windows has no file-size limit to run a program under, its names are
# UTF-16 text, which Wine makes of the bytes that the cases give it, and its
# command line holds at most 32,767 characters. Wine drops the error of a
# close (EIO), which the program then cannot report.
"$here/../e2e/run_cases.sh" --exec-prefix "$wine" --crlf --without file-size-limit \
  --without byte-names --without long-command-line --without close-errors "$@" "$windows_exe"
