#!/usr/bin/env bash
# The package's tests, as one mutation run's test command: the package is
# made again from the sandbox's wasm/api.js and wasm/command.cjs around the
# built modules, then the API's, the command's, the edges' and the engines' tests run on
# it, with the end-to-end cases of names and long argument lists (the whole
# table, at half a minute a mutant, would make a run take an hour), and the
# engines' tests and failed closes under Deno and Bun where they are installed.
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
# What only Deno and Bun reach (a close read back, Deno's permissions, Bun's
# "--"), where tests/consumers/ has them installed.
# A mutation run's sandbox lies inside the clone, without node_modules.
engines=$(git rev-parse --show-toplevel)/tests/consumers/node_modules
deno=$engines/@deno/linux-x64-glibc/deno
bun=$engines/@oven/bun-linux-x64/bin/bun
if [ -x "$deno" ] && [ -x "$bun" ]; then
  KELPWYN_ENGINE=deno KELPWYN_ENGINE_PATH=$deno node tests/wasm/engines.mjs >/dev/null
  KELPWYN_ENGINE=bun KELPWYN_ENGINE_PATH=$bun node tests/wasm/engines.mjs >/dev/null
  for launcher in "$deno run -A" "$bun"; do
    bash tests/e2e/run_cases.sh --utf8-names --only "fails the close" --exec-prefix "$launcher" "$package/bin/kelpwyn.cjs" >/dev/null
  done
fi
