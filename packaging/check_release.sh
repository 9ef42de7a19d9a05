#!/usr/bin/env bash
# Checks the release artifacts in OUTDIR as users get them, for the platforms
# named or for every platform in platforms.txt with a release: the checksums,
# each archive's one folder and its contents, and then the end-to-end cases
# against each program taken out of its archive or package, on its own
# platform. Each kind of release is one function, check_KIND:
#   every executable  what `file` says of it: the platform's kind of program
#   static-musl       no interpreter, no NEEDED entry, at most 64 KiB; the
#                     cases in a root folder that holds only the program and
#                     fixtures; its assembler form for every --syntax taken
#                     by that syntax's assembler (tests/assemblers/)
#   static-glibc      no interpreter, no NEEDED entry; the cases under the
#                     platform's qemu with no library root
#   windows-zip       imports only KERNEL32.dll and msvcrt.dll; the cases
#                     under Wine
#   deb               lintian with no error or warning, and no hardening
#                     feature missing (lintian's information); installed system-wide
#                     with apt-get install, waiting for the package lock, the
#                     cases against /usr/bin/kelpwyn, the manual page found;
#                     then purged (also when the script stops early). A kelpwyn package that was
#                     installed before is refused, not replaced.
#   npm               at most 64 KiB, each .wasm at most 32 KiB; installed
#                     with npm install -g into an empty prefix, the cases
#                     against its kelpwyn command, and its API imported; the
#                     assemblers take the command's and the API's output;
#                     tests/consumers/check.mjs: every node line, Deno, Bun,
#                     TypeScript, bundlers, Chromium and Firefox
#   web               at most 256 KiB; opened from disk in headless Chromium
#                     and Firefox, the page's tests that hold it to the
#                     other artifacts (tests/web/page.test.js: every example
#                     and fixture in every form against the static x86_64
#                     program, window.kelpwyn.convert against the npm
#                     package, both taken from OUTDIR) and that it asks for
#                     nothing else. Its other tests are of the page alone,
#                     the browser legs', whose page .ci/run's release leg
#                     shows to be this one, byte for byte.
# A failed step is reported and the next one runs; the summary comes last.
#
# Needs: root (the chroot, apt-get install, the full-disk cases' tmpfs); the Debian
# packages of the chosen platforms' `packages` lines, and for static-musl and
# npm the 6502 assemblers of tests/assemblers/assemblers.txt (`bash .ci/run
# release` installs all of them); node with npm. web needs the release's
# static-musl program and npm package in OUTDIR (its tests compare with
# them), and npm needs its static-musl program. puppeteer-core and the runtimes and tools of the
# package's check come from the lockfiles of tests/web/ and tests/consumers/: the
# script runs `npm ci` there itself when they are missing.
#
# usage: packaging/check_release.sh OUTDIR [PLATFORM...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/lib/report.sh"
. "$root/packaging/platforms.sh"
. "$root/packaging/archive_contents.sh"
. "$root/packaging/static_program.sh"
if [ $# -lt 1 ]; then
  sed -n '/^# usage:/s/^# //p' "$0" >&2
  exit 2
fi
out=$(realpath "$1")
shift
version=$(kelpwyn_version)
# shellcheck disable=SC2207 # platform names hold no blanks
chosen=($(released_platforms "$@")) || exit 2
run_cases=$root/tests/e2e/run_cases.sh
max_static_bytes=$((64 * 1024))
max_npm_bytes=$((64 * 1024))
max_wasm_bytes=$((32 * 1024))
max_page_bytes=$((256 * 1024))

work=$(mktemp -d)
installed_here=0
# apt_get ARGUMENT...: apt-get, non-interactive and quiet, waiting for the
# package lock where another package tool holds it.
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@" >/dev/null 2>&1
}
trap '[ "$installed_here" -eq 1 ] && apt_get purge kelpwyn; rm -rf "$work"' EXIT

check "SHA256SUMS matches every artifact" bash -c "cd '$out' && sha256sum --quiet -c SHA256SUMS"
for name in "${chosen[@]}"; do
  artifact=$(platform_artifact "$name" "$version")
  check "$name: SHA256SUMS lists $artifact" grep -qE "^[0-9a-f]{64}  $artifact\$" "$out/SHA256SUMS"
done

# judged NAME [-v] SHOWN COMMAND...: one step, run with its output in a log
# of its own and reported as NAME, passed or failed by COMMAND's status. The
# log's lines that match the extended regular expression SHOWN are shown
# (with -v, those that do not); after a failure, its last 40 other lines too,
# but for stack frames.
judged() {
  local name=$1 invert= shown log status
  shift
  if [ "$1" = -v ]; then invert=-v; shift; fi
  shown=$1
  shift
  log=$(mktemp "$work/step.XXXXXX")
  "$@" >"$log" 2>&1
  status=$?
  grep $invert -E "$shown" "$log" | sed 's/^/   /'
  if [ "$status" -eq 0 ]; then
    pass "$name"
  else
    grep -v $invert -E "$shown" "$log" | grep -vE '^ +at ' | tail -n 40 | sed 's/^/   /'
    fail "$name (status $status)"
  fi
}

# cases NAME RUN_CASES-ARGUMENT...: the end-to-end cases as one step.
cases() {
  local name=$1
  shift
  echo "-- end-to-end cases: $name"
  judged "$name: the end-to-end cases" -v '^ok: ' "$run_cases" "$@"
}

# assembled NAME VARIABLE=VALUE...: the assemblers' test as one step, with
# the environment that names the converter; a missing assembler fails it.
assembled() {
  local name=$1
  shift
  echo "-- the assemblers: $name"
  judged "$name: the assemblers take its output" \
    '^# ([a-z0-9]+: [0-9]+ files assembled|pass|fail)|^not ok' \
    env CI=true "$@" bash "$root/tests/lib/node_test.sh" node "$root/tests/assemblers/assemblers.test.js"
}

# unpacked ARCHIVE: unpacks the archive of OUTDIR once, into a folder of its
# own, and prints the path of the one folder that it should hold.
unpacked() {
  local archive=$1 folder
  folder=$(basename "$archive")
  folder=${folder%.tar.gz}
  folder=${folder%.zip}
  if [ ! -d "$work/$folder.unpacked" ]; then
    mkdir -p "$work/$folder.unpacked"
    case $archive in
      *.tar.gz) tar -C "$work/$folder.unpacked" -xzf "$out/$archive" ;;
      *.zip) (cd "$work/$folder.unpacked" && unzip -q "$out/$archive") ;;
    esac
  fi
  echo "$work/$folder.unpacked/$folder"
}

# holds FOLDER FILE...: the archive unpacked into FOLDER's parent holds
# exactly the one folder FOLDER, with FILEs (paths inside it).
holds() {
  local folder=$1 expected listed
  shift
  expected=$(printf "$(basename "$folder")/%s\n" "$@" | sort)
  listed=$(cd "$folder/.." && find . -mindepth 1 -type f | sed 's|^\./||' | sort)
  check "$(basename "$folder"): the archive holds it alone, with $*" test "$listed" = "$expected" -a \
    "$(ls "$folder/..")" = "$(basename "$folder")"
  # Every link of its README reaches a file that the archive holds.
  local target missing=
  for target in $(grep -o '](\([^)]*\))' "$folder/README.md" | sed 's/^](//; s/)$//; s/#.*//'); do
    case $target in *://*) continue ;; esac
    [ -e "$folder/$target" ] || missing+=" $target"
  done
  check "$(basename "$folder"): its README links only to what it holds${missing:+ (not:$missing)}" \
    test -z "$missing"
  # Nor does it name a file of the source or of a build that it lacks.
  local lacking
  lacking=$(readme_names_lacking "$folder" | tr '\n' ' ')
  check "$(basename "$folder"): its README names only files of the tree that it holds${lacking:+ (not: $lacking)}" \
    test -z "$lacking"
  # Build commands cannot work in an archive, which holds no source.
  check "$(basename "$folder"): its README gives no build command" \
    eval '! grep -q "cmake -S" "$folder/README.md"'
}

# machine NAME PROGRAM: the file is a program of the platform's kind, so
# that the checks after it cannot pass on something that is no program.
# `file -b` must start with the list's text as whole comma-separated fields:
# "ELF 64-bit LSB executable, ARM" does not match "..., ARM aarch64, ...".
machine() {
  local expected
  expected=$(platform_field "$1" file)
  check "$1: file says \"$expected\"" bash -c \
    'said=$(file -b "$1") && { [ "$said" = "$2" ] || [[ "$said" == "$2, "* ]]; }' - "$2" "$expected"
}

# static_elf PROGRAM NAME: the platform's kind of program, and a static one
# (packaging/static_program.sh).
static_elf() {
  machine "$2" "$1"
  static_program "$1" "$2"
}

# check_static_archive NAME: the archive of a static Linux platform and its
# program.
check_static_archive() {
  local folder
  folder=$(unpacked "$(platform_artifact "$1" "$version")")
  holds "$folder" LICENSE README.md kelpwyn kelpwyn.1 $(archive_examples)
  static_elf "$folder/kelpwyn" "$1"
}

# musl: in a root folder with nothing but the program and the cases'
# fixtures, so that nothing of this machine can stand in for what the
# program lacks. There is no /dev in there.
check_static_musl() {
  local name=$1 program size jail
  check_static_archive "$name"
  program=$(unpacked "$(platform_artifact "$name" "$version")")/kelpwyn
  size=$(stat -c %s "$program")
  echo "   $name executable: $size bytes"
  check "$name: at most 64 KiB" test "$size" -le "$max_static_bytes"
  jail=$work/$name-root
  mkdir -p "$jail"
  cp "$program" "$jail/kelpwyn"
  cases "$name static, in a bare root folder" --scratch "$jail/cases" --without dev-full \
    --exec-prefix "$root/tests/e2e/in_root.sh $jail" /kelpwyn
  assembled "$name static" KELPWYN_COMMAND="$program"
}

# glibc: the platform's qemu with no library root, so a dynamic program
# would fail.
check_static_glibc() {
  local name=$1 program emulator
  check_static_archive "$name"
  program=$(unpacked "$(platform_artifact "$name" "$version")")/kelpwyn
  echo "   $name executable: $(stat -c %s "$program") bytes"
  emulator=$(platform_field "$name" emulator)
  cases "$name static, under $emulator" --exec-prefix "$emulator" "$program"
}

check_windows_zip() {
  local name=$1 folder
  folder=$(unpacked "$(platform_artifact "$name" "$version")")
  holds "$folder" LICENSE README.md kelpwyn.exe kelpwyn.txt $(archive_examples)
  machine "$name" "$folder/kelpwyn.exe"
  check "$name: kelpwyn.exe imports only KERNEL32.dll and msvcrt.dll" test \
    "$("$(platform_field "$name" triple)-objdump" -p "$folder/kelpwyn.exe" | sed -n 's/.*DLL Name: //p' | sort | tr '\n' ' ')" \
    = "KERNEL32.dll msvcrt.dll "
  echo "-- end-to-end cases: $name, under Wine"
  judged "$name: the end-to-end cases" -v '^ok: ' "$root/tests/windows/wine_e2e.sh" "$folder/kelpwyn.exe"
}

check_deb() {
  local name=$1 deb
  deb=$out/$(platform_artifact "$name" "$version")
  echo "-- lintian"
  judged "$name: lintian, no error and no warning" '.' lintian --fail-on error,warning "$deb"
  # Hardening shows only as information: a fortify tag means that the
  # compiler could not see a buffer's size (a wrapper around fread, say).
  check "$name: lintian finds every hardening feature" \
    bash -c '! lintian -I "$1" 2>/dev/null | grep -E "hardening-"' - "$deb"
  check "$name: the package depends on libc6 alone" \
    grep -qxE 'libc6( \(>= [0-9.]+\))?' <<<"$(dpkg-deb -f "$deb" Depends)"
  if dpkg-query -W kelpwyn >/dev/null 2>&1; then
    fail "$name: a kelpwyn package is installed already; remove it (apt-get remove kelpwyn) to check this one"
    return
  fi
  echo "-- installing $(basename "$deb") system-wide (apt-get install); it is removed afterwards"
  # apt-get waits for the package lock that another package tool holds, as
  # .ci/run's installs do; a bare dpkg -i would fail at once.
  if ! apt_get install --no-install-recommends "$deb" >"$work/apt.log" 2>&1; then
    sed 's/^/   /' "$work/apt.log"
    fail "$name: apt-get install $deb"
    return
  fi
  installed_here=1
  check "$name: kelpwyn is on PATH" test "$(command -v kelpwyn)" = /usr/bin/kelpwyn
  machine "$name" /usr/bin/kelpwyn
  check "$name: the installed kelpwyn loads only the C runtime" \
    bash -c "! ldd /usr/bin/kelpwyn | grep -E 'libstdc\+\+|libgcc_s|libm\.'"
  cases "$name package, installed" /usr/bin/kelpwyn
  check "$name: man finds the page where the package put it" \
    test "$(man -w kelpwyn 2>/dev/null)" = /usr/share/man/man1/kelpwyn.1.gz
  check "$name: the package removes cleanly (apt-get purge)" apt_get purge kelpwyn
  installed_here=0
  check "$name: nothing of it is left" test ! -e /usr/bin/kelpwyn -a ! -e /usr/share/doc/kelpwyn
}

# installed_npm NAME: installs the package once from its tarball alone, as
# a user installs a downloaded package (nothing is fetched), into an empty
# prefix, and prints that prefix; fails, showing npm's words, when npm does.
installed_npm() {
  local prefix=$work/npm-prefix-$1
  if [ ! -d "$prefix/lib/node_modules/kelpwyn" ]; then
    mkdir -p "$prefix"
    npm install --global --offline --no-audit --no-fund --prefix "$prefix" \
      "$out/$(platform_artifact "$1" "$version")" >"$work/npm-$1.log" 2>&1 || {
      sed 's/^/   /' "$work/npm-$1.log" >&2
      return 1
    }
  fi
  echo "$prefix"
}

check_npm() {
  local name=$1 size module prefix package command native
  size=$(stat -c %s "$out/$(platform_artifact "$name" "$version")")
  echo "   $name package: $size bytes"
  check "$name: the package at most 64 KiB" test "$size" -le "$max_npm_bytes"
  if ! prefix=$(installed_npm "$name"); then
    fail "$name: npm install -g of $(platform_artifact "$name" "$version")"
    return
  fi
  package=$prefix/lib/node_modules/kelpwyn
  command=$prefix/bin/kelpwyn
  # The API's module travels inside index.js, as base64.
  node -e 'const text = require("fs").readFileSync(process.argv[1], "utf8");
    require("fs").writeFileSync(process.argv[2], Buffer.from(text.match(/^const MODULE_BASE64 = "([^"]+)";$/m)[1], "base64"));' \
    "$package/index.js" "$work/kelpwyn_api.wasm" || fail "$name: index.js holds the API's module"
  for module in "$work/kelpwyn_api.wasm" "$package"/bin/*.wasm; do
    machine "$name" "$module"
    echo "   $(basename "$module"): $(stat -c %s "$module") bytes"
    check "$name: $(basename "$module") at most 32 KiB" \
      test "$(stat -c %s "$module")" -le "$max_wasm_bytes"
  done
  check "$name: the kelpwyn command is installed" test -x "$command"
  cases "$name package, installed, under node" --utf8-names "$command"
  check "$name: the API converts once imported" node --input-type=module -e "
    import { convert } from '$package/index.js';
    import { readFileSync } from 'node:fs';
    const { status, output } = convert(readFileSync('$root/examples/lead.ins'), 'binary');
    if (status !== 0 || Buffer.from(output).toString('hex') !== '080900df81a041a000') process.exit(1);"
  assembled "$name command, installed" KELPWYN_COMMAND="$command" KELPWYN_RANDOM=0
  assembled "$name API, installed" KELPWYN_PACKAGE="$package"
  if ! native=$(native_program); then
    fail "$name: the JavaScript check needs the release's x86_64 program"
    return
  fi
  npm_ci tests/web
  npm_ci tests/consumers
  echo "-- the package wherever JavaScript runs (tests/consumers/check.mjs)"
  judged "$name: node 20 to 26, Deno, Bun, TypeScript, bundles and browsers" -v '^ok: ' \
    node "$root/tests/consumers/check.mjs" "$out/$(platform_artifact "$name" "$version")" "$native"
}

# native_program: the static program of this machine's release, which the
# browser and JavaScript checks compare with, unpacked once; prints its
# path, or fails when OUTDIR has no such release.
native_program() {
  local platform archive
  platform=$(platform_names release static-musl | head -n 1)
  archive=$(platform_artifact "$platform" "$version")
  [ -f "$out/$archive" ] || return 1
  echo "$(unpacked "$archive")/kelpwyn"
}

# npm_ci FOLDER: the folder's lockfile installed, unless it is already.
npm_ci() {
  [ -d "$root/$1/node_modules" ] ||
    npm ci --prefix "$root/$1" --no-audit --no-fund >"$work/npm-ci.log" 2>&1 ||
    fail "npm ci --prefix $1: $(tail -n 5 "$work/npm-ci.log")"
}

# The page's tests that hold it to the release's other artifacts, by the
# start of their names; each must run.
page_tests=(
  "every example and fixture, in every form and syntax,"
  "window.kelpwyn.convert gives the package's results"
  "the page makes no request but for itself"
)

# The page's results are compared with the static x86_64 program and the
# npm package of this release, whichever platforms were chosen.
check_web() {
  local name=$1 html size native prefix browser
  html=$out/$(platform_artifact "$name" "$version")
  machine "$name" "$html"
  size=$(stat -c %s "$html")
  echo "   $name page: $size bytes"
  check "$name: the page at most 256 KiB" test "$size" -le "$max_page_bytes"
  if ! native=$(native_program) || ! prefix=$(installed_npm "$(platform_names release npm | head -n 1)"); then
    fail "$name: the page's tests need the release's x86_64 program and npm package in $out"
    return
  fi
  npm_ci tests/web
  # Both browsers at once: their tests mostly wait on the browser, so two
  # cores serve both in the time of the slower.
  local -A log pid
  local patterns=() wanted
  for wanted in "${page_tests[@]}"; do patterns+=(--test-name-pattern "^${wanted//./\\.}"); done
  for browser in chromium firefox; do
    log[$browser]=$(mktemp "$work/page-$browser.XXXXXX")
    env KELPWYN_BROWSER=$browser KELPWYN_PAGE="$html" KELPWYN_PACKAGE="$prefix/lib/node_modules/kelpwyn" \
      KELPWYN_NATIVE="$native" KELPWYN_SCREENSHOTS="$work/screenshots" \
      node --test "${patterns[@]}" "$root/tests/web/page.test.js" >"${log[$browser]}" 2>&1 &
    pid[$browser]=$!
  done
  local status
  for browser in chromium firefox; do
    wait "${pid[$browser]}"
    status=$?
    echo "-- the page's tests that hold it to the other artifacts, in headless $browser"
    judged "$name: the page's tests in $browser" '^# (tests|pass|fail|skipped)|^not ok' \
      replayed "${log[$browser]}" "$status"
    for wanted in "${page_tests[@]}"; do
      check "$name: in $browser the page's test \"$wanted…\" ran and passed" ran "${log[$browser]}" "$wanted"
    done
  done
}

# ran LOG NAME: the log of node --test holds a test whose name starts with
# NAME as passed, not skipped (as one whose name matches no pattern is).
ran() {
  grep -E '^ok [0-9]+ - ' "$1" | grep -F -- "- $2" | grep -vq '# SKIP'
}

# replayed LOG STATUS: what a step that ran in the background printed, and
# its exit status, for judged.
replayed() {
  cat "$1"
  return "$2"
}

for name in "${chosen[@]}"; do
  kind=$(platform_field "$name" release)
  "check_${kind//-/_}" "$name"
done

report_summary release
