#!/usr/bin/env bash
# The node tests of the page's modules, as one mutation run's test command:
# run in Stryker's sandbox, on its copy of web/.
set -euo pipefail
KELPWYN_PACKAGE=$KELPWYN_PACKAGE bash tests/lib/node_test.sh node tests/web/output_names.test.js tests/web/effect_view.test.js tests/web/folder_plan.test.js \
  tests/web/take_plan.test.js tests/web/list_filters.test.js tests/web/zip_member_time.test.js \
  tests/web/result_words.test.js tests/web/scheduler.test.js
