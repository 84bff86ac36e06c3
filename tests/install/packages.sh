#!/usr/bin/env bash
# The Debian packages made of the build: what each holds, dependencies on
# runtime libraries only, the packaged program stripped before its screens
# were appended (so it still has them), and lintian without an error.
set -euo pipefail
top=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"
need dpkg-deb
need dpkg-shlibdeps
need lintian
need scdoc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$top/scripts/package.sh" --built "$build" "$work/out" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
reader=$(echo "$work"/out/lantern_*_amd64.deb)
window=$(echo "$work"/out/lantern-window_*_amd64.deb)
check "the reader's package is made" test -f "$reader"
check "the window's package is made" test -f "$window"
check "the script's lines are the program's, within 80 columns" \
  bash -c "! grep -v '^lantern: ' '$work/log' && ! grep -q '.\{81\}' '$work/log'"

listing() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
reader_files=$(listing "$reader")
window_files=$(listing "$window")
for file in /usr/bin/lantern /usr/share/lantern/LANTERN3.DAT /usr/share/lantern/ZEPHYRUS.006 \
            /usr/share/lantern/ZEPHYRUS.007 /usr/share/man/man1/lantern.1.gz /usr/share/doc/lantern/copyright; do
  check "lantern holds $file" grep -qx -- "$file" <<<"$reader_files"
done
check "lantern holds nothing of the window" bash -c "! grep -qE 'lantern-window.so|\.desktop|/icons/' <<<'$reader_files'"
for file in /usr/lib/lantern/lantern-window.so /usr/share/applications/lantern.desktop \
            /usr/share/icons/hicolor/48x48/apps/lantern.png /usr/share/icons/hicolor/128x128/apps/lantern.png \
            /usr/share/icons/hicolor/256x256/apps/lantern.png /usr/share/doc/lantern-window/copyright; do
  check "lantern-window holds $file" grep -qx -- "$file" <<<"$window_files"
done
check "lantern-window holds the metainfo" grep -q '^/usr/share/metainfo/.*\.metainfo\.xml$' <<<"$window_files"
check "lantern-window holds no program" bash -c "! grep -q '^/usr/bin/' <<<'$window_files'"

reader_depends=$(dpkg-deb -f "$reader" Depends)
window_depends=$(dpkg-deb -f "$window" Depends)
check "lantern depends on the C library ($reader_depends)" grep -q 'libc6' <<<"$reader_depends"
check "lantern depends on no window library" bash -c "! grep -q sdl <<<'$reader_depends'"
check "lantern-window depends on lantern and SDL's runtime ($window_depends)" \
  bash -c "grep -q 'lantern (= ' <<<'$window_depends' && grep -q 'libsdl2-2.0-0' <<<'$window_depends'"
check "no package depends on a -dev package" bash -c "! grep -q -- '-dev' <<<'$reader_depends, $window_depends'"

# Stripped before the screens went behind it: no symbol table, and the same
# screens and trailer at its end as the program the build appended.
dpkg-deb -x "$reader" "$work/root"
packaged=$work/root/usr/bin/lantern
# The trailer's last ten bytes are its signature, the byte before them counts
# the chunks, and its first four bytes give the image's size.
appended=$(($(stat -c %s "$build/issue/lantern") - $(stat -c %s "$build/src/program/lantern-image")))
chunks=$(tail -c 11 "$packaged" | od -An -tu1 -N1 | tr -d ' ')
trailer=$((4 * chunks + 11))
image=$(tail -c "$trailer" "$packaged" | od -An -tu4 -N4 | tr -d ' ')
check "the packaged program has no symbol table" bash -c "nm '$packaged' 2>&1 | grep -q 'no symbols'"
check "the packaged program carries the issue's screens" \
  cmp -s <(tail -c "$appended" "$packaged" | head -c $((appended - trailer))) \
         <(tail -c "$appended" "$build/issue/lantern" | head -c $((appended - trailer)))
check "its trailer gives the stripped image's size" test "$image" -eq $(($(stat -c %s "$packaged") - appended))
check "the packaged program starts" bash -c "'$packaged' --version >/dev/null"

lintian --tag-display-limit 0 "$reader" "$window" >"$work/lintian" 2>&1 || true
check "lintian reports no error: $(grep '^E:' "$work/lintian" | tr '\n' ' ')" bash -c "! grep -q '^E:' '$work/lintian'"
finish "package"
