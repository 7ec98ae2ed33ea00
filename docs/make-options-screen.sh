#!/bin/sh
# Takes docs/options-screen.png: the options screen as xterm shows it, under a virtual X server.
# Needs the Debian packages xvfb, xterm, x11-apps (xwd) and netpbm. Usage: make-options-screen.sh
# [program], the program defaulting to build/pixspool.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
program="$(cd "$(dirname "${1:-$top/build/pixspool}")" && pwd)/$(basename "${1:-$top/build/pixspool}")"
scratch="$(mktemp -d)"
xterm_pid=""
xvfb_pid=""
trap 'kill $xterm_pid $xvfb_pid 2>/dev/null || true; rm -rf "$scratch"' EXIT

display=:$(( $$ % 500 + 100 ))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

cd "$scratch"
DISPLAY=$display PIXSPOOL_PRINTER=/dev/null LANG=C.UTF-8 \
  xterm -T pixspool-shot -geometry 80x24+0+0 -fa '' -fn 9x15 -bg black -fg gray85 -cr gray85 \
  -b 4 -e "$program" &
xterm_pid=$!
sleep 3

DISPLAY=$display xwd -silent -name pixspool-shot | xwdtopnm 2>/dev/null | pnmtopng -compression 9 \
  > "$top/docs/options-screen.png"
echo "Wrote $top/docs/options-screen.png ($(wc -c < "$top/docs/options-screen.png") bytes)."
