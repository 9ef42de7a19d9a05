#!/usr/bin/env bash
# The README shows what the program and the tree hold, exactly: its first
# fenced block after "## Usage" is the end-to-end cases' expected usage
# text, and its make block is examples/sfx.mk as it is. Given the program
# and a C++ compiler (run as a C compiler), its C block compiles around the hex list of lead.ins
# into an array of exactly the effect's bytes.
#
# usage: tests/readme_blocks_test.sh [EXE CXX]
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

# The C block, around the hex list that the README makes for it.
if [ $# -eq 2 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  awk '/^```c$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$root/README.md" >"$work/fx.c"
  printf '%s\n' '#include <stdio.h>' 'int main(void) { return fwrite(fx, 1, sizeof fx, stdout) != sizeof fx; }' \
    >>"$work/fx.c"
  "$1" "$root/examples/lead.ins" "$work/lead.h" -c
  "$1" "$root/examples/lead.ins" "$work/lead.bin" -b
  check "the README's C block compiles around lead.h" "$2" -x c -I "$work" -o "$work/fx" "$work/fx.c"
  check "its array holds the effect's bytes, and no more" cmp -s <("$work/fx") "$work/lead.bin"
fi
report_summary "readme blocks"
