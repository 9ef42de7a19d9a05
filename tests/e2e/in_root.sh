#!/usr/bin/env bash
# Launcher for run_cases.sh: runs the command with ROOT as its root folder
# (a chroot; root only), in the folder that is the current one outside, so
# that a case's relative paths keep their meaning. The program is named by
# its path inside ROOT.
#
# usage: tests/e2e/in_root.sh ROOT COMMAND [ARGUMENT]...
set -euo pipefail
root=$(realpath "$1")
shift
case $PWD/ in
  "$root"/*) ;;
  *) echo "in_root.sh: $PWD is not inside $root" >&2; exit 125 ;;
esac
inside=${PWD#"$root"}
exec unshare --root="$root" --wd="${inside:-/}" "$@"
