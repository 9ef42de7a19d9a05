#!/usr/bin/env bash
# A release archive's README names only what the archive holds: a folder
# laid out as packaging/release.sh lays out an archive's passes the release
# check's test of it, the README's Makefile command for an unpacked archive
# works there as written, and the test fails on a README that names a file
# of the tree or of a build that the folder lacks.
#
# usage: tests/packaging/archive_readme_test.sh EXE
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/lib/report.sh"
. "$root/packaging/archive_contents.sh"
kelpwyn=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  skip "the archive's README" "not a git checkout (the check reads git ls-files)"
  report_summary "archive readme"
  exit
fi

# An archive's folder, as release.sh stages it.
folder=$work/kelpwyn-archive
mkdir -p "$folder"
cp "$kelpwyn" "$folder/kelpwyn"
archive_readme >"$folder/README.md"
cp "$root/LICENSE" "$root/doc/kelpwyn.1" "$folder/"
archive_examples | while read -r file; do mkdir -p "$folder/$(dirname "$file")" && cp "$root/$file" "$folder/$file"; done

lacking=$(readme_names_lacking "$folder" | tr '\n' ' ')
check "the archive's README names only what the archive holds${lacking:+ (not: $lacking)}" test -z "$lacking"
check "the archive holds the examples that the README converts" \
  test -s "$folder/examples/lead.ins" -a -s "$folder/examples/harsh_noise.ins" -a -s "$folder/examples/sfx.mk"

# The README's command for an unpacked archive, run there as written: the
# fenced sh block that runs examples/sfx.mk.
command=$(awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside && /examples\/sfx\.mk/' \
  "$folder/README.md")
check "the archive's README has one command that runs examples/sfx.mk" test "$(wc -l <<<"$command")" -eq 1 -a -n "$command"
if [ -n "$command" ] && command -v make >/dev/null; then
  (cd "$folder" && bash -c "$command") >"$work/make.log" 2>&1
  check "the command converts the good examples in the unpacked archive" \
    test -s "$folder/sfx/lead.s" -a -s "$folder/sfx/bass_v1.s" -a -s "$folder/sfx/long_arpeggio.s" -a ! -e "$folder/sfx/harsh_noise.s"
else
  skip "the command in the unpacked archive" "make is missing (Debian: make)"
fi

# The check against README texts that name what the folder lacks, and one
# that names only files that are no paths of the tree.
rm -rf "$folder/sfx"
cp "$folder/README.md" "$work/README.good"
lacks() {
  local expected=$1 line=$2
  cp "$work/README.good" "$folder/README.md"
  printf '%s\n' "$line" >>"$folder/README.md"
  test "$(readme_names_lacking "$folder" | tr '\n' ' ')" = "$expected"
}
check "the check finds a file of the tree that the archive lacks" \
  lacks "tests/e2e/cases.txt " 'See `tests/e2e/cases.txt`.'
check "the check finds a file of a build, in a command" \
  lacks "build/kelpwyn " 'make -f examples/sfx.mk KELPWYN=./build/kelpwyn'
check "the check finds a folder of the tree at a sentence's end" lacks "web " 'The page is in web/.'
check "the check takes names that are no paths of the tree" \
  lacks "" 'kelpwyn lead.ins lead.s, then examples/sfx.mk and README.md.'
cp "$work/README.good" "$folder/README.md"
rm "$folder/examples/lead.ins"
check "the check finds an example that the archive lacks" \
  test "$(readme_names_lacking "$folder" | tr '\n' ' ')" = "examples/lead.ins "

report_summary "archive readme"
