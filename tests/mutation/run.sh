#!/usr/bin/env bash
# Mutation runs (StrykerJS, from this folder's lockfile) over the JavaScript
# that node's tests reach: the page's output names, effect view, folder plan,
# take plan and list filters, and the package's API and command. A habit,
# not a gate: it prints each module's score and its surviving mutants, and the JSON reports go to
# build-mutation/. Needs a WebAssembly build (emcmake cmake --preset wasm).
#
# usage: tests/mutation/run.sh [BUILD_DIR]     (default: build-wasm)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build-wasm}")
export KELPWYN_PACKAGE=$build/wasm/package KELPWYN_NATIVE=$build/wasm/native/kelpwyn
[ -f "$KELPWYN_PACKAGE/index.js" ] || { echo "no package in $build: build it first" >&2; exit 2; }
npm ci --prefix tests/mutation --no-audit --no-fund >/dev/null
mkdir -p build-mutation
for config in web wasm; do
  tests/mutation/node_modules/.bin/stryker run "tests/mutation/$config.config.json"
done
