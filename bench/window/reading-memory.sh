#!/usr/bin/env bash
# The peak memory (VmHWM, the resident set's high-water mark) of the reader as
# built through one whole reading: title, main menu, articles list, the first
# article with a page down, back to the menu. Once in the terminal (a pty made
# by script(1), 80x25), once in a window on a virtual X server with each of
# SDL's renderers. Keys come with pauses long enough for every fade; the
# figure is read back in the menu, before q ends the run.
# Usage: bench/window/reading-memory.sh [BUILD_DIR]   (needs xvfb, xdotool)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for name in lantern lantern-window.so LANTERN3.DAT ZEPHYRUS.006 ZEPHYRUS.007; do cp "$build/issue/$name" "$work/"; done

peak() { awk '/^VmHWM/ { print $2 " kB" }' "/proc/$1/status"; }

# The terminal: keys written into the pty through a pipe.
mkfifo "$work/keys"
(cd "$work" && TERM=xterm-256color exec script -qfec "stty cols 80 rows 25; exec ./lantern" /dev/null \
  <"$work/keys" >/dev/null) &
exec 4>"$work/keys"
sleep 1
reader=$(pgrep -P $! -x lantern)
send() { printf "$1" >&4; sleep "$2"; }
sleep 3
send '\r' 3; send 'a' 3; send '\r' 3; send '\033[6~' 1; send '\033' 3; send '\033' 3
echo "terminal:            $(peak "$reader")"
send 'q' 3
exec 4>&-
wait

# The window, on a display of its own.
exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
read -r -u 5 number
export DISPLAY=:$number
# The reader's own choice with no variables set (on a machine without a
# graphics card, SDL's software renderer), then OpenGL named (here Mesa's
# llvmpipe), then the software renderer named, on a plain X image (without
# SDL_FRAMEBUFFER_ACCELERATION=0 SDL would put even that on OpenGL).
for renderer in default opengl software; do
  settings=(SDL_RENDER_DRIVER=$renderer SDL_FRAMEBUFFER_ACCELERATION=0)
  [[ $renderer == default ]] && settings=()
  (cd "$work" && exec env -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION "${settings[@]}" ./lantern --window \
     </dev/null) &
  reader=$!
  id=$(xdotool search --sync --name '^Lantern' | head -1)
  key() { xdotool windowfocus --sync "$id" key "$1"; sleep "$2"; }
  sleep 3
  key Return 3; key a 3; key Return 3; key Next 1; key Escape 3; key Escape 3
  printf 'window, %-10s %s\n' "$renderer:" "$(peak "$reader")"
  key q 3; key space 1
  wait "$reader"
done
