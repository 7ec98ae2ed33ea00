#!/bin/sh
# Takes docs/preview-sixel.png and docs/preview-cells.png: the preview of the built-in picture as
# xterm started as a VT340 shows it (Sixel graphics), and as tmux inside xterm shows it (half-block
# cells in 24-bit colour), under a virtual X server. Needs the Debian packages xvfb, xterm,
# x11-apps (xwd), netpbm, xfonts-base and tmux. Usage: make-preview-pictures.sh [program], the
# program defaulting to build/pixspool.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
program="$(cd "$(dirname "${1:-$top/build/pixspool}")" && pwd)/$(basename "${1:-$top/build/pixspool}")"
scratch="$(mktemp -d)"
xterm_pid=""
xvfb_pid=""
socket="pixspool-preview-shot-$$"
trap 'kill $xterm_pid $xvfb_pid 2>/dev/null || true; tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT

display=:$(( $$ % 500 + 100 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
cd "$scratch"

# Runs `xterm [options] -e command...` for the preview of -d6, takes the window after 3 seconds
# into docs/$1.
shot() {
  name=$1
  shift
  DISPLAY=$display xterm -T pixspool-shot -geometry 80x24+0+0 -fa '' -fn -misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1 -bg black \
    -fg gray85 -cr gray85 -b 2 "$@" &
  xterm_pid=$!
  sleep 3
  DISPLAY=$display xwd -silent -name pixspool-shot | xwdtopnm 2>/dev/null |
    pnmtopng -compression 9 > "$top/docs/$name"
  kill $xterm_pid 2>/dev/null || true
  wait $xterm_pid 2>/dev/null || true
  echo "Wrote $top/docs/$name ($(wc -c < "$top/docs/$name") bytes)."
}

run="env LANG=C.UTF-8 PIXSPOOL_PRINTER=/dev/null $program -d6 -g"
shot preview-sixel.png -ti vt340 -e sh -c "$run"
# tmux is told that xterm takes 24-bit colour, and the program that tmux does; no status line,
# so the pane is the whole 80 x 24.
printf 'set -g status off\nset -g default-terminal tmux-256color\nset -as terminal-features ",xterm*:RGB"\n' > tmux.conf
shot preview-cells.png -e tmux -L "$socket" -f "$scratch/tmux.conf" new-session \
  "env COLORTERM=truecolor $run"
