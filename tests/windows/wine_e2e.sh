#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine. Each case runs the
# Windows executable and the native one with the same arguments in separate
# folders and compares what a user sees: exit status, standard output and
# the destination. On Windows every text line end must be CR LF (text
# mode); binary output must be the same bytes.
#
# usage: tests/windows/wine_e2e.sh WINDOWS_EXE NATIVE_EXE
set -uo pipefail

windows_exe=$(realpath "$1")
native_exe=$(realpath "$2")
examples=$(realpath "$(dirname "$0")/../../examples")

wine=$(command -v wine64 || command -v wine || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
  echo "Wine is not installed (Debian: wine64): the Windows leg cannot run" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# The first start makes the Wine prefix; a Wine that cannot start a program
# here fails the leg instead of letting it pass with nothing run.
mkdir -p "$scratch/probe"
(cd "$scratch/probe" && timeout 300 "$wine" "$windows_exe" >stdout 2>stderr)
status=$?
if [ "$status" -ne 1 ] || ! grep -q '^Usage: KELPWYN' "$scratch/probe/stdout"; then
  echo "Wine cannot run kelpwyn.exe here (status $status):" >&2
  head -n 20 "$scratch/probe/stderr" >&2
  exit 1
fi

passed=0
failed=0
crlf() { perl -pe 's/\n/\r\n/g' "$1"; }

# compare NAME KIND ARGS...: KIND is text or binary, the form the case's
# destination (argument 2, when given) should hold.
compare() {
  local name=$1 kind=$2
  shift 2
  local dir=$scratch/case-$((passed + failed))
  mkdir -p "$dir/native" "$dir/windows"
  for side in native windows; do
    cp "$examples"/*.ins "$dir/$side/"
    cp "$examples/README.md" "$dir/$side/notes.txt"
  done
  (cd "$dir/native" && "$native_exe" "$@" >../native.out 2>/dev/null)
  local native_status=$?
  (cd "$dir/windows" && "$wine" "$windows_exe" "$@" >../windows.out 2>/dev/null)
  local windows_status=$?

  local problems=()
  [ "$native_status" -eq "$windows_status" ] ||
    problems+=("exit status $windows_status, native $native_status")
  cmp -s <(crlf "$dir/native.out") "$dir/windows.out" ||
    problems+=("standard output differs")
  if [ $# -ge 2 ]; then
    local native_file=$dir/native/$2 windows_file=$dir/windows/$2
    if [ -e "$native_file" ] && [ -e "$windows_file" ]; then
      if [ "$kind" = text ]; then
        cmp -s <(crlf "$native_file") "$windows_file" ||
          problems+=("destination is not the native text with CR LF line ends")
      else
        cmp -s "$native_file" "$windows_file" || problems+=("destination bytes differ")
      fi
    elif [ -e "$native_file" ] || [ -e "$windows_file" ]; then
      problems+=("the destination exists after one run only")
    fi
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name: ${problems[*]}"
  fi
}

# Must hold CR LF line ends: sixteen full lines of values, then a short one.
must_have_crlf() {
  local file=$1 lines
  lines=$(grep -c $'\r$' "$file")
  if [ "$lines" -eq 15 ] && ! grep -q $'[^\r]$' <(head -n 15 "$file"); then
    passed=$((passed + 1))
    echo "ok: assembler source of the long example has 15 CR LF line ends"
  else
    failed=$((failed + 1))
    echo "FAILED: expected 15 CR LF line ends in $file, found $lines"
  fi
}

compare "usage text" text
compare "usage text with one path" text long_arpeggio.ins
compare "assembler source" text long_arpeggio.ins out.s
compare "hex list with /c" text long_arpeggio.ins out.h /c
compare "hex list with /C" text lead.ins out.h /C
compare "binary with /b" binary long_arpeggio.ins out.bin /b
compare "binary with -B" binary bass_v1.ins out.bin -B
compare "/b and /c: binary wins" binary lead.ins out.bin /c /b
compare "/cb is the hex list" text lead.ins out.h /cb
compare "a lone / is ignored" text lead.ins out.s /
compare "/b as the source path" text /b out.s
compare "source that cannot be opened" text missing.ins out.s
compare "source that is not an instrument" text notes.txt out.s
compare "bad waveform keeps the partial output" text harsh_noise.ins out.s
compare "one path as source and destination" binary lead.ins lead.ins /b

windows_long=$scratch/long/windows
mkdir -p "$windows_long"
cp "$examples/long_arpeggio.ins" "$windows_long/"
(cd "$windows_long" && "$wine" "$windows_exe" long_arpeggio.ins out.s >/dev/null 2>&1)
must_have_crlf "$windows_long/out.s"

echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
