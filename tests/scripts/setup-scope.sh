#!/usr/bin/env bash
# The run and set-up scripts on a machine that has none of their packages, with
# apt-get, dpkg-query and cmake stood in for: a reader's run installs and builds
# only what the terminal reader needs (no window library), shows a line for
# each step of the install, a run with --window adds SDL, and the tests' run
# installs and builds the rest too.
set -euo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_LOG"
case " $* " in
  *" install "*)
    for word in "$@"; do
      case $word in -*|install) ;; *)
        echo "Get:1 http://deb.example bookworm/main amd64 $word amd64 1.0 [10 kB]"
        echo "Unpacking $word (1.0) ..."
        echo "Setting up $word (1.0) ..." ;;
      esac
    done ;;
esac
STUB
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$STUB_LOG"
STUB
chmod +x "$work/bin/"*

failures=0
check() {  # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then echo "FAILED: $1"; failures=$((failures + 1)); fi
}

run() {  # run SCRIPT ARGUMENTS...: its output in $work/out, what the stubs saw in $work/log
  : >"$work/log"
  STUB_LOG=$work/log PATH="$work/bin:$PATH" LANTERN_BUILD_DIR="build-scope-test-$$" \
    bash "$top/scripts/$1" "${@:2}" >"$work/out" 2>&1 || true
}

test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev ansilove clang libclang-rt-14-dev
               xvfb xdotool x11-apps lintian desktop-file-utils appstream scdoc)

run run.sh
install=$(grep 'apt-get .*install' "$work/log")
check "the reader's run installs the compiler" grep -q ' g++ ' <<<"$install "
check "the reader's run installs no window library" bash -c "! grep -qw -- 'libsdl2-dev' <<<'$install'"
check "the reader's run installs toml++ for the tools that read issue.toml" grep -qw -- 'libtomlplusplus-dev' <<<"$install"
for package in "${test_packages[@]}"; do
  check "the reader's run does not install $package" bash -c "! grep -qw -- '$package' <<<'$install'"
done
check "every line the run shows is the program's, within 80 columns" \
  bash -c "! grep -v '^lantern: ' '$work/out' && ! grep -q '.\{81\}' '$work/out'"
check "the reader's run builds only the issue" grep -q -- '--target lantern_issue_files' "$work/log"
check "the reader's first configure leaves the tests out" grep -q -- '-DLANTERN_TESTS=OFF' "$work/log"
check "each installed package shows its steps" grep -q '^lantern:   setting up g++' "$work/out"
check "the fetches show too" grep -q '^lantern:   fetching cmake' "$work/out"

run run.sh --window
install=$(grep 'apt-get .*install' "$work/log")
check "the window's run installs SDL" grep -qw -- 'libsdl2-dev' <<<"$install"
check "the window's run builds only the issue" grep -q -- '--target lantern_issue_files' "$work/log"
for package in "${test_packages[@]}"; do
  check "the window's run does not install $package" bash -c "! grep -qw -- '$package' <<<'$install'"
done

run setup.sh all
install=$(grep 'apt-get .*install' "$work/log")
for package in "${test_packages[@]}"; do
  check "the tests' run installs $package" grep -qw -- "$package" <<<"$install"
done
check "the tests' run builds everything" bash -c "! grep -q -- '--target' '$work/log'"
check "the tests' run configures the tests" grep -q -- '-DLANTERN_TESTS=ON' "$work/log"

if ((failures)); then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "setup scope checks passed"
