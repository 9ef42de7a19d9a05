#!/usr/bin/env bash
# Builds the Debian package in a build folder and checks it: its exact file
# list, that it depends on the C runtime alone, and, with --install, that
# dpkg -i gives a working kelpwyn on PATH with its manual page (the package
# is removed again afterwards).
#
# usage: tests/packaging/check_deb.sh BUILD_FOLDER [--install]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/lib/report.sh"
build=$(realpath "$1")

rm -f "$build"/kelpwyn_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || { echo "cpack failed" >&2; exit 1; }
deb=$(ls "$build"/kelpwyn_*.deb)
echo "package: $(basename "$deb")"

expected_files="./usr/
./usr/bin/
./usr/bin/kelpwyn
./usr/share/
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/kelpwyn.1"
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sort)
echo "$files" | sed 's/^/  /'
check "the file list" test "$files" = "$expected_files"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
check "depends on libc6 alone" grep -qxE 'libc6( \(>= [0-9.]+\))?' <<<"$depends"
check "the package name" test "$(dpkg-deb -f "$deb" Package)" = kelpwyn

if [ "${2:-}" = --install ]; then
  dpkg -i "$deb" >/dev/null
  work=$(mktemp -d)
  trap 'dpkg -r kelpwyn >/dev/null; rm -rf "$work"' EXIT
  check "kelpwyn is on PATH" test "$(command -v kelpwyn)" = /usr/bin/kelpwyn
  "$root/tests/e2e/run_cases.sh" /usr/bin/kelpwyn >"$work/e2e.log"
  e2e_status=$?
  tail -n 1 "$work/e2e.log"
  check "the installed kelpwyn passes the end-to-end cases" test "$e2e_status" -eq 0
  check "man finds the page where the package put it" \
    test "$(man -w kelpwyn 2>/dev/null)" = /usr/share/man/man1/kelpwyn.1
fi

report_summary package
