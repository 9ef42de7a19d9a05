#!/usr/bin/env bash
# A stand-in for kelpwyn that runs the real program and then gets one thing
# wrong, for the runner's self-test.
#
# usage: stand_in.sh FAULT EXE ARGUMENT...
#   none          the real program, as it is
#   status        the exit status changed: 0 for 1, 1 for 0
#   stdout        a line more on standard output
#   extra-file    a file more in the case's folder
#   hidden-file   a hidden file more in the case's folder
#   laid-file     the source (argument 1) changed
#   absent-dest   the destination (argument 2) made where there was none
#   dest-bytes    a byte more at the end of the destination
#   dest-byte     the destination's byte at offset 3 changed
#   outside       a file made at each absolute path among the arguments
#   hang          never ends
fault=$1 exe=$2
shift 2
[ "$fault" != hang ] || exec sleep 1000
"$exe" "$@"
status=$?
case $fault in
  none) ;;
  status) status=$((status == 0 ? 1 : 0)) ;;
  stdout) echo "one line more" ;;
  extra-file) : >stray ;;
  hidden-file) : >.stray ;;
  laid-file) [ ! -f "${1:-}" ] || printf x >>"$1" ;;
  absent-dest) [ -z "${2:-}" ] || [ -e "$2" ] || : >"$2" ;;
  dest-bytes) [ ! -f "${2:-}" ] || printf x >>"$2" ;;
  dest-byte) [ ! -f "${2:-}" ] || printf '\377' | dd of="$2" bs=1 seek=3 conv=notrunc status=none ;;
  outside) for arg; do [[ "$arg" != /?* ]] || : >"$arg"; done ;;
  *) echo "stand_in.sh: no such fault: $fault" >&2; exit 99 ;;
esac
exit "$status"
