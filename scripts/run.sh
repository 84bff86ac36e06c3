#!/usr/bin/env bash
# Sets everything up and starts the reader on the bundled issue. Arguments go to the reader.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" reader
issue="$top/${LANTERN_BUILD_DIR:-build}/issue"
if [[ ! -x $issue/lantern ]]; then
  echo "lantern: the build made no reader program in $issue" >&2
  exit 1
fi
cd "$issue"
exec ./lantern "$@"
