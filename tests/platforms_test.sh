#!/usr/bin/env bash
# platforms.txt is the one list of platforms: each entry is whole, and the
# README's Download table and CONTRIBUTING's table of platforms show exactly
# its entries, in its order.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/lib/report.sh"
. "$root/packaging/platforms.sh"
version=$(sed -n 's/^project(kelpwyn VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# table FILE HEADING: the rows of the first table after that heading.
table() {
  awk -v heading="$2" '$0 == heading { inside = 1; next }
    inside && /^## / { exit }
    inside && /^\|/ { seen = 1; print; next }
    inside && seen { exit }' "$1" | tail -n +3
}

for name in $(platform_names); do
  missing=
  for field in triple emulator packages toolchain leg release; do
    platform_field "$name" "$field" >/dev/null || missing+=" $field"
  done
  if [ "$(platform_field "$name" release)" != none ]; then
    for field in artifact strip file for holds; do
      platform_field "$name" "$field" >/dev/null || missing+=" $field"
    done
  fi
  check "$name: every field it needs${missing:+ (missing:$missing)}" test -z "$missing"
  toolchain=$(platform_field "$name" toolchain)
  check "$name: its toolchain file exists" test "$toolchain" = none -o "$toolchain" = emcmake \
    -o -f "$root/$toolchain"
done

expected=$(for name in $(platform_names); do
  [ "$(platform_field "$name" release)" = none ] || platform_readme_row "$name" "$version"
done)
shown=$(table "$root/README.md" "## Download")
check "the README's Download table is the list's" test "$shown" = "$expected"
[ "$shown" = "$expected" ] || diff <(echo "$expected") <(echo "$shown")

expected=$(for name in $(platform_names); do platform_contributing_row "$name"; done)
shown=$(table "$root/CONTRIBUTING.md" "## Platforms")
check "CONTRIBUTING's table of platforms is the list's" test "$shown" = "$expected"
[ "$shown" = "$expected" ] || diff <(echo "$expected") <(echo "$shown")

report_summary platforms
