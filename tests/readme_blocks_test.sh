#!/usr/bin/env bash
# The README shows what the program and the tree hold, exactly: its first
# fenced block after "## Usage" is the end-to-end cases' expected usage
# text, and its make block is examples/sfx.mk as it is.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/lib/report.sh"

# block HEADING: the first fenced block after the heading.
block() {
  awk -v heading="$1" '$0 == heading { in_section = 1; next }
    in_section && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$root/README.md"
}
check "the README's usage text is the program's" \
  test "$(block "## Usage")" = "$(cat "$root/tests/e2e/expected/usage.txt")"
check "the README's Makefile recipe is examples/sfx.mk" \
  test "$(block "## Converting every instrument of a game")" = "$(cat "$root/examples/sfx.mk")"
report_summary "readme blocks"
