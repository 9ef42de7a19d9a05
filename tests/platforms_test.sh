#!/usr/bin/env bash
# platforms.txt is the one list of platforms: each entry is whole, and the
# README's Download table and CONTRIBUTING's table of platforms show exactly
# its entries, in its order; CONTRIBUTING's table of CI legs names every leg
# of .ci/run.
#
# usage: tests/platforms_test.sh [--update]
#   --update  first rewrite both tables' rows from the list, then check
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/lib/report.sh"
. "$root/packaging/platforms.sh"
version=$(kelpwyn_version)

# table FILE HEADING: the rows of the first table after that heading.
table() {
  awk -v heading="$2" '$0 == heading { inside = 1; next }
    inside && /^## / { exit }
    inside && /^\|/ { seen = 1; print; next }
    inside && seen { exit }' "$1" | tail -n +3
}

# rows FILE HEADING: the first table after that heading, its rows replaced
# by standard input (its header and separator lines kept).
replace_rows() {
  local rows
  rows=$(mktemp)
  cat >"$rows"
  awk -v heading="$2" -v rows="$rows" '
    $0 == heading { inside = 1; print; next }
    inside && /^\|/ { lines++; if (lines <= 2) print; else if (lines == 3) { while ((getline row < rows) > 0) print row } next }
    inside && lines > 0 { inside = 0 }
    inside && /^## / { inside = 0 }
    { print }' "$1" >"$1.new" && mv "$1.new" "$1"
  rm -f "$rows"
}

readme_rows() {
  for name in $(platform_names); do
    [ "$(platform_field "$name" release)" = none ] || platform_readme_row "$name" "$version"
  done
}
contributing_rows() {
  for name in $(platform_names); do platform_contributing_row "$name"; done
}

if [ "${1:-}" = --update ]; then
  readme_rows | replace_rows "$root/README.md" "## Download"
  contributing_rows | replace_rows "$root/CONTRIBUTING.md" "## Platforms"
fi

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

# The README says the version, and every file name that it gives is the
# current version's.
check "the README says the current version, $version" grep -qF "The current version is $version." "$root/README.md"
stale=$(grep -oE 'kelpwyn[-_][0-9]+\.[0-9]+\.[0-9]+' "$root/README.md" | grep -vE "kelpwyn[-_]$version\$" | sort -u)
check "the README's file names are the current version's${stale:+ (not: $stale)}" test -z "$stale"

expected=$(readme_rows)
shown=$(table "$root/README.md" "## Download")
check "the README's Download table is the list's" test "$shown" = "$expected"
[ "$shown" = "$expected" ] || diff <(echo "$expected") <(echo "$shown")

expected=$(contributing_rows)
shown=$(table "$root/CONTRIBUTING.md" "## Platforms")
check "CONTRIBUTING's table of platforms is the list's" test "$shown" = "$expected"
[ "$shown" = "$expected" ] || diff <(echo "$expected") <(echo "$shown")

# CONTRIBUTING's table of CI legs names each leg of .ci/run that is not a
# platform's (those have one row for their kinds).
shown=$(table "$root/CONTRIBUTING.md" "## CI" | sed -n 's/^| `\([a-z0-9-]*\)` |.*/\1/p' | sort)
expected=$(comm -23 <(bash "$root/.ci/run" --list | sort) <(platform_names | sort))
check "CONTRIBUTING's table of CI legs names every leg" test "$shown" = "$expected"
[ "$shown" = "$expected" ] || diff <(echo "$expected") <(echo "$shown")

# CONTRIBUTING says which legs run alone: those that .ci/run keeps quiet.
alone=$(grep -B2 -A2 'run alone, before' "$root/CONTRIBUTING.md" | tr '\n' ' ')
unnamed=$(for leg in $(bash "$root/.ci/run" --quiet); do [[ "$alone" == *"\`$leg\`"* ]] || echo "$leg"; done)
check "CONTRIBUTING names every leg that runs alone" test -z "$unnamed"
[ -z "$unnamed" ] || echo "   not named: $unnamed"

report_summary platforms
