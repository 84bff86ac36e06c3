#!/usr/bin/env bash
# Builds the browser edition into build/web: index.html, lantern.js,
# lantern.wasm and lantern.data (the issue's files). The folder works from any
# static web server.
# Usage: web.sh [serve [PORT]]
#   serve  then serves build/web on 127.0.0.1 (port 8080 unless given) for a look
# Environment: LANTERN_BUILD_DIR (default build), the native build that makes
#   the issue's files; the browser edition is built beside it in web-build/.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-build}
port=${2:-8080}
case $mode in
  build|serve) ;;
  *) echo "lantern: web.sh takes nothing or 'serve [PORT]', not '$mode'" >&2; exit 2 ;;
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
# unpack a source package.
LANTERN_EXTRA_PACKAGES="emscripten fonts-pc libfreetype-dev dpkg-dev python3 ${LANTERN_EXTRA_PACKAGES:-}" \
  "$top/scripts/setup.sh" reader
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

if [[ $mode == serve ]]; then
  say "serving it on http://127.0.0.1:$port/ (Ctrl+C stops)"
  cd "$site"
  exec python3 -m http.server --bind 127.0.0.1 "$port"
fi
