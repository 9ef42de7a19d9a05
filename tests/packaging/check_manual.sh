#!/usr/bin/env bash
# Renders the manual page as man -l does and fails on any warning from the
# formatter or a missing section.
#
# usage: tests/packaging/check_manual.sh PAGE
set -uo pipefail
. "$(dirname "$0")/../lib/report.sh"
page=$1
errors=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -z "$errors" ]; then pass "renders without warnings"; else fail "formatter warnings: $errors"; fi
text=$(MANWIDTH=80 man -l "$page")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS REVISIONS "OUTPUT FORMS" "EXIT STATUS" WINDOWS EXAMPLES; do
  check "section $section" grep -q "^$section\$" <<<"$text"
done
report_summary "manual page"
