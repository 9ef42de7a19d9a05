#!/usr/bin/env bash
# The package's tests, as one mutation run's test command: the package is
# made again from the sandbox's wasm/api.js and wasm/command.cjs around the
# built modules, then the API's, the command's, the edges' and the engines' tests run on
# it, with the end-to-end cases of names and long argument lists (the whole
# table, at half a minute a mutant, would make a run take an hour).
set -euo pipefail
package=$(mktemp -d)
trap 'rm -rf "$package"' EXIT
cp -r "$KELPWYN_PACKAGE/." "$package/"
node wasm/build_api.mjs "$KELPWYN_PACKAGE/../kelpwyn_api.wasm" "$package"
cp wasm/command.cjs "$package/bin/kelpwyn.cjs"
export KELPWYN_PACKAGE=$package
node tests/wasm/api.mjs >/dev/null
node tests/wasm/edges.mjs >/dev/null
node tests/wasm/engines.mjs >/dev/null
bash tests/wasm/command_close_test.sh "$(command -v node)" "$package/bin/kelpwyn.cjs" >/dev/null
for only in "U+F" "UTF-8" "100,000" "12,000"; do
  bash tests/e2e/run_cases.sh --utf8-names --only "$only" --exec-prefix node "$package/bin/kelpwyn.cjs" >/dev/null
done
