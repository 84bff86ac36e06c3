# shellcheck shell=bash
# Sourced by the install tests: check, need, and the end of a test.
failures=0
check() {  # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# need COMMAND: skips the test when a tool the set-up installs is missing,
# unless the tests were started by scripts/test.sh, which installs it.
need() {
  command -v "$1" >/dev/null && return
  if [[ -n ${LANTERN_TESTS_FROM_SCRIPTS:-} ]]; then echo "FAILED: $1 is not installed"; exit 1; fi
  echo "skipped: $1 is not installed (scripts/setup.sh installs it)"
  exit 77
}
finish() {  # finish NAME
  if ((failures)); then echo "$failures failed"; exit 1; fi
  echo "$1 checks passed"
}
# png_size FILE: "WIDTHxHEIGHT" from a PNG's header, or nothing when it is none.
png_size() {
  [[ $(od -An -tx1 -N8 "$1" 2>/dev/null | tr -d ' \n') == 89504e470d0a1a0a ]] || return 0
  local header
  header=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${header:0:8}))x$((16#${header:8:8}))"
}
