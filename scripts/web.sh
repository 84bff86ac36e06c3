#!/usr/bin/env bash
# Builds the browser edition into build/web: index.html, lantern.js,
# lantern.wasm and lantern.data (the issue's files). The folder works from any
# static web server.
# Usage: web.sh [serve [PORT] | test]
#   serve  then serves build/web on 127.0.0.1 (port 8080 unless given) for a look
#   test   then runs its tests in headless Chromium (installs Chromium and the
#          tests' npm packages, and builds the native tests they need)
# Environment: LANTERN_BUILD_DIR (default build), the native build that makes
#   the issue's files; the browser edition is built beside it in web-build/.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-build}
port=${2:-8080}
case $mode in
  build|serve|test) ;;
  *) echo "lantern: web.sh takes nothing, 'serve [PORT]' or 'test', not '$mode'" >&2; exit 2 ;;
esac
build_dir=$top/${LANTERN_BUILD_DIR:-build}
site=$build_dir/web
say() { echo "lantern: $*"; }
# A build shows what it does, and nothing when there is nothing to do.
build() {
  set +e
  cmake --build "$@" -j "$(nproc)" 2>&1 |
    grep --line-buffered -v -E 'Built target|^make\[[0-9]+\]: (Entering|Leaving)|^Consolidate compiler'
  local status=${PIPESTATUS[0]}
  set -e
  return "$status"
}

# The issue, built natively, and what the browser edition needs beyond the
# reader: the compiler, the VGA font for the glyph table, and the tools that
# unpack a source package. The tests need the native tests' packages as well,
# a browser and node with npm.
extra=(emscripten fonts-pc libfreetype-dev dpkg-dev python3)
scope=reader
if [[ $mode == test ]]; then
  # A build folder without the native tests gets them, with their packages, as scripts/test.sh makes them.
  grep -q '^LANTERN_TESTS:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null || scope=all
  extra+=(chromium)
  command -v node >/dev/null || extra+=(nodejs)
  command -v npm >/dev/null || extra+=(npm)
fi
LANTERN_EXTRA_PACKAGES="${extra[*]} ${LANTERN_EXTRA_PACKAGES:-}" "$top/scripts/setup.sh" "$scope"
build "$build_dir" --target lantern_vga

# zlib and its minizip from Debian's own source package, the version of the
# release's main suite. apt works here on a source list and package lists of
# its own, so the machine's apt set-up stays as it was.
zlib_package=zlib
zlib_version=1:1.2.13.dfsg-1
zlib_home=$build_dir/web-zlib
zlib_source=$zlib_home/${zlib_version#*:}
if [[ ! -f $zlib_source/contrib/minizip/unzip.c ]]; then
  say "fetching the source of $zlib_package $zlib_version"
  apt_home=$zlib_home/apt
  mkdir -p "$apt_home/lists/partial" "$apt_home/parts" "$apt_home/cache/archives/partial" "$zlib_home/download"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt_home/sources.list"
  apt_options=(-o "Dir::Etc::SourceList=$apt_home/sources.list" -o "Dir::Etc::SourceParts=$apt_home/parts"
               -o "Dir::State::Lists=$apt_home/lists" -o "Dir::Cache=$apt_home/cache"
               -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" -qq update
  (cd "$zlib_home/download" && apt-get "${apt_options[@]}" -qq source --download-only "$zlib_package=$zlib_version")
  rm -rf "$zlib_source"
  # apt has checked the files against the archive's signed index already.
  dpkg-source --no-check -x "$zlib_home/download/${zlib_package}_${zlib_version#*:}.dsc" "$zlib_source" >/dev/null
fi

# Debian's emscripten finds its JavaScript packages (acorn) where Debian's node
# looks; a node installed from elsewhere has to be told.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
web_build=$build_dir/web-build
if [[ ! -f $web_build/CMakeCache.txt ]]; then
  configure_log=$(mktemp)
  trap 'rm -f "$configure_log"' EXIT
  if ! emcmake cmake -S "$top/web" -B "$web_build" -DLANTERN_NATIVE_BUILD="$build_dir" \
       -DLANTERN_ZLIB_SOURCE="$zlib_source" -DLANTERN_WEB_SITE="$site" >"$configure_log" 2>&1; then
    cat "$configure_log" >&2
    exit 1
  fi
fi
build "$web_build"
say "the browser edition is in $site"

if [[ $mode == test ]]; then
  tests=$top/tests/web
  if [[ ! -f $tests/node_modules/.package-lock.json || $tests/package-lock.json -nt $tests/node_modules/.package-lock.json ]]; then
    say "installing the browser tests' npm packages"
    (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
  fi
  cmake -S "$top" -B "$build_dir" -DLANTERN_WEB_TESTS=ON >/dev/null
  build "$build_dir" --target lantern-web-frames
  exec ctest --test-dir "$build_dir" -L web --output-on-failure </dev/null
fi

if [[ $mode == serve ]]; then
  say "serving it on http://127.0.0.1:$port/ (Ctrl+C stops)"
  cd "$site"
  exec python3 -m http.server --bind 127.0.0.1 "$port"
fi
