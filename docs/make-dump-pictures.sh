#!/bin/sh
# Makes docs/dump-small.png and docs/dump-large.png: the built-in picture's small and large Sixel dumps,
# decoded by libsixel's sixel2png. Usage: make-dump-pictures.sh [program], the program defaulting to
# build/pixspool. Takes about 40 s: the program pauses before every band as it does for a user.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
program="$(cd "$(dirname "${1:-$top/build/pixspool}")" && pwd)/$(basename "${1:-$top/build/pixspool}")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# Standard input that never ends and never gives a key, so that the output is not stopped.
mkfifo keys
exec 3<>keys
"$program" -g -fsmall.six <&3 >screen.txt
"$program" -g -sl -flarge.six <&3 >screen.txt
exec 3>&-

sixel2png -i SMALL.SIX -o "$top/docs/dump-small.png"
sixel2png -i LARGE.SIX -o "$top/docs/dump-large.png"
echo "Wrote $top/docs/dump-small.png and $top/docs/dump-large.png."
