#!/usr/bin/env bash
# Stands in for a test whose prerequisite this machine lacks, so that the
# test is still registered: it reports itself skipped (status 77, which
# ctest counts as skipped) and names what is missing, or fails where CI is
# set, since CI must run every test.
#
# usage: tests/lib/missing_prerequisite.sh TEST WHAT
if [ -n "${CI:-}" ]; then
  echo "FAILED: $1 needs $2, which is missing (CI runs every test)"
  exit 1
fi
echo "skipped: $1 needs $2, which is missing"
exit 77
