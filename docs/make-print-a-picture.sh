#!/bin/sh
# Makes the pictures of the README's "Print a picture": docs/photo.png, a photo-like test picture
# drawn by bench/make-test-picture.py, and docs/photo-la50.png, what an LA50 prints of it as
# pixprint dithers and fits it, drawn by pixprint --render. Usage: make-print-a-picture.sh
# [pixprint], the program defaulting to build/pixprint. Needs python3.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
pixprint="${1:-$top/build/pixprint}"
python3 "$top/bench/make-test-picture.py" 480 360 "$top/docs/photo.png"
"$pixprint" "$top/docs/photo.png" | "$pixprint" --render -o "$top/docs/photo-la50.png"
echo "Wrote $top/docs/photo.png and $top/docs/photo-la50.png."
