#!/usr/bin/env bash
# Renders the manual page as man -l does and fails on any warning from the
# formatter or a missing section.
set -euo pipefail
page=$1
errors=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$errors" ]; then
  echo "$errors"
  exit 1
fi
text=$(MANWIDTH=80 man -l "$page")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "OUTPUT FORMS" "EXIT STATUS" EXAMPLES; do
  grep -q "^$section\$" <<<"$text" || { echo "section missing: $section"; exit 1; }
done
echo "manual page renders cleanly"
