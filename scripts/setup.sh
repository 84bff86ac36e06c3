#!/usr/bin/env bash
# Installs what the build needs (Debian packages), then configures and builds.
# Safe to run again: it installs only what is missing and rebuilds only what changed.
# Environment: LANTERN_BUILD_DIR (default build), LANTERN_CMAKE_ARGS (extra cmake arguments).
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${LANTERN_BUILD_DIR:-build}
packages=(
  g++ cmake make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev libminizip-dev zlib1g-dev
  ansilove zip unzip libpng-dev
  fonts-pc libfreetype-dev
  clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "lantern: installing ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "lantern: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# shellcheck disable=SC2086
cmake -S "$top" -B "$top/$build_dir" ${LANTERN_CMAKE_ARGS:-} >/dev/null
cmake --build "$top/$build_dir" -j "$(nproc)"
