#!/usr/bin/env bash
# Mutation runs (StrykerJS, from this folder's lockfile) over the JavaScript
# that node's tests reach: the page's output names, effect view, folder plan,
# take plan and list filters, and the package's API and command. A habit,
# not a gate: it prints each module's score and its surviving mutants, and the JSON reports go to
# build-mutation/. Needs a WebAssembly build (emcmake cmake --preset wasm).
#
# Its promises (the harnesses' self-test has a case of each): every run of
# this folder (each NAME.config.json, web's and wasm's) runs, none left out;
# a run that fails, or whose JSON report is missing or tested no mutant,
# fails the whole, naming it.
#
# usage: tests/mutation/run.sh [BUILD_DIR]     (default: build-wasm)
#   KELPWYN_STRYKER: another command in place of Stryker's, and no npm ci
#   (the self-test's stand-in)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build-wasm}")
export KELPWYN_PACKAGE=$build/wasm/package KELPWYN_NATIVE=$build/wasm/native/kelpwyn
[ -f "$KELPWYN_PACKAGE/index.js" ] || { echo "no package in $build: build it first" >&2; exit 2; }
stryker=${KELPWYN_STRYKER:-tests/mutation/node_modules/.bin/stryker}
[ -n "${KELPWYN_STRYKER:-}" ] || npm ci --prefix tests/mutation --no-audit --no-fund >/dev/null
mkdir -p build-mutation
failed=()
for config in tests/mutation/*.config.json; do
  name=$(basename "$config" .config.json)
  report=$(node -p 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).jsonReporter.fileName' "$config")
  rm -f "$report"
  if ! $stryker run "$config"; then
    failed+=("$name: Stryker failed")
    continue
  fi
  # The mutants that its tests ran against: killed, survived or timed out.
  tested=$(node -e '
    const { files } = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const tested = Object.values(files).flatMap((file) => file.mutants).filter((m) => ["Killed", "Survived", "Timeout"].includes(m.status));
    console.log(tested.length);' "$report" 2>/dev/null) || tested=0
  [ "$tested" -gt 0 ] || failed+=("$name: no mutant tested ($report)")
done
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: mutation run %s\n' "${failed[@]}" >&2
  exit 1
fi
