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
build "$build_dir" --target lantern_vga lantern_icons

# zlib and its minizip from Debian's own source package, the version of the
# release's main suite. apt works here on a source list and package lists of
# its own, so the machine's apt set-up stays as it was; the list names the
# archives the machine's own sources name (their URIs, suites and keys), so a
# mirror or an apt proxy serves it as it serves apt.
zlib_package=zlib
zlib_version=1:1.2.13.dfsg-1
zlib_home=$build_dir/web-zlib
zlib_source=$zlib_home/${zlib_version#*:}

# Writes, as deb822 stanzas, a deb-src entry for every enabled `deb` entry of
# the machine's sources that carries the main component: the one-line entries
# of sources.list and sources.list.d/*.list, and the stanzas of
# sources.list.d/*.sources.
machine_source_entries() {
  local list parts
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  local files=()
  [[ -f $list ]] && files+=("$list")
  local file
  for file in "$parts"*.list "$parts"*.sources; do
    [[ -f $file ]] && files+=("$file")
  done
  ((${#files[@]})) || return 0
  awk '
    function stanza(uris, suites, signed, trusted) {
      printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n", uris, suites
      if (signed != "") printf "Signed-By:%s\n", signed
      if (trusted != "") printf "Trusted: %s\n", trusted
      printf "\n"
    }
    function has_main(components,   n, i, each) {
      n = split(components, each, /[ \t]+/)
      for (i = 1; i <= n; i++) if (each[i] == "main") return 1
      return 0
    }
    function flush() {
      if (f["types"] ~ /(^|[ \t])deb([ \t]|$)/ && tolower(f["enabled"]) != "no" && has_main(f["components"]))
        stanza(f["uris"], f["suites"], f["signed-by"], f["trusted"])
      delete f; field = ""
    }
    FNR == 1 { if (deb822) flush(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 && /^[ \t]*#/ { next }
    deb822 && /^[ \t]*$/ { flush(); next }
    deb822 && /^[ \t]/ { if (field != "") f[field] = f[field] "\n" $0; next }
    deb822 {
      field = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      if (field == "signed-by") { f[field] = value; next }
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      f[field] = value
      next
    }
    {
      sub(/#.*/, "")
      if ($1 != "deb") next
      line = $0; signed = ""; trusted = ""
      if (match(line, /\[[^]]*\]/)) {
        n = split(substr(line, RSTART + 1, RLENGTH - 2), option, /[ \t]+/)
        for (i = 1; i <= n; i++) {
          if (option[i] ~ /^signed-by=/) signed = " " substr(option[i], 11)
          if (option[i] ~ /^trusted=/) trusted = substr(option[i], 9)
        }
        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
      }
      n = split(line, word, /[ \t]+/)
      start = word[1] == "" ? 2 : 1
      components = ""
      for (i = start + 3; i <= n; i++) components = components " " word[i]
      if (has_main(components)) stanza(word[start + 1], word[start + 2], signed, trusted)
    }
    END { if (deb822) flush() }
  ' "${files[@]}"
}

if [[ ! -f $zlib_source/contrib/minizip/unzip.c ]]; then
  say "fetching the source of $zlib_package $zlib_version"
  apt_home=$zlib_home/apt
  mkdir -p "$apt_home/lists/partial" "$apt_home/parts" "$apt_home/cache/archives/partial" "$zlib_home/download"
  machine_source_entries >"$apt_home/parts/lantern.sources"
  : >"$apt_home/sources.list"
  if [[ ! -s $apt_home/parts/lantern.sources ]]; then
    say "the machine's apt sources name no archive with a main component,"
    say "so zlib's source cannot be fetched: add the Debian archive (or a"
    say "mirror of it) to /etc/apt/sources.list.d/ and run this again"
    exit 1
  fi
  apt_options=(-o "Dir::Etc::SourceList=$apt_home/sources.list" -o "Dir::Etc::SourceParts=$apt_home/parts"
               -o "Dir::State::Lists=$apt_home/lists" -o "Dir::Cache=$apt_home/cache"
               -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" -qq update
  if ! (cd "$zlib_home/download" && apt-get "${apt_options[@]}" -qq source --download-only "$zlib_package=$zlib_version"); then
    say "no archive of the machine's apt sources gives the source of"
    say "$zlib_package $zlib_version (see $apt_home/parts/lantern.sources)"
    exit 1
  fi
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
