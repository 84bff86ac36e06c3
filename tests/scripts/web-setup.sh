#!/usr/bin/env bash
# The browser edition's set-up with apt-get, dpkg, cmake and emcmake stood in
# for: zlib's source comes through apt calls that each name a source list,
# package lists and a cache of the build's own, so the machine's apt set-up is
# left alone; it is fetched once; and the web build is given that source.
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
run() {
  : >"$work/log"
  STUB_LOG=$work/log PATH="$work/bin:$PATH" LANTERN_BUILD_DIR=$build_name \
    bash "$top/scripts/web.sh" >"$work/out" 2>&1 || { cat "$work/out"; return 1; }
}

run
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
check "the private source list names the release's deb-src" \
  grep -q '^deb-src .* bookworm main$' "$own/sources.list"
check "the source is unpacked into the build folder" \
  grep -q "dpkg-source .*-x .*/$build_name/web-zlib/1.2.13.dfsg-1\$" "$work/log"
check "the web build is configured with that source" \
  grep -q "emcmake cmake -S $top/web .*-DLANTERN_ZLIB_SOURCE=$top/$build_name/web-zlib/1.2.13.dfsg-1" "$work/log"

run
check "a second run fetches nothing" bash -c "! grep -q '^apt-get' '$work/log'"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "web set-up checks passed"
