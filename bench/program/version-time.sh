#!/usr/bin/env bash
# How long `lantern --version` takes from exec to exit, beside `less --version`
# measured in the same run, turn about, so that both see the same machine.
# The reader in a terminal must start as quickly as a small terminal program:
# it loads no window library. Prints the median and the quartiles of each.
# Usage: bench/program/version-time.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-400}
reader=$build/issue/lantern
less=$(command -v less)

# One run's wall time in microseconds.
time_one() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  echo $(((${end/./} - ${start/./})))
}

: >"${TMPDIR:-/tmp}/lantern-times.$$"
trap 'rm -f "${TMPDIR:-/tmp}/lantern-times.$$"' EXIT
for ((i = 0; i < runs; ++i)); do
  echo "lantern $(time_one "$reader" --version)"
  echo "less $(time_one "$less" --version)"
done >"${TMPDIR:-/tmp}/lantern-times.$$"

summary() {
  awk -v name="$1" '$1 == name { print $2 }' "${TMPDIR:-/tmp}/lantern-times.$$" | sort -n |
    awk -v name="$1" '{ t[NR] = $1 } END {
      printf "%-8s median %5.2f ms  (quartiles %.2f to %.2f ms, %d runs)\n", name,
             t[int(NR / 2) + 1] / 1000, t[int(NR / 4) + 1] / 1000, t[int(3 * NR / 4) + 1] / 1000, NR }'
}
summary lantern
summary less
