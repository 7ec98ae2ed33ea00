#!/bin/sh
# Times pixprint and its peers as whole processes, side by side with hyperfine: their start-up
# (--version, which netpbm's programs take too) and their work on the same 800 x 240 test picture as PBM (netpbm's pbmtoln03 and pbmtoepson)
# and as PNG (libsixel's img2sixel, ImageMagick's convert). It runs ROUNDS rounds and prints, in
# Markdown, the median time of each command and of each ratio with the lowest and highest round's,
# and the machine with its load before and after. Every published timing figure comes from here.
# Installs the peers with apt-get when they are missing; builds pixprint in Release into
# build-release/ unless -p names a pixprint (such as the installed /usr/bin/pixprint).
# Usage: bench/compare-peers.sh [-r ROUNDS] [-p PIXPRINT] [-- hyperfine options...]
set -eu
cd "$(dirname "$0")/.."

rounds=3
pixprint=""
while getopts r:p: option; do
  case $option in
    r) rounds=$OPTARG ;;
    p) pixprint=$(command -v "$OPTARG") ;;
    *) echo "usage: $0 [-r ROUNDS] [-p PIXPRINT] [-- hyperfine options...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
# Hyperfine options given replace these.
[ $# -gt 0 ] || set -- --warmup 20 --min-runs 200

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

if [ -z "$pixprint" ]; then
  scripts/setup-debian
  [ -f build-release/CMakeCache.txt ] ||
    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-release --target pixprint -j4 >/dev/null
  pixprint=$PWD/build-release/pixprint
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make-test-picture.py 800 240 "$work/picture.png" "$work/picture.pbm"
cd "$work"

load_before=$(uptime)
# ImageMagick's own convert, not another program of that name earlier on the PATH.
convert=/usr/bin/convert
round=1
while [ "$round" -le "$rounds" ]; do
  hyperfine -N --style none "$@" --export-json "round-$round.json" \
    -n "pixprint --version" "$pixprint --version" \
    -n "pbmtoln03 --version" "pbmtoln03 --version" \
    -n "pixprint picture.pbm" "$pixprint picture.pbm" \
    -n "pbmtoln03 picture.pbm" "pbmtoln03 picture.pbm" \
    -n "pixprint -p epson picture.pbm" "$pixprint -p epson picture.pbm" \
    -n "pbmtoepson picture.pbm" "pbmtoepson picture.pbm" \
    -n "pixprint picture.png" "$pixprint picture.png" \
    -n "img2sixel picture.png" "img2sixel picture.png" \
    -n "convert picture.png sixel:-" "$convert picture.png sixel:-" \
    >/dev/null 2>"hyperfine.log" || { cat hyperfine.log >&2; exit 1; }
  round=$((round + 1))
done
load_after=$(uptime)

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) x $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)," \
  "$(uname -sr)"
echo
echo "Load before: $(echo "$load_before" | sed 's/.*load average/load average/'), after:" \
  "$(echo "$load_after" | sed 's/.*load average: //') ($(nproc) processors)"
echo
echo "pixprint: $pixprint, linked to $(ldd "$pixprint" 2>/dev/null | awk '/=>/ {print $1}' |
  grep -E 'libpng|libjpeg|libgif|libstdc' | tr '\n' ' ' | sed 's/ $//')"
echo
echo "$rounds rounds of hyperfine -N $*"
echo
python3 - round-*.json <<'EOF'
"""Medians of the rounds: each command's time, and pixprint's time over each peer's."""
import json
import statistics
import sys

rounds = []
for path in sys.argv[1:]:
    with open(path) as f:
        rounds.append({r["command"]: r for r in json.load(f)["results"]})


def spread(values, scale, digits):
    """The median of the values, and the lowest and highest, as text."""
    values = [v * scale for v in values]
    return (f"{statistics.median(values):.{digits}f}",
            f"{min(values):.{digits}f} to {max(values):.{digits}f}")


print("| Command | Median time (ms) | Rounds' medians (ms) | Runs |")
print("|---|---|---|---|")
for name in rounds[0]:
    median, low_high = spread([r[name]["median"] for r in rounds], 1000, 2)
    runs = sum(len(r[name]["times"]) for r in rounds)
    print(f"| `{name}` | {median} | {low_high} | {runs} |")
print()
pairs = [("pixprint --version", "pbmtoln03 --version"),
         ("pixprint picture.pbm", "pbmtoln03 picture.pbm"),
         ("pixprint -p epson picture.pbm", "pbmtoepson picture.pbm"),
         ("pixprint picture.png", "img2sixel picture.png"),
         ("pixprint picture.png", "convert picture.png sixel:-")]
print("| pixprint's time over its peer's | Median ratio | Rounds' ratios |")
print("|---|---|---|")
for ours, peer in pairs:
    median, low_high = spread([r[ours]["median"] / r[peer]["median"] for r in rounds], 1, 2)
    print(f"| `{ours}` / `{peer}` | {median} | {low_high} |")
EOF
