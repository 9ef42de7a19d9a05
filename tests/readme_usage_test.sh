#!/usr/bin/env bash
# The README shows the usage text exactly as the program prints it: its
# first fenced block after "## Usage" must equal the end-to-end cases'
# expected usage text.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/lib/report.sh"
shown=$(awk '/^## Usage/ { in_usage = 1 } in_usage && /^```/ { if (inside) exit; inside = 1; next }
             inside { print }' "$root/README.md")
check "the README's usage text is the program's" test "$shown" = "$(cat "$root/tests/e2e/expected/usage.txt")"
report_summary "readme usage"
