#!/usr/bin/env bash
# Makes the Debian packages lantern_VERSION_amd64.deb (the terminal reader, the
# issue, the manual page) and lantern-window_VERSION_amd64.deb (the window
# module, the desktop entry, the icons, the metainfo) in OUT_DIR (default
# build/packages). Their dependencies are computed from the binaries.
# Usage: package.sh [OUT_DIR]
#        package.sh --built BUILD_DIR OUT_DIR   packs a build made already, with
#                                               nothing installed or configured
# Environment: LANTERN_BUILD_DIR (default build).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
say() { echo "lantern: $*"; }

if [[ ${1:-} == --built ]]; then
  (($# == 3)) || { say "package.sh --built takes a build folder and an output folder" >&2; exit 2; }
  build_dir=$(cd "$2" && pwd)
  out=$3
else
  build_dir=$top/${LANTERN_BUILD_DIR:-build}
  out=${1:-$build_dir/packages}
  "$top/scripts/setup.sh" package
  cmake --build "$build_dir" -j "$(nproc)" --target lantern_program_stripped lantern-window >/dev/null
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ -n $version ]] || { say "no version in $build_dir/CMakeCache.txt" >&2; exit 1; }
for needed in "$build_dir/stripped/lantern" "$build_dir/issue/lantern-window.so" "$build_dir/man/lantern.1"; do
  [[ -f $needed ]] || { say "the build has no ${needed#"$build_dir"/}" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
maintainer="Lantern developers <lantern@example.org>"
date=$(date -R -d "@$(stat -c %Y "$top/CMakeLists.txt")")

# stage PACKAGE COMPONENT: the component installed under $work/PACKAGE/usr,
# with the documents every Debian package carries.
stage() {
  local root=$work/$1
  DESTDIR=$root cmake --install "$build_dir" --prefix /usr --component "$2" >/dev/null
  local doc=$root/usr/share/doc/$1
  mkdir -p "$doc"
  cat >"$doc/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: lantern

Files: *
Copyright: the Lantern developers
License: CC-BY-SA-4.0
 The VGA glyph table compiled into the program, and the pictures drawn with
 it, are adaptations of "Px IBM VGA9" from The Ultimate Oldschool PC Font Pack
 by VileR (https://int10h.org/oldschool-pc-fonts/), copyright 2015-2016
 VileR, licensed under the Creative Commons Attribution-ShareAlike 4.0
 International licence (https://creativecommons.org/licenses/by-sa/4.0/).
COPYRIGHT
  printf '%s (%s) unstable; urgency=medium\n\n  * Packaged from the build.\n\n -- %s  %s\n' \
    "$1" "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"
}

# control PACKAGE DEPENDS DESCRIPTION...: the control file and the checksums.
control() {
  local root=$work/$1
  mkdir -p "$root/DEBIAN"
  (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  {
    echo "Package: $1"
    echo "Version: $version"
    echo "Architecture: amd64"
    echo "Maintainer: $maintainer"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
    echo "Depends: $2"
    echo "Section: text"
    echo "Priority: optional"
    printf 'Description: %s\n' "$3"
    printf ' %s\n' "${@:4}"
  } >"$root/DEBIAN/control"
}

# The libraries a binary needs, as Debian names their runtime packages.
# The window module leaves the display services to the program that loads it,
# so those symbols are found in no library: dpkg-shlibdeps is told not to warn.
depends_of() {
  mkdir -p "$work/shlibs/debian"
  printf 'Source: lantern\n\nPackage: lantern\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
  (cd "$work/shlibs" && dpkg-shlibdeps --warnings=0 -O "$@" 2> >(grep -v 'should already be installed' >&2)) |
    sed -n 's/^shlibs:Depends=//p'
}

stage lantern reader
install -m 0755 "$build_dir/stripped/lantern" "$work/lantern/usr/bin/lantern"
mkdir -p "$work/lantern/usr/share/lintian/overrides"
cat >"$work/lantern/usr/share/lintian/overrides/lantern" <<'OVERRIDES'
# LANTERN3.DAT is the issue's article archive as the magazine made it: a
# self-extracting archive, a program with the texts behind it, which the
# reader copies and runs to extract a text. It is the issue's data, kept with
# the other two data files where the reader looks for the issue.
lantern: arch-dependent-file-in-usr-share [usr/share/lantern/LANTERN3.DAT]
# The archive's own extractor carries the inflate code it needs.
lantern: embedded-library zlib [usr/share/lantern/LANTERN3.DAT]
OVERRIDES
gzip -9n "$work/lantern/usr/share/man/man1/lantern.1"
control lantern "$(depends_of "$work/lantern/usr/bin/lantern")" \
  "reader of issue #3 of the Lantern text-mode magazine" \
  "Lantern was an electronic magazine of the ANSI art scene, read on a PC in" \
  "80x25 colour text. This is its reader with the issue: palette fades, a main" \
  "menu, a list of fifteen articles, a reader, help pages and a member list," \
  "in a terminal. lantern-window shows it in a window as a VGA monitor did."

stage lantern-window window
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  "$work/lantern-window/usr/lib/lantern/lantern-window.so"
chmod 0644 "$work/lantern-window/usr/lib/lantern/lantern-window.so"
control lantern-window "lantern (= $version), $(depends_of "$work/lantern-window/usr/lib/lantern/lantern-window.so")" \
  "reader of the Lantern text-mode magazine in a window" \
  "Shows issue #3 of the Lantern magazine in a window of its own as a VGA" \
  "monitor did: the 720x400 picture in the 9-dot VGA font, scaled by whole" \
  "numbers, full screen on Alt+Enter. Started from the desktop, or with" \
  "lantern --window."

for package in lantern lantern-window; do
  dpkg-deb --root-owner-group -Zxz --build "$work/$package" "$out/${package}_${version}_amd64.deb" >/dev/null
  say "made ${package}_${version}_amd64.deb"
done
say "in $out"
