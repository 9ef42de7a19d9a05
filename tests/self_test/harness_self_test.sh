#!/usr/bin/env bash
# The harnesses' self-test: a case for each promise in the head comments of
# .ci/run, tests/lib/report.sh, tests/lib/node_test.sh,
# tests/lib/missing_prerequisite.sh, bench/budget.mjs (with its own node
# tests, bench/budget.test.mjs), bench/runs_budget.sh,
# packaging/static_program.sh, tests/mutation/run.sh, the assemblers' test,
# the documents' check and the layout check, each against a stand-in that
# breaks just that promise; and the end-to-end runner's self-test
# (tests/e2e/runner_self_test.sh) against a runner that fails with the
# wrong status. Each harness runs in a tree of its own or over a copy of
# the tree whose own faults it leaves to the documents test.
#
# It counts for itself rather than through tests/lib/report.sh, which it
# tests: a report.sh that ignored failures would pass its own test.
#
# usage: tests/self_test/harness_self_test.sh PYTHON NODE FACTS_PRINTER KELPWYN CXX
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
python=$1 node=$2 printer=$(realpath "$3") kelpwyn=$(realpath "$4") compiler=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0 skipped=0
pass() {
  passed=$((passed + 1))
  echo "ok: $*"
}
fail() {
  failed=$((failed + 1))
  echo "FAILED: $*"
}
skip() {
  skipped=$((skipped + 1))
  echo "skipped: $1 ($2)"
}
show() { tail -n 20 "$work/out" | sed 's/^/    /'; }

# ends_saying NAME STATUS TEXT COMMAND...: COMMAND exits STATUS and says TEXT.
ends_saying() {
  local name=$1 expected=$2 text=$3 status
  shift 3
  "$@" >"$work/out" 2>&1
  status=$?
  if [ "$status" -eq "$expected" ] && grep -qF -- "$text" "$work/out"; then
    pass "$name"
  else
    fail "$name: status $status, expected $expected and '$text'"
    show
  fi
}

# --- node's test runner --------------------------------------------------------

# Test files: one that passes, one that fails, one that defines no test.
printf 'import { test } from "node:test";\ntest("a passing probe", () => {});\n' >"$work/passing.test.mjs"
printf 'import { test } from "node:test";\ntest("a failing probe", () => { throw new Error("no"); });\n' \
  >"$work/failing.test.mjs"
printf 'import { test } from "node:test";\n' >"$work/none.test.mjs"
ends_saying "node_test.sh passes a file whose test passes" 0 "ok 1 - a passing probe" \
  bash "$root/tests/lib/node_test.sh" "$node" "$work/passing.test.mjs"
ends_saying "node_test.sh fails a file whose test fails" 1 "not ok 1 - a failing probe" \
  bash "$root/tests/lib/node_test.sh" "$node" "$work/failing.test.mjs"
ends_saying "node_test.sh fails a file that defines no test" 1 "no test passed, none ran" \
  bash "$root/tests/lib/node_test.sh" "$node" "$work/none.test.mjs"
ends_saying "node_test.sh fails a name pattern that matches no test" 1 "no test passed, none ran" \
  bash "$root/tests/lib/node_test.sh" "$node" --test-name-pattern "^no such" "$work/passing.test.mjs"

# --- the end-to-end runner's self-test -----------------------------------------

# Its runner, in a tree of its own, a stand-in that fails a failed case with
# status 3, where the runner's promise is 1: the self-test must fail each
# fault's case on it, not take any status but 0.
runner_tree=$work/runner
mkdir -p "$runner_tree/tests/e2e/expected" "$runner_tree/tests/lib" "$runner_tree/examples"
cp -r "$root/tests/e2e/self_test" "$runner_tree/tests/e2e/"
cp "$root/tests/e2e/run_cases.sh" "$root/tests/e2e/runner_self_test.sh" "$root/tests/e2e/failing_fs.py" \
  "$runner_tree/tests/e2e/"
cp "$root/tests/e2e/expected/messages.txt" "$runner_tree/tests/e2e/expected/"
cp "$root/tests/lib/report.sh" "$runner_tree/tests/lib/"
cp "$root/examples/lead.ins" "$runner_tree/examples/"
sed -i 's/^report_summary e2e$/report_summary e2e || exit 3/' "$runner_tree/tests/e2e/run_cases.sh"
bash "$runner_tree/tests/e2e/runner_self_test.sh" "$kelpwyn" >"$work/out" 2>&1
status=$?
if [ "$status" -ne 0 ] && grep -q "^FAILED: fault status: .*(got 3)" "$work/out" && ! grep -q '^ok: fault ' "$work/out"; then
  pass "the runner's self-test fails a runner that fails a case with another status than 1"
else
  fail "the runner's self-test fails a runner that fails a case with another status than 1 (status $status)"
  show
fi

# --- the documents' check ---------------------------------------------------

# The documents' cases each plant one fault in a copy of the tree and judge
# only what that fault changes: the check must fail, saying a line that it
# did not say of the copy as it was (its baseline). Whatever else the copy
# gets wrong (a document that is out of date) is the documents test's to
# find, not this one's: it neither fails nor passes a case here.
#
# tree_copy FOLDER: a copy of the tree's files in FOLDER, and its baseline,
# the check's output over it with the real printer, in FOLDER.baseline.
tree_copy() {
  mkdir -p "$1"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1")
  env KELPWYN_DOCUMENTS_ROOT="$1" "$python" "$root/tests/documents/documents_test.py" "$printer" >"$1.baseline" 2>&1
}
# newly_says NAME COPY EXPECTED-STATUS LINE-REGEX COMMAND...: COMMAND exits
# so (any status, when EXPECTED-STATUS is -) and says a line that matches
# the extended regular expression LINE-REGEX, which the copy's baseline
# does not.
newly_says() {
  local name=$1 copy=$2 expected=$3 line=$4 status
  shift 4
  "$@" >"$work/out" 2>&1
  status=$?
  if grep -qE -- "$line" "$copy.baseline"; then
    fail "$name: the copy says '$line' before the fault was planted"
  elif { [ "$expected" = - ] || [ "$status" -eq "$expected" ]; } && grep -qE -- "$line" "$work/out"; then
    pass "$name"
  else
    fail "$name: status $status, expected $expected and a line '$line'"
    show
  fi
}
documents_over() {
  local copy=$1
  shift
  env KELPWYN_DOCUMENTS_ROOT="$copy" "$python" "$root/tests/documents/documents_test.py" "$@"
}

copy=$work/tree
tree_copy "$copy"
if grep -qE '^documents: [0-9]+ passed, [0-9]+ failed$' "$copy.baseline"; then
  pass "the documents' check runs over a copy of the tree"
else
  fail "the documents' check runs over a copy of the tree"
  sed 's/^/    /' "$copy.baseline" | tail -n 20
fi
newly_says "the documents' check fails on a printer that leaves a syntax out" "$copy" 1 \
  "^FAILED: README.md does not say the converter's syntaxes" \
  env KELPWYN_REAL_PRINTER="$printer" KELPWYN_DOCUMENTS_ROOT="$copy" "$python" \
  "$root/tests/documents/documents_test.py" "$here/printer_leaving_a_name_out.sh"
# Each document that quotes the messages, in its own way of quoting, with
# a message that the converter does not print.
while IFS='|' read -r document quote; do
  cp "$copy/$document" "$work/document.kept"
  printf '\n%s\n' "$quote" >>"$copy/$document"
  newly_says "the documents' check fails on $document quoting a message that is not printed" "$copy" 1 \
    "^FAILED: $document quotes messages that the converter does not print: \[.*'ERROR: no such message'" \
    documents_over "$copy" "$printer"
  cp "$work/document.kept" "$copy/$document"
done <<'EOF'
README.md|A message of the past: `ERROR: no such message`.
examples/README.md|A message of the past: `ERROR: no such message`.
wasm/package/README.md|A message of the past: `ERROR: no such message`.
doc/kelpwyn.1|.B ERROR: no such message
EOF

# The documents' update, in another copy: it builds the printer in its
# build folder first, so that a message reworded in the sources (here, by a
# stand-in for cmake that swaps the printer) reaches the documents.
copy=$work/updated
tree_copy "$copy"
mkdir -p "$work/build/tests" "$work/bin"
touch "$work/build/CMakeCache.txt"
printf '#!/usr/bin/env bash\nexec "%s" "$@"\n' "$printer" >"$work/build/tests/kelpwyn_facts"
cat >"$work/bin/cmake" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/cmake.log"
printf '#!/usr/bin/env bash\nset -o pipefail\n"%s" "\$@" | sed "s/exceeds 255 bytes/is over 255 bytes/"\n' "$printer" \
  >"$work/build/tests/kelpwyn_facts"
EOF
chmod +x "$work/build/tests/kelpwyn_facts" "$work/bin/cmake"
newly_says "the documents' update builds the printer in its build folder" "$copy" - \
  "^building: kelpwyn_facts in $work/build" env PATH="$work/bin:$PATH" KELPWYN_DOCUMENTS_ROOT="$copy" \
  "$python" "$root/tests/documents/documents_test.py" --update "$work/build/tests/kelpwyn_facts"
ends_saying "it writes the words of the printer that it built" 0 "ERROR: Sound effect is over 255 bytes" \
  bash -c 'grep -F "is over 255" "$1/README.md" "$1/doc/kelpwyn.1" && grep -qxF -- "--build $2 --target kelpwyn_facts" "$2/../cmake.log"' \
  - "$copy" "$work/build"

# Another copy, which the check must refuse for what it lacks: a message
# without its README row or its manual entry, and a phrase of the page,
# quoted by the README, that the page no longer says.
copy=$work/required
tree_copy "$copy"
sed -i '/^| .* | `ERROR: Relative note or octave 0 found` | 1 |/d' "$copy/README.md"
sed -i '/^\.B ERROR: Waveform greater than \$81 found$/{N;d}' "$copy/doc/kelpwyn.1"
sed -i 's/`Loses /`Drops /' "$copy/web/result_words.js"
for missing in "README.md: no row of the messages' table for note" \
  "doc/kelpwyn.1: no entry of EXIT STATUS for waveform" \
  "FAILED: the README quotes words that the page \(web/\) does not say"; do
  newly_says "the documents' check requires it: ${missing#FAILED: }" "$copy" 1 "$missing" \
    documents_over "$copy" "$printer"
done

# --- the layout check -------------------------------------------------------

# A tree of its own: the layout, a file laid out by it and one that is not.
if command -v clang-format >/dev/null; then
  layout=$work/layout
  mkdir -p "$layout/tests/lib" "$layout/converter"
  cp "$root/.clang-format" "$layout/"
  cp "$root/tests/format_test.sh" "$layout/tests/"
  cp "$root/tests/lib/report.sh" "$layout/tests/lib/"
  printf 'int well() { return 0; }\n' >"$layout/converter/well.cpp"
  (cd "$layout" && clang-format -i converter/well.cpp)
  printf 'int  badly ;\n' >"$layout/converter/badly_laid_out.cpp"
  ends_saying "the layout check fails on a file that clang-format would change" 1 \
    "FAILED: ./converter/badly_laid_out.cpp matches .clang-format" \
    bash "$layout/tests/format_test.sh" "$(command -v clang-format)"
  if grep -qxF "ok: ./converter/well.cpp matches .clang-format" "$work/out"; then
    pass "and passes the one laid out by it"
  else
    fail "and passes the one laid out by it"
    show
  fi
elif [ -n "${CI:-}" ]; then
  fail "the layout check fails on a file that clang-format would change (no clang-format, and CI is set)"
else
  skip "the layout check fails on a file that clang-format would change" "no clang-format"
fi

# The README's picture, in another copy: a changed page source fails nothing
# here (page_chromium checks what the picture shows); the update takes a
# screenshot taken after the page was built, and leaves alone one taken
# before a source changed.
copy=$work/pictured
tree_copy "$copy"
mkdir -p "$work/plain"
printf '#!/usr/bin/env bash\nexec "%s" "$@"\n' "$printer" >"$work/plain/kelpwyn_facts"
chmod +x "$work/plain/kelpwyn_facts"
printf '\n/* a later rule */\n' >>"$copy/web/page.css"
# No line fails that did not before: what the picture shows is page_chromium's to check.
documents_over "$copy" "$work/plain/kelpwyn_facts" >"$work/out" 2>&1
if diff <(grep '^FAILED' "$copy.baseline") <(grep '^FAILED' "$work/out") >/dev/null; then
  pass "the documents' check fails nothing on a page source changed since the picture"
else
  fail "the documents' check fails nothing on a page source changed since the picture"
  show
fi
shot=$copy/build-web/web/screenshots/chromium/page.png
mkdir -p "$(dirname "$shot")"
printf '\x89PNG\r\n\x1a\nthe page as it is now' >"$shot"
touch "$copy/build-web/web/kelpwyn-web.html"
touch -d "@$(($(date +%s) - 3600))" "$copy/build-web/web/kelpwyn-web.html" "$shot"
documents_over "$copy" --update "$work/plain/kelpwyn_facts" >"$work/out" 2>&1
if grep -qF "left alone: $shot, older than the page's sources" "$work/out" && ! cmp -s "$shot" "$copy/doc/web-page.png"; then
  pass "its update leaves alone a screenshot older than the page's sources"
else
  fail "its update leaves alone a screenshot older than the page's sources"
  show
fi
touch -d "@$(($(date +%s) + 60))" "$copy/build-web/web/kelpwyn-web.html" "$shot"
newly_says "its update takes a screenshot of the page built from them" "$copy" - "^updated: doc/web-page.png" \
  documents_over "$copy" --update "$work/plain/kelpwyn_facts"
if cmp -s "$shot" "$copy/doc/web-page.png"; then pass "the picture is then the screenshot"; else fail "the picture is then the screenshot"; fi
documents_over "$copy" "$work/plain/kelpwyn_facts" >"$work/out" 2>&1
if grep -qF "ok: doc/web-page.png is a picture" "$work/out"; then
  pass "and passes the check"
else
  fail "and passes the check"
  show
fi

# --- the assemblers' test ---------------------------------------------------

# Without the assemblers (outside CI) the test skips them, and there is
# nothing to see.
KELPWYN_REAL=$kelpwyn KELPWYN_COMMAND=$here/command_one_value_off.sh KELPWYN_LAUNCHER=bash \
  KELPWYN_RANDOM=0 "$node" --test "$root/tests/assemblers/assemblers.test.js" >"$work/out" 2>&1
status=$?
if [ "$status" -eq 0 ] && grep -q '^# skipped [1-9]' "$work/out" && [ -z "${CI:-}" ]; then
  skip "the assemblers' test fails on assembler source one value off" "no assembler installed"
elif [ "$status" -eq 1 ] && grep -q '^# fail [1-9]' "$work/out" && grep -q 'effect.bin\|deepStrictEqual\|Expected values' "$work/out"; then
  pass "the assemblers' test fails on assembler source one value off"
else
  fail "the assemblers' test fails on assembler source one value off (status $status)"
  show
fi

# Lists of the same names whose every assembler is missing: under CI each
# fails; a name on two lines fails the names' test, assemblers or none.
awk '!/^#/ && NF { print $1, $2, $3, "kelpwyn-no-such-assembler" }' \
  "$root/tests/assemblers/assemblers.txt" >"$work/missing.txt"
first=$(awk '{ print $1; exit }' "$work/missing.txt")
awk '{ print } NR == 1 { split($3, names, ","); print "again", $2, names[1], $4 }' \
  "$work/missing.txt" >"$work/twice.txt"
# assemblers_over LIST [ENV-SETTING...]: the test over LIST, against the real program.
assemblers_over() {
  local list=$1
  shift
  env -u CI "$@" KELPWYN_ASSEMBLERS="$list" KELPWYN_COMMAND="$kelpwyn" KELPWYN_RANDOM=0 \
    "$node" --test "$root/tests/assemblers/assemblers.test.js" >"$work/out" 2>&1
  status=$?
}
assemblers_over "$work/missing.txt" CI=true
if [ "$status" -eq 1 ] && grep -q "^not ok [0-9]* - $first assembles" "$work/out" &&
  grep -qF "$first is not installed" "$work/out"; then
  pass "under CI, the assemblers' test fails on an assembler that is missing"
else
  fail "under CI, the assemblers' test fails on an assembler that is missing (status $status)"
  show
fi
assemblers_over "$work/missing.txt"
if [ "$status" -eq 0 ] && grep -q "^ok [0-9]* - $first assembles.*# SKIP" "$work/out"; then
  pass "outside CI, it skips an assembler that is missing, and its list passes"
else
  fail "outside CI, it skips an assembler that is missing, and its list passes (status $status)"
  show
fi
assemblers_over "$work/twice.txt"
if [ "$status" -eq 1 ] && grep -qF "a syntax proven twice" "$work/out"; then
  pass "the assemblers' test fails on a list that proves a name twice"
else
  fail "the assemblers' test fails on a list that proves a name twice (status $status)"
  show
fi
# A list that leaves the converter's last syntax unproven, and one that
# names a syntax that the converter does not take.
last=$("$printer" syntaxes | awk -F '\t' 'END { print $1 }')
awk -v last="$last" '{ n = split($3, names, ","); kept = ""
  for (i = 1; i <= n; i++) if (names[i] != last) kept = kept (kept == "" ? "" : ",") names[i]
  if (kept != "") print $1, $2, kept, $4 }' "$work/missing.txt" >"$work/unproven.txt"
awk '{ print } END { print "more", "none", "no-such-syntax", "kelpwyn-no-such-assembler" }' \
  "$work/missing.txt" >"$work/unknown.txt"
while IFS='|' read -r list says; do
  assemblers_over "$work/$list"
  if [ "$status" -eq 1 ] && grep -qF -- "$says" "$work/out"; then
    pass "the assemblers' test fails on a list where $says"
  else
    fail "the assemblers' test fails on a list where $says (status $status)"
    show
  fi
done <<EOF
unproven.txt|no line of assemblers.txt proves --syntax=$last
unknown.txt|assemblers.txt names no-such-syntax, which $kelpwyn does not take
EOF

# --- the release checks ------------------------------------------------------

# static_checked PROGRAM: packaging/static_program.sh's checks on PROGRAM,
# counted apart; what they said goes to $work/static.out.
static_checked() {
  (
    . "$root/tests/lib/report.sh"
    . "$root/packaging/static_program.sh"
    static_program "$1" probe
    echo "static: $report_passed passed, $report_failed failed"
  ) >"$work/static.out" 2>&1
}
printf 'int main() { return 0; }\n' >"$work/static.cpp"
"$compiler" -static -o "$work/static" "$work/static.cpp" >"$work/out" 2>&1 ||
  fail "a static program to check (the compiler said: $(head -c 300 "$work/out"))"
static_checked "$work/static"
ends_saying "the release's static check passes a static program" 0 "static: 2 passed, 0 failed" cat "$work/static.out"
static_checked "$kelpwyn"
ends_saying "the release's static check fails a dynamic program on both counts" 0 "static: 0 passed, 2 failed" \
  cat "$work/static.out"
static_checked "$root/README.md"
ends_saying "the release's static check fails a file that is no program" 0 "static: 0 passed, 2 failed" \
  cat "$work/static.out"

# --- the mutation runs --------------------------------------------------------

# tests/mutation/run.sh in a tree of its own, over a stand-in build and a
# stand-in Stryker.
mutation=$work/mutation
mkdir -p "$mutation/tests/mutation" "$mutation/build-wasm/wasm/package"
cp "$root/tests/mutation/run.sh" "$root"/tests/mutation/*.config.json "$mutation/tests/mutation/"
: >"$mutation/build-wasm/wasm/package/index.js"
# mutated [VARIABLE=VALUE...]: run.sh so, the runs that it started in
# $work/mutation.log.
mutated() {
  : >"$work/mutation.log"
  env "$@" KELPWYN_STRYKER="bash $here/stryker_stand_in.sh" KELPWYN_STRYKER_LOG="$work/mutation.log" \
    bash "$mutation/tests/mutation/run.sh" >"$work/mutation.out" 2>&1
  status=$?
  cp "$work/mutation.out" "$work/out"
}
# replayed FILE STATUS: prints FILE, exits STATUS (for ends_saying).
replayed() {
  cat "$1"
  return "$2"
}
mutated
if [ "$status" -eq 0 ] && grep -qx web "$work/mutation.log" && grep -qx wasm "$work/mutation.log"; then
  pass "the mutation runs run the page's and the package's, none left out"
else
  fail "the mutation runs run the page's and the package's, none left out (status $status, ran: $(tr '\n' ' ' <"$work/mutation.log"))"
  show
fi
for run in web wasm; do
  mutated KELPWYN_STRYKER_EMPTY=$run
  ends_saying "the mutation runs fail when $run's tested no mutant" 1 "FAILED: mutation run $run: no mutant tested" \
    replayed "$work/mutation.out" "$status"
  mutated KELPWYN_STRYKER_FAILS=$run
  ends_saying "the mutation runs fail when $run's fails" 1 "FAILED: mutation run $run: Stryker failed" \
    replayed "$work/mutation.out" "$status"
done

# --- CI and the budgets -----------------------------------------------------

# Stand-in legs: one that passes, one whose last command fails and one
# whose first command fails, each alone and side by side.
cat >"$work/legs.sh" <<'EOF'
needs_passing() { :; }
leg_passing() { echo "a passing leg"; }
needs_failing() { :; }
leg_failing() {
  echo "a failing leg"
  return 1
}
needs_failing_first() { :; }
leg_failing_first() {
  false
  echo "what follows a failure"
}
legs+=(passing failing failing_first)
EOF
# .ci/run in a tree of its own, where the stand-ins' builds below are laid.
ci_tree=$work/ci
mkdir -p "$ci_tree/.ci" "$ci_tree/packaging"
cp "$root/.ci/run" "$ci_tree/.ci/"
cp "$root/packaging/platforms.sh" "$ci_tree/packaging/"
cp "$root/platforms.txt" "$root/CMakeLists.txt" "$ci_tree/"
# ci JOBS LEG...: that copy, over the stand-in legs, JOBS legs at a time.
ci() { env KELPWYN_CI_STAND_INS="$work/legs.sh" KELPWYN_CI_JOBS="$1" bash "$ci_tree/.ci/run" "${@:2}"; }
for jobs in 1 2; do
  at_a_time=$([ "$jobs" -eq 1 ] && echo "one leg" || echo "two legs")
  ends_saying "CI, $at_a_time at a time, passes a run of a passing leg" 0 "ci: 1 passed, 0 failed" \
    ci "$jobs" passing
  ends_saying "CI, $at_a_time at a time, fails a run with failed legs" 1 "ci: 1 passed, 2 failed" \
    ci "$jobs" passing failing failing_first
  if grep -q '^ok      passing (' "$work/out" && grep -q '^FAILED  failing (.*status 1)' "$work/out" &&
    grep -q '^FAILED  failing_first (' "$work/out" && ! grep -q 'what follows a failure' "$work/out"; then
    pass "CI, $at_a_time at a time, names each failed leg, which stops at its first failure"
  else
    fail "CI, $at_a_time at a time, names each failed leg, which stops at its first failure"
    show
  fi
done

# The legs that run ctest, each over a build of stand-ins: cmake and emcmake
# lay the test file $work/ctest.cmake in the folder that a configure names,
# and ctest is the real one.
browser=$(. "$root/packaging/platforms.sh" && platform_names leg browser | head -n 1)
node_platform=$(. "$root/packaging/platforms.sh" && platform_names leg node | head -n 1)
cat >>"$work/legs.sh" <<EOF
emcmake() { "\$@"; }
cmake() {
  local folder= previous= argument
  [ "\$1" != --build ] || return 0
  for argument; do
    case \$previous in
      --preset) [ -n "\$folder" ] || folder=build-\$argument ;;
      -B) folder=\$argument ;;
    esac
    previous=\$argument
  done
  mkdir -p "\$folder"
  cp "$work/ctest.cmake" "\$folder/CTestTestfile.cmake"
}
needs_tests_leg() { :; }
leg_tests_leg() { leg_tests; }
needs_suite_leg() { :; }
leg_suite_leg() { preset_suite sanitize; }
needs_node_leg() { :; }
leg_node_leg() { node_leg $node_platform; }
needs_browser_leg() { :; }
leg_browser_leg() { browser_leg $browser; }
legs+=(tests_leg suite_leg node_leg browser_leg)
EOF
: >"$work/ctest.cmake"
ends_saying "CI fails each leg whose ctest finds no test" 1 "ci: 0 passed, 4 failed" \
  ci 1 tests_leg suite_leg node_leg browser_leg
cat >"$work/ctest.cmake" <<EOF
add_test(page_probe touch "$work/page ran")
set_tests_properties(page_probe PROPERTIES LABELS page)
add_test(page touch "$work/other ran")
EOF
ends_saying "CI's browser leg runs the tests labelled page" 0 "ci: 1 passed, 0 failed" \
  ci 1 browser_leg
if [ -e "$work/page ran" ] && [ ! -e "$work/other ran" ]; then
  pass "and those alone"
else
  fail "and those alone"
fi

# A fuzz target, a stand-in that says how many inputs it ran: none fails
# the leg, one passes it.
cat >>"$work/legs.sh" <<EOF
needs_fuzz_leg() { :; }
leg_fuzz_leg() {
  mkdir -p build-fuzz/fuzz
  printf '#!/bin/sh\necho "stat::number_of_executed_units: %s"\n' "\$(cat "$work/fuzz_units")" \
    >build-fuzz/fuzz/kelpwyn_fuzz_probe
  chmod +x build-fuzz/fuzz/kelpwyn_fuzz_probe
  fuzz_target probe 1
}
legs+=(fuzz_leg)
EOF
echo 0 >"$work/fuzz_units"
ends_saying "CI fails a fuzz target that executed no input" 1 "ci: 0 passed, 1 failed" ci 1 fuzz_leg
echo 1 >"$work/fuzz_units"
ends_saying "and passes one that executed an input" 0 "ci: 1 passed, 0 failed" ci 1 fuzz_leg

# A quiet leg, held until this test releases it, and a leg beside it that
# marks its start. Once CI sits waiting with the held leg as its one child,
# the other must not have started: CI starts no leg beside a quiet one.
mkfifo "$work/hold"
cat >>"$work/legs.sh" <<EOF
quiet_legs+="held "
needs_held() { :; }
leg_held() {
  touch "$work/held"
  read -r _ <"$work/hold"
}
needs_beside() { :; }
leg_beside() { touch "$work/beside started"; }
legs+=(held beside)
EOF
# waits_on_one PID: the process sits in wait() with one child, unwoken
# while this looked (its count of voluntary switches unchanged).
waits_on_one() {
  local before after children
  before=$(grep voluntary_ctxt_switches "/proc/$1/status") || return 1
  [ "$(cat "/proc/$1/wchan" 2>/dev/null)" = do_wait ] || return 1
  read -r -a children <"/proc/$1/task/$1/children" || [ ${#children[@]} -gt 0 ]
  after=$(grep voluntary_ctxt_switches "/proc/$1/status") || return 1
  [ "$before" = "$after" ] && [ "${#children[@]}" -eq 1 ]
}
env KELPWYN_CI_STAND_INS="$work/legs.sh" KELPWYN_CI_JOBS=2 bash "$ci_tree/.ci/run" held beside \
  >"$work/quiet.out" 2>&1 &
ci_pid=$!
until [ -e "$work/held" ] || ! kill -0 "$ci_pid" 2>/dev/null; do sleep 0.05; done
until waits_on_one "$ci_pid" || [ -e "$work/beside started" ] || ! kill -0 "$ci_pid" 2>/dev/null; do
  sleep 0.05
done
waits_on_one "$ci_pid"
waited=$?
overlap=$([ -e "$work/beside started" ] && echo 1 || echo 0)
echo released >"$work/hold" &
wait "$ci_pid"
status=$?
cp "$work/quiet.out" "$work/out"
if [ "$waited" -eq 0 ] && [ "$overlap" -eq 0 ] && [ "$status" -eq 0 ] &&
  grep -qF "ci: 2 passed, 0 failed" "$work/out"; then
  pass "CI starts no leg beside a quiet one"
else
  fail "CI starts no leg beside a quiet one (waiting alone: $waited, the other started: $overlap, status $status)"
  show
fi

# budget FIGURE...: the budget check over figures "LABEL VALUE MAX".
budget() {
  "$node" --input-type=module -e '
    const { reportBudget } = await import(process.argv[1]);
    reportBudget("probe", process.argv.slice(2).map((figure) => {
      const [label, value, max] = figure.split(" ");
      return { label, value: Number(value), max: Number(max), shown: `${value} (budget ${max})` };
    }));' "$root/bench/budget.mjs" "$@"
}
ends_saying "the budget passes figures within it" 0 "probe: within budget" budget "load 1 2" "zip 2 2"
ends_saying "the budget fails a figure over it" 1 "probe: over budget: zip" budget "load 1 2" "zip 2.01 2"

# The budget of whole runs (bench/runs_budget.sh), over stand-in figures:
# "INSTRUCTIONS RSS" a run, /bin/true's 1,000 instructions the floor.
# runs_figures ROW-PATTERN INSTRUCTIONS RSS: a figure a run, those at their
# budgets but the rows that match ROW-PATTERN, which get these.
runs_figures() {
  local name count rss
  for name in "${run_names[@]}"; do
    case $name in
      "/bin/true") count=1000 rss=900 ;;
      cp) count=5000 rss=5000 ;;
      dynamic* | package*) count=1300 rss=1400 ;;
      static*) count=300 rss=5000 ;;
    esac
    # shellcheck disable=SC2254 # a pattern
    case $name in $1) count=$2 rss=$3 ;; esac
    echo "$count $rss"
  done
}
# runs_judged NAME STATUS TEXT ROW-PATTERN INSTRUCTIONS RSS
runs_judged() {
  local name=$1 expected=$2 text=$3
  shift 3
  (
    . "$root/bench/runs_budget.sh"
    runs_figures "$@" | judge_runs
  ) >"$work/out" 2>&1
  local status=$?
  if [ "$status" -eq "$expected" ] && grep -qF -- "$text" "$work/out"; then
    pass "$name"
  else
    fail "$name: status $status, expected $expected and '$text'"
    show
  fi
}
runs_judged "the runs' budget passes figures at their budgets" 0 "budget: met" "none" 0 0
while IFS='|' read -r row count rss; do
  runs_judged "the runs' budget breaks $row at $count instructions and $rss KiB" 1 "| $row" "$row" "$count" "$rss"
  grep -qF -- "| $row" "$work/out" && grep -F -- "| $row" "$work/out" | grep -q 'BROKEN$' ||
    fail "the runs' budget marks $row BROKEN"
done <<'EOF'
dynamic (assembler source)|1301|1400
dynamic -c (hex list)|1300|1401
dynamic -b (binary)|1301|1400
package (assembler source)|1300|1401
package -c (hex list)|1300|1401
package -b (binary)|1301|1400
static (assembler source)|301|900
static -c (hex list)|301|900
static -b (binary)|301|900
EOF
runs_judged "the runs' budget breaks a run not measured" 1 "NOT MEASURED" "static -c*" "" ""
( . "$root/bench/runs_budget.sh" && runs_figures none 0 0 | sed '$d' | judge_runs ) >"$work/out" 2>&1
if [ $? -eq 1 ] && grep -qF "not measured: static -b (binary)" "$work/out"; then
  pass "the runs' budget breaks when a run is missing"
else
  fail "the runs' budget breaks when a run is missing"
  show
fi
ends_saying "the runs' budget breaks when nothing was measured" 1 "budget: BROKEN" \
  bash -c '. "$1" && judge_runs </dev/null' - "$root/bench/runs_budget.sh"

# --- the shell checks' reporting ----------------------------------------------

# reports OUTCOME...: report.sh's summary after these outcomes, its closing
# line in $work/out, its status in $status.
reports() {
  (
    . "$root/tests/lib/report.sh"
    for outcome in "$@"; do "$outcome" probe reason >/dev/null; done
    report_summary probe
  ) >"$work/out" 2>&1
  status=$?
}
# summarised NAME STATUS CLOSING-LINE OUTCOME...
summarised() {
  local name=$1 expected=$2 closing=$3
  shift 3
  reports "$@"
  if [ "$status" -eq "$expected" ] && [ "$(tail -n 1 "$work/out")" = "$closing" ]; then
    pass "$name"
  else
    fail "$name: status $status, expected $expected and '$closing'"
    show
  fi
}
summarised "report.sh's summary fails a run with a failure" 1 "probe: 2 passed, 1 failed, 1 skipped" \
  pass fail skip pass
summarised "report.sh's summary fails a run that checked nothing" 1 "probe: 0 passed, 0 failed, 1 skipped" skip
summarised "report.sh's summary passes a run of passes" 0 "probe: 2 passed, 0 failed, 0 skipped" pass pass
# Skips of two names for one reason and of a third for another: the
# summary counts them by reason, not by name.
(
  . "$root/tests/lib/report.sh"
  pass probe >/dev/null
  skip "first case" "needs root" >/dev/null
  skip "second case" "needs root" >/dev/null
  skip "third case" "needs FUSE" >/dev/null
  report_summary probe
) >"$work/out" 2>&1
status=$?
if [ "$status" -eq 0 ] && [ "$(sed -n '/^skipped, by reason:$/,/^probe:/p' "$work/out")" = "skipped, by reason:
  1 needs FUSE
  2 needs root
probe: 1 passed, 0 failed, 3 skipped" ]; then
  pass "report.sh's summary counts the skips by their reasons"
else
  fail "report.sh's summary counts the skips by their reasons (status $status)"
  show
fi

ends_saying "a missing prerequisite fails under CI" 1 "FAILED: probe needs a tool" \
  env CI=true bash "$root/tests/lib/missing_prerequisite.sh" probe "a tool"
ends_saying "a missing prerequisite is skipped (77) elsewhere" 77 "skipped: probe needs a tool" \
  env -u CI bash "$root/tests/lib/missing_prerequisite.sh" probe "a tool"

echo "harnesses: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
