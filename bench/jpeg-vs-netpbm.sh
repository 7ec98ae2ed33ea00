#!/bin/sh
# Times pixprint printing a 4000 x 3000 JPEG photograph, whole process, against netpbm's pipeline
# to the same size (djpeg | pamscale | pamditherbw | pamtopnm | pbmtoln03), side by side with
# hyperfine: the small LA50 dump (the picture fitted to 640 x 240 dots) and -s page on Letter (1152 x
# 432 dots). Prints, in Markdown, each command's median time and pixprint's time over the
# pipeline's, with the machine and its load.
# Builds pixprint in Release into build-release/ unless -p names a pixprint.
# Usage: bench/jpeg-vs-netpbm.sh [-p PIXPRINT] [-- hyperfine options...]
set -eu
cd "$(dirname "$0")/.."

pixprint=""
while getopts p: option; do
  case $option in
    p) pixprint=$(command -v "$OPTARG") ;;
    *) echo "usage: $0 [-p PIXPRINT] [-- hyperfine options...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- --warmup 3 --min-runs 20

packages="hyperfine netpbm libjpeg-turbo-progs python3"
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

if [ -z "$pixprint" ]; then
  scripts/setup-debian
  [ -f build-release/CMakeCache.txt ] ||
    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-release --target pixprint -j4 >/dev/null
  pixprint=$PWD/build-release/pixprint
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make-test-picture.py 4000 3000 "$work/photo.png"
cd "$work"
pngtopnm photo.png | cjpeg -quality 90 >photo.jpg

# The sizes pixprint fits the photo to: 640 x 240 of the small LA50 dump's 800 x 240 (2:1 dots), and
# 1152 x 432 at the LA50's 144 x 72 dots an inch across Letter's 8 printable inches.
pipeline() { echo "djpeg photo.jpg | pamscale -xsize $1 -ysize $2 | pamditherbw | pamtopnm | pbmtoln03"; }
load_before=$(uptime)
hyperfine --style none "$@" --export-json times.json \
  -n "pixprint photo.jpg" "$pixprint photo.jpg" \
  -n "netpbm 640 x 240" "$(pipeline 640 240)" \
  -n "pixprint -s page --paper=letter photo.jpg" "$pixprint -s page --paper=letter photo.jpg" \
  -n "netpbm 1152 x 432" "$(pipeline 1152 432)" \
  >/dev/null 2>hyperfine.log || { cat hyperfine.log >&2; exit 1; }
load_after=$(uptime)

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) x $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)," \
  "$(uname -sr)"
echo
echo "Load before: $(echo "$load_before" | sed 's/.*load average/load average/'), after:" \
  "$(echo "$load_after" | sed 's/.*load average: //')"
echo
echo "photo.jpg: 4000 x 3000, $(wc -c <photo.jpg) bytes; hyperfine $*"
echo
python3 - times.json <<'PY'
"""Each command's median, and pixprint's over the pipeline's to the same size."""
import json
import sys

with open(sys.argv[1]) as f:
    results = {r["command"]: r for r in json.load(f)["results"]}
print("| Command | Median time (ms) | Runs |")
print("|---|---|---|")
for name, r in results.items():
    print(f"| `{name}` | {r['median'] * 1000:.1f} | {len(r['times'])} |")
print()
print("| pixprint's time over the pipeline's | Ratio |")
print("|---|---|")
for ours, peer in [("pixprint photo.jpg", "netpbm 640 x 240"),
                   ("pixprint -s page --paper=letter photo.jpg", "netpbm 1152 x 432")]:
    print(f"| `{ours}` / {peer} | {results[ours]['median'] / results[peer]['median']:.3f} |")
PY
