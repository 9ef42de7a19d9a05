#!/usr/bin/env bash
# The C++ sources follow .clang-format, as the format leg checks them, so
# that a layout that CI would refuse fails where the tests run: every .cpp
# and .h of the tree (git's list in a checkout, else every one outside
# build folders and node_modules), through clang-format --dry-run -Werror.
#
# usage: tests/format_test.sh CLANG_FORMAT
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/lib/report.sh"
clang_format=$1

cd "$root" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files added but not yet committed count too.
  mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h')
else
  mapfile -d '' files < <(find . \( -name 'build*' -o -name node_modules \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -type f -print0)
fi
for file in "${files[@]}"; do
  check "$file matches .clang-format" "$clang_format" --dry-run -Werror "$file"
done
report_summary format
