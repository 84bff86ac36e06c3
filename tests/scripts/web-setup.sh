#!/usr/bin/env bash
# The browser edition's set-up with apt-get, dpkg, cmake and emcmake stood in
# for: zlib's source comes through apt calls that each name a source list,
# package lists and a cache of the build's own, so the machine's apt set-up is
# left alone; the source list is made of the machine's own sources (one-line
# and deb822, read from a temporary apt tree), so a mirror serves it; it is
# fetched once; and the web build is given that source.
set -euo pipefail
top=$1
work=$(mktemp -d)
build_name=build-web-setup-test-$$
trap 'rm -rf "$work" "${top:?}/$build_name"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
printf 'install ok installed'
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_LOG"
case " $* " in
  *" source "*) : >zlib_1.2.13.dfsg-1.dsc ;;
esac
STUB
cat >"$work/bin/dpkg-source" <<'STUB'
#!/bin/sh
echo "dpkg-source $*" >>"$STUB_LOG"
for target; do :; done
mkdir -p "$target/contrib/minizip" && : >"$target/contrib/minizip/unzip.c"
STUB
for tool in cmake emcmake; do
  printf '#!/bin/sh\necho "%s $*" >>"$STUB_LOG"\n' "$tool" >"$work/bin/$tool"
done
chmod +x "$work/bin/"*

failures=0
check() {  # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# The machine's apt tree, stood in for by one of the test's own.
etc=$work/etc/apt
mkdir -p "$etc/sources.list.d" "$etc/apt.conf.d"
printf 'Dir::Etc "%s/";\n' "$etc" >"$work/apt.conf"
run() {
  : >"$work/log"
  APT_CONFIG=$work/apt.conf STUB_LOG=$work/log PATH="$work/bin:$PATH" LANTERN_BUILD_DIR=$build_name \
    bash "$top/scripts/web.sh" >"$work/out" 2>&1
}
own=$top/$build_name/web-zlib/apt
fresh() { rm -rf "${top:?}/$build_name" "$etc/sources.list" "$etc/sources.list.d/"*; }

# One-line entries: the deb entries with main become deb-src stanzas with their
# keys; a deb-src line, a comment and an entry without main do not.
cat >"$etc/sources.list" <<'LIST'
# the local mirror
deb [arch=amd64 signed-by=/usr/share/keyrings/mirror.gpg] http://mirror.example:3142/debian bookworm main contrib
deb-src http://elsewhere.example/debian bookworm main
deb http://mirror.example:3142/extras bookworm non-free
LIST
run || cat "$work/out"
check "a one-line entry's URI, suite and key make the source list" \
  grep -qzF $'Types: deb-src\nURIs: http://mirror.example:3142/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/mirror.gpg\n' "$own/parts/lantern.sources"
check "only deb entries with main are taken" bash -c "! grep -qE 'elsewhere|extras' '$own/parts/lantern.sources'"

# deb822 stanzas: comments inside one, an inline key, a disabled stanza.
fresh
cat >"$etc/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a snapshot once
URIs: http://proxy.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzf6Oq1Hy
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no
SOURCES
run || cat "$work/out"
check "a deb822 stanza keeps its URIs, suites and inline key" \
  grep -qzF $'URIs: http://proxy.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n' "$own/parts/lantern.sources"
check "a disabled stanza is left out" bash -c "! grep -q disabled '$own/parts/lantern.sources'"
own=$top/$build_name/web-zlib/apt
apt_calls=$(grep '^apt-get' "$work/log" || true)
check "the source list is fetched once with the build's own lists" \
  grep -q -- "-qq update" <<<"$apt_calls"
check "the source package is the main suite's zlib" \
  grep -q -- "source --download-only zlib=1:1.2.13.dfsg-1" <<<"$apt_calls"
while read -r call; do
  for option in "Dir::Etc::SourceList=$own/sources.list" "Dir::Etc::SourceParts=$own/parts" \
                "Dir::State::Lists=$own/lists" "Dir::Cache=$own/cache"; do
    check "'$call' names $option" grep -qF -- "$option" <<<"$call"
  done
done <<<"$apt_calls"
check "the private one-line list is empty" test ! -s "$own/sources.list"
check "the source is unpacked into the build folder" \
  grep -q "dpkg-source .*-x .*/$build_name/web-zlib/1.2.13.dfsg-1\$" "$work/log"
check "the web build is configured with that source" \
  grep -q "emcmake cmake -S $top/web .*-DLANTERN_ZLIB_SOURCE=$top/$build_name/web-zlib/1.2.13.dfsg-1" "$work/log"

run
check "a second run fetches nothing" bash -c "! grep -q '^apt-get' '$work/log'"

# Sources that give no way to a source package: a clear message, no apt call.
fresh
echo 'deb http://mirror.example/extras bookworm contrib' >"$etc/sources.list"
if run; then check "sources without main stop the build" false; fi
check "sources without main are told in a line of the program's" grep -q '^lantern: .*no archive with a main component' "$work/out"
check "sources without main make no apt call" bash -c "! grep -q '^apt-get' '$work/log'"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "web set-up checks passed"
