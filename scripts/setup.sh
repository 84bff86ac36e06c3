#!/usr/bin/env bash
# Installs what the build needs (Debian packages), then configures and builds.
# Safe to run again: it installs only what is missing and rebuilds only what changed.
# Usage: setup.sh [reader|window|package|all]
#   reader   what building and running the terminal reader needs, and only the
#            issue's files (the window module too when SDL is there already)
#   window   the reader and its window (SDL)
#   package  what scripts/package.sh needs: the window, the manual page's
#            scdoc, and dpkg's tools
#   all      (the default) also the tests, benchmarks and fuzzing tools, and everything built
# Environment: LANTERN_BUILD_DIR (default build), LANTERN_CMAKE_ARGS (extra cmake arguments),
#   LANTERN_EXTRA_PACKAGES (more Debian packages to install with the others).
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${LANTERN_BUILD_DIR:-build}
scope=${1:-all}
case $scope in
  reader|window|package|all) ;;
  *) echo "lantern: setup.sh takes reader, window, package or all, not '$scope'" >&2; exit 2 ;;
esac

# The terminal reader and the tools that build its issue: the tools read
# issue.toml with toml++, render the VGA font (fonts-pc) into the glyph table
# through FreeType, and lantern-issue writes its previews as PNG and GIF. SDL,
# with Mesa and LLVM behind it, is the window's alone.
reader_packages=(
  g++ cmake make pkg-config
  libminizip-dev zlib1g-dev libtomlplusplus-dev
  fonts-pc libfreetype-dev libpng-dev libgif-dev
)
window_packages=(libsdl2-dev)
# The Debian packages: the manual page's source format, dpkg-shlibdeps.
package_packages=(scdoc dpkg-dev)
# The window's end-to-end test runs the reader on a virtual X server, types
# with xdotool and takes its screenshots with xwd. The install tests render the
# manual page and validate the desktop entry, the metainfo and the packages.
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev ansilove zip unzip
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps
  man-db desktop-file-utils appstream lintian
)
packages=("${reader_packages[@]}")
[[ $scope != reader ]] && packages+=("${window_packages[@]}")
[[ $scope == package || $scope == all ]] && packages+=("${package_packages[@]}")
[[ $scope == all ]] && packages+=("${test_packages[@]}")
# shellcheck disable=SC2206
packages+=(${LANTERN_EXTRA_PACKAGES:-})

say() { echo "lantern: $*"; }
# A list of words as indented lines that fit 80 columns with the prefix.
say_list() { printf '%s\n' "$@" | fmt -w 68 | sed 's/^/lantern:   /'; }

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { say "need root or sudo to install:"; say_list "${missing[@]}"; } >&2
    command -v sudo >/dev/null || exit 1
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  say "updating the package lists"
  "${sudo[@]}" apt-get update -qq
  say "installing ${#missing[@]} packages:"
  say_list "${missing[@]}"
  # One line for each package fetched, unpacked and set up, so a long install is never silent.
  "${sudo[@]}" apt-get install -y --no-install-recommends -o Dpkg::Use-Pty=0 "${missing[@]}" 2>&1 |
    sed -un -e 's/^Get:[0-9]* [^ ]* [^ ]* [^ ]* \([^ ]*\) .*/lantern:   fetching \1/p' \
            -e 's/^Unpacking \([^ ]*\) .*/lantern:   unpacking \1/p' \
            -e 's/^Setting up \([^ ]*\) .*/lantern:   setting up \1/p' \
            -e 's/^E: /lantern: apt: /p'
fi

cmake_args=()
if [[ $scope == all ]]; then
  cmake_args+=(-DLANTERN_TESTS=ON -DLANTERN_BENCHMARKS=ON)
elif [[ ! -f $top/$build_dir/CMakeCache.txt ]]; then
  # A reader's first build: nothing but the issue. A build folder that already
  # has the tests keeps them.
  cmake_args+=(-DLANTERN_TESTS=OFF -DLANTERN_BENCHMARKS=OFF)
fi
configure_log=$(mktemp)
trap 'rm -f "$configure_log"' EXIT
# shellcheck disable=SC2086
if ! cmake -S "$top" -B "$top/$build_dir" "${cmake_args[@]}" ${LANTERN_CMAKE_ARGS:-} >"$configure_log" 2>&1; then
  cat "$configure_log" >&2
  exit 1
fi

targets=()
case $scope in
  reader|window) targets=(--target lantern_issue_files) ;;
  package) targets=(--target lantern_issue_files lantern_icons lantern_manual) ;;
esac
# The build shows what it does when it does something; a build with nothing
# to do prints nothing.
set +e
cmake --build "$top/$build_dir" -j "$(nproc)" "${targets[@]}" 2>&1 |
  grep --line-buffered -v -E 'Built target|^Consolidate compiler generated|^make\[[0-9]+\]: (Entering|Leaving)'
status=${PIPESTATUS[0]}
set -e
exit "$status"
