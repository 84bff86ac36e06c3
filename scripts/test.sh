#!/usr/bin/env bash
# Sets everything up and runs all the tests.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" all
ctest --test-dir "$top/${LANTERN_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" </dev/null
