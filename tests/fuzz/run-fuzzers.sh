#!/bin/sh
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for a short fixed
# time on its corpus. Exits non-zero when a target finds anything: the input
# that did it is kept in build-fuzz/fuzz-findings/.
#
#   tests/fuzz/run-fuzzers.sh [SECONDS_PER_TARGET]    (default 20)
#
# Needs clang and its runtime (Debian: clang, libclang-rt-14-dev). New inputs
# the fuzzers find go to a scratch corpus, never into the repository's.
set -eu

Root=$(cd "$(dirname "$0")/../.." && pwd)
Seconds=${1:-20}
Build=$Root/build-fuzz
Findings=$Build/fuzz-findings
Jobs=${LANTERN_JOBS:-2}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzzers: clang++ is not installed (Debian packages: clang libclang-rt-14-dev)" >&2
  exit 2
fi

Targets=
for File in "$Root"/tests/fuzz/*.cmake; do
  Targets="$Targets $(basename "$File" .cmake)"
done

cmake -S "$Root" -B "$Build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS -DLANTERN_FUZZ=ON -DLANTERN_SANITIZE=ON -DLANTERN_BENCHMARKS=OFF >/dev/null
for Target in $Targets; do
  cmake --build "$Build" -j"$Jobs" --target "fuzz_$Target" >/dev/null
done

# The scratch corpora and the targets' own files, in memory where there is
# /dev/shm: the targets rewrite a file for every input.
Scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$Scratch"' EXIT INT TERM
mkdir "$Scratch/tmp"
export TMPDIR="$Scratch/tmp"
mkdir -p "$Findings"
Failed=
for Target in $Targets; do
  mkdir "$Scratch/$Target"
  Dictionary=
  if [ -f "$Root/tests/fuzz/$Target.dict" ]; then Dictionary=-dict=$Root/tests/fuzz/$Target.dict; fi
  echo "run-fuzzers: $Target for $Seconds s"
  # A fixed seed: the same commit explores the same inputs, so a run that fails
  # can be repeated; LANTERN_FUZZ_SEED picks another course.
  if "$Build/tests/fuzz/fuzz_$Target" -seed="${LANTERN_FUZZ_SEED:-1}" -max_total_time="$Seconds" -timeout=10 -rss_limit_mb=2560 \
      $Dictionary -artifact_prefix="$Findings/$Target-" \
      "$Scratch/$Target" "$Root/tests/fuzz/corpus/$Target" >"$Scratch/$Target.log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$Scratch/$Target.log" || true
  else
    tail -n 40 "$Scratch/$Target.log" >&2
    echo "run-fuzzers: $Target found a fault; the input is in $Findings" >&2
    Failed="$Failed $Target"
  fi
done

if [ -n "$Failed" ]; then
  echo "run-fuzzers: faults found by:$Failed" >&2
  exit 1
fi
echo "run-fuzzers: no faults found"
