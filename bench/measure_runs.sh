#!/usr/bin/env bash
# Measures whole runs of the release build on the ~250-row example, one per
# output form, beside /bin/true (loader and C runtime start-up alone) and cp
# of the same file: instructions with callgrind, which repeat exactly on a
# busy machine, and peak resident memory with GNU time (%M, the largest of
# several runs, since it moves with address-space layout).
#
# Then checks the budget: no form above 2.0 times the instructions of
# /bin/true, none above 1,400 KiB. Exits 1 when the budget is broken.
#
# usage: bench/measure_runs.sh [build-folder]   (default: build-release,
# configured and built here as a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-release}
if [ $# -eq 0 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELPWYN_BUILD_TESTS=OFF \
    -DKELPWYN_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j >/dev/null
fi
case $build in
  /*) kelpwyn=$build/kelpwyn ;;
  *) kelpwyn=$PWD/$build/kelpwyn ;;
esac
example=$PWD/examples/long_arpeggio.ins
rss_runs=20
max_ratio=2.0
max_rss_kib=1400

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $4 }'
}

peak_rss_kib() {
  local peak=0 rss
  for _ in $(seq "$rss_runs"); do
    /usr/bin/time -f '%M' -o "$scratch/rss" "$@" >/dev/null 2>&1
    rss=$(tail -n 1 "$scratch/rss")
    if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
  done
  echo "$peak"
}

names=("/bin/true" "cp" "kelpwyn (assembler source)" "kelpwyn -c (hex list)" "kelpwyn -b (binary)")
# One array per command, so that paths with blanks stay whole.
command_0=(/bin/true)
command_1=(cp "$example" "$scratch/copy")
command_2=("$kelpwyn" "$example" "$scratch/out.s")
command_3=("$kelpwyn" "$example" "$scratch/out.h" -c)
command_4=("$kelpwyn" "$example" "$scratch/out.bin" -b)

floor=
failed=0
printf '| %-26s | %12s | %11s | %15s |\n' "run" "instructions" "x /bin/true" "peak RSS (KiB)"
printf '|%s|%s|%s|%s|\n' "----------------------------" "--------------" "-------------" "-----------------"
for i in "${!names[@]}"; do
  unset -n command
  declare -n command="command_$i"
  count=$(instructions "${command[@]}")
  rss=$(peak_rss_kib "${command[@]}")
  [ -z "$floor" ] && floor=$count
  ratio=$(awk -v c="$count" -v f="$floor" 'BEGIN { printf "%.2f", c / f }')
  printf '| %-26s | %12s | %11s | %15s |\n' "${names[$i]}" "$count" "$ratio" "$rss"
  if [ "$i" -ge 2 ]; then
    if awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }' || [ "$rss" -gt "$max_rss_kib" ]; then
      failed=1
    fi
  fi
done

echo
echo "machine: $(nproc) cores, $(uname -m), $(. /etc/os-release && echo "$PRETTY_NAME"), $(ldd --version | head -n 1 | sed 's/.* //') glibc; example: examples/long_arpeggio.ins"
if [ "$failed" -ne 0 ]; then
  echo "budget: BROKEN (each form at most ${max_ratio} x /bin/true and ${max_rss_kib} KiB)"
  exit 1
fi
echo "budget: met (each form at most ${max_ratio} x /bin/true and ${max_rss_kib} KiB)"
