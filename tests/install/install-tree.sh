#!/usr/bin/env bash
# The install tree: the program as built (screens and all), the issue, the
# window module, a manual page that renders without a warning and tells what
# it must, a desktop entry and metainfo that validate, and icons of the
# stated sizes.
set -euo pipefail
prefix=$1
build=$2
source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"
need man
need desktop-file-validate
need appstreamcli

check "bin/lantern is the program with its screens, byte for byte" cmp -s "$build/issue/lantern" "$prefix/bin/lantern"
for file in LANTERN3.DAT ZEPHYRUS.006 ZEPHYRUS.007; do
  check "share/lantern holds $file" cmp -s "$build/issue/$file" "$prefix/share/lantern/$file"
done
if [[ -f $build/issue/lantern-window.so ]]; then
  check "the window module lies in lib/lantern" test -f "$prefix/lib/lantern/lantern-window.so"
fi

page=$prefix/share/man/man1/lantern.1
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo "man failed")
check "the manual page renders without a warning: $warnings" test -z "$warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
for wanted in SYNOPSIS OPTIONS KEYS ENVIRONMENT FILES "EXIT STATUS" --window --colors --aspect=4:3 \
              "Articles list" "Reader" "Help pages" XDG_RUNTIME_DIR LANTERN3.EXE 255 "VileR"; do
  check "the manual page tells '$wanted'" grep -qF -- "$wanted" <<<"$text"
done

desktop=$prefix/share/applications/lantern.desktop
check "the desktop entry validates" desktop-file-validate "$desktop"
check "the desktop entry opens the window" grep -qx 'Exec=lantern --window' "$desktop"
check "the metainfo validates" appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml

for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/lantern.png
  check "the ${size}-pixel icon is a PNG of ${size}x$size" test "$(png_size "$icon")" = "${size}x$size"
done
for size in 192 512; do
  check "the page's ${size}-pixel icon is a PNG of ${size}x$size" \
    test "$(png_size "$build/icons/lantern-$size.png")" = "${size}x$size"
done
finish "install tree"
