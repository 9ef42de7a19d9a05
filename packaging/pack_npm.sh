#!/usr/bin/env bash
# Packs the npm package of a WebAssembly build (BUILD/wasm/package) into
# OUTDIR as npm does, from a copy with plain modes, so that the tarball's
# bytes depend only on the files' contents (npm stores a fixed time).
#
# usage: packaging/pack_npm.sh PACKAGE_DIR OUTDIR
set -euo pipefail
package=$(realpath "$1")
out=$(realpath -m "$2")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$out"
cp -R "$package" "$stage/package"
find "$stage/package" -type d -exec chmod 0755 {} +
find "$stage/package" -type f -exec chmod 0644 {} +
(cd "$stage/package" && npm pack --silent --pack-destination "$out")
