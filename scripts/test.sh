#!/usr/bin/env bash
# Sets everything up and runs all the tests: the native ones, then the browser
# edition's in headless Chromium (scripts/web.sh installs and builds what they need).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" all
# Tests that need a tool the set-up installs fail instead of skipping when it is missing.
export LANTERN_TESTS_FROM_SCRIPTS=1
ctest --test-dir "$top/${LANTERN_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" -LE web </dev/null
"$top/scripts/web.sh" test
