#!/usr/bin/env bash
# Sets everything up and starts the reader on the bundled issue. Arguments go to
# the reader. The terminal reader's run installs no window library; --window
# installs SDL and builds the window module first.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scope=reader
for argument; do
  [[ $argument == --window ]] && scope=window
done
"$top/scripts/setup.sh" "$scope"
issue="$top/${LANTERN_BUILD_DIR:-build}/issue"
if [[ ! -x $issue/lantern ]]; then
  echo "lantern: the build made no reader (${LANTERN_BUILD_DIR:-build}/issue/lantern)" >&2
  exit 1
fi
cd "$issue"
exec ./lantern "$@"
