#!/usr/bin/env bash
# Builds the Debian package in a build folder and checks it: its exact file
# list, that it depends on the C runtime alone, and, with --install, that
# dpkg -i gives a working kelpwyn on PATH with its manual page (the package
# is removed again afterwards).
#
# usage: tests/packaging/check_deb.sh BUILD_FOLDER [--install]
set -euo pipefail
build=$(realpath "$1")
examples=$(realpath "$(dirname "$0")/../../examples")

rm -f "$build"/kelpwyn_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kelpwyn_*.deb)
echo "package: $(basename "$deb")"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

expected_files="./usr/
./usr/bin/
./usr/bin/kelpwyn
./usr/share/
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/kelpwyn.1"
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sort)
echo "$files" | sed 's/^/  /'
[ "$files" = "$expected_files" ] || fail "file list differs from: $(echo "$expected_files" | tr '\n' ' ')"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
[[ "$depends" =~ ^libc6(\ \(\>=\ [0-9.]+\))?$ ]] || fail "depends on more than libc6: $depends"
[ "$(dpkg-deb -f "$deb" Package)" = kelpwyn ] || fail "package name"

if [ "${2:-}" = --install ]; then
  dpkg -i "$deb" >/dev/null
  work=$(mktemp -d)
  trap 'dpkg -r kelpwyn >/dev/null; rm -rf "$work"' EXIT
  [ "$(command -v kelpwyn)" = /usr/bin/kelpwyn ] || fail "kelpwyn is not on PATH"
  (cd "$work" && kelpwyn "$examples/lead.ins" lead.s) || fail "installed kelpwyn did not convert"
  [ "$(cat "$work/lead.s")" = '        dc.b $08,$09,$00,$DF,$81,$A0,$41,$A0,$00' ] ||
    fail "installed kelpwyn wrote the wrong output"
  man -w kelpwyn >/dev/null 2>&1 || fail "man does not find the kelpwyn page"
  [ "$(man -w kelpwyn 2>/dev/null)" = /usr/share/man/man1/kelpwyn.1 ] ||
    fail "the manual page is not where the package put it"
fi

[ "$failures" -eq 0 ] && echo "package: all checks passed"
[ "$failures" -eq 0 ]
