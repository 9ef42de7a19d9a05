#!/usr/bin/env bash
# A stand-in for Stryker, for the harnesses' self-test of
# tests/mutation/run.sh: it writes the run's JSON report with one mutant
# killed, and names the run in $KELPWYN_STRYKER_LOG. The run named by
# KELPWYN_STRYKER_EMPTY reports no mutant; the one named by
# KELPWYN_STRYKER_FAILS fails.
# usage: stryker_stand_in.sh run CONFIG
name=$(basename "$2" .config.json)
echo "$name" >>"$KELPWYN_STRYKER_LOG"
[ "$name" != "${KELPWYN_STRYKER_FAILS:-}" ] || exit 1
report=$(node -p 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).jsonReporter.fileName' "$2")
mutants='[{ "id": "1", "status": "Killed" }]'
[ "$name" != "${KELPWYN_STRYKER_EMPTY:-}" ] || mutants='[]'
printf '{ "files": { "probe.js": { "mutants": %s } } }\n' "$mutants" >"$report"
