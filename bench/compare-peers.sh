#!/bin/sh
# Times whole processes side by side with hyperfine: pixprint and its peers on the same 800 x 240
# picture (netpbm's pbmtoln03 and pbmtoepson on its PBM; libsixel's img2sixel and ImageMagick's
# convert on its PNG). Installs the peers with apt-get when they are missing, builds pixprint in
# Release into build-release/, and prints the table in Markdown with the date and machine.
# Usage: bench/compare-peers.sh [hyperfine options...]
set -eu
cd "$(dirname "$0")/.."

packages="hyperfine netpbm libsixel-bin imagemagick python3"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 $missing
fi

scripts/setup-debian
[ -f build-release/CMakeCache.txt ] ||
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release --target pixprint -j4 >/dev/null
pixprint=$PWD/build-release/pixprint

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make-test-picture.py 800 240 "$work/picture.png" "$work/picture.pbm"
cd "$work"

# ImageMagick's own convert, not another program of that name earlier on the PATH.
convert=/usr/bin/convert
hyperfine -N --warmup 20 --min-runs 200 "$@" --export-markdown peers.md \
  -n "pixprint picture.pbm" "$pixprint picture.pbm" \
  -n "pbmtoln03 picture.pbm" "pbmtoln03 picture.pbm" \
  -n "pixprint -p epson picture.pbm" "$pixprint -p epson picture.pbm" \
  -n "pbmtoepson picture.pbm" "pbmtoepson picture.pbm" \
  -n "pixprint picture.png" "$pixprint picture.png" \
  -n "img2sixel picture.png" "img2sixel picture.png" \
  -n "convert picture.png sixel:-" "$convert picture.png sixel:-"
echo
echo "$(date -u +%Y-%m-%d), $(nproc) x $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1), $(uname -sr)"
echo
cat peers.md
