#!/usr/bin/env bash
# The committed instrument files are exactly what their builders make:
# examples/make_examples.py and tests/e2e/make_fixtures.py, run afresh,
# write every .ins file of their folder byte for byte, and no other.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/lib/report.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# same BUILDER FOLDER: the builder's files against the folder's .ins files.
same() {
  local builder=$1 folder=$2 made=$work/$(basename "$2")
  mkdir -p "$made"
  check "$builder runs" python3 "$root/$builder" "$made"
  check "$builder makes exactly the .ins files of $folder/" test \
    "$(cd "$made" && ls)" = "$(cd "$root/$folder" && ls -- *.ins)"
  local file
  for file in "$made"/*; do
    check "$folder/$(basename "$file") is what $builder makes" \
      cmp -s "$file" "$root/$folder/$(basename "$file")"
  done
}
same examples/make_examples.py examples
same tests/e2e/make_fixtures.py tests/e2e/fixtures
report_summary "test data"
