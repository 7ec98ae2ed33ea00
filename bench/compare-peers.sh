#!/bin/sh
# Times pixprint and its peers as whole processes, side by side with hyperfine: their start-up
# (--version, which netpbm's programs take too) and their work on the same 800 x 240 test picture as PBM (netpbm's pbmtoln03 and pbmtoepson)
# and as PNG (libsixel's img2sixel, ImageMagick's convert); and a 4000 x 3000 JPEG photo, printed small
# and as a Letter page on the LA50, against djpeg | pamscale | pamditherbw | pamtopnm | pbmtoln03 to the same
# dots (through a shell, both); rastertopixprint against CUPS's own rastertoepson, by hand on the
# same ten-page CUPS raster at 120 x 72 dpi, 1-bit as rastertoepson's PPD has it made and 8-bit grey as
# pixspool's PPDs have it made; and a 4-page text PDF (made with groff from a licence text) through
# the whole document chain (pdftopdf | gstoraster | rastertopixprint) against Ghostscript's own la50
# and epson devices, with the bytes a page of each printer's stream. It runs ROUNDS rounds and prints, in
# Markdown, the median time of each command and of each ratio with the lowest and highest round's,
# and the machine with its load before and after. Every published timing figure comes from here.
# Installs the peers with apt-get when they are missing; builds pixprint in Release into
# build-release/ unless -p names a pixprint (such as the installed /usr/bin/pixprint, whose
# package's filter and PPD files are then timed too).
# Usage: bench/compare-peers.sh [-r ROUNDS] [-p PIXPRINT] [-- hyperfine options...]
set -eu
cd "$(dirname "$0")/.."
top=$PWD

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

packages="hyperfine netpbm libsixel-bin imagemagick libjpeg-turbo-progs python3"
packages="$packages cups cups-filters cups-ppdc ghostscript groff-base"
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
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-release --target pixprint rastertopixprint -j4 >/dev/null
  pixprint=$PWD/build-release/pixprint
  rastertopixprint=$PWD/build-release/rastertopixprint
  ppd_dir=$PWD/build-release/cups
else
  rastertopixprint=/usr/lib/cups/filter/rastertopixprint
  ppd_dir=/usr/share/ppd/pixspool
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/make-test-picture.py 800 240 "$work/picture.png" "$work/picture.pbm"
# An 800 x 240 palette PNG of four greys, which auto prints as none does, its indexes kept.
python3 - "$work/four.png" <<'EOF'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes((x // 37 + y // 23 + x * y // 997) % 4 for x in range(800)) for y in range(240))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 800, 240, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", bytes([255] * 3 + [170] * 3 + [85] * 3 + [0] * 3))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
EOF
python3 bench/make-test-picture.py 4000 3000 "$work/photo.png"
pngtopnm "$work/photo.png" | cjpeg -quality 90 >"$work/photo.jpg"
# Ten Letter pages of lines, a frame, a grey disc and text, rasterised by CUPS's own filter for
# CUPS's Epson 9-pin driver (made from its sample.drv), 1-bit at 120 x 72 dpi.
ppdc -d "$work" /usr/share/cups/drv/sample.drv 2>/dev/null
cat >"$work/ten.ps" <<'EOF'
%!PS
/Helvetica findfont 36 scalefont setfont
1 1 10 { /page exch def
  72 72 moveto 540 72 lineto 540 720 lineto 72 720 lineto closepath 4 setlinewidth stroke
  100 600 moveto (Page ) show page 3 string cvs show
  0 1 9 { 40 mul 100 add 150 moveto 0 400 rlineto 2 setlinewidth stroke } for
  306 396 120 0 360 arc 0.5 setgray fill 0 setgray
  showpage } for
EOF
PPD="$work/epson9.ppd" /usr/lib/cups/filter/gstoraster 1 bench ten 1 Resolution=120x72dpi "$work/ten.ps" \
  >"$work/ten.ras" 2>"$work/gstoraster.log" || { cat "$work/gstoraster.log" >&2; exit 1; }
# The same pages as a queue with pixspool's Epson PPD rasterises them: 8-bit grey at 120 x 72 dpi.
PPD="$ppd_dir/pixeps9.ppd" /usr/lib/cups/filter/gstoraster 1 bench ten 1 '' "$work/ten.ps" \
  >"$work/ten8.ras" 2>"$work/gstoraster.log" || { cat "$work/gstoraster.log" >&2; exit 1; }
# A text document of four Letter pages: 14.8 KB of the GPL's text set in 11-point Times.
{ printf '.pl 11i\n.ll 6.5i\n.po 1i\n.ps 11\n.vs 13\n'
  head -c 14800 /usr/share/common-licenses/GPL-3 | sed 's/^[.'"'"']/\\\&&/'; } >"$work/document.tr"
groff -Tps -P-pletter "$work/document.tr" >"$work/document.ps"
ps2pdf -sPAPERSIZE=letter "$work/document.ps" "$work/document.pdf"
cd "$work"

# The document chain a CUPS queue on the PPD runs, and Ghostscript's own driver for the printer.
chain() {
  echo "export PPD=$ppd_dir/$1.ppd; /usr/lib/cups/filter/pdftopdf 1 bench doc 1 '' document.pdf 2>/dev/null |" \
    "/usr/lib/cups/filter/gstoraster 1 bench doc 1 '' 2>/dev/null | $rastertopixprint 1 bench doc 1 '' 2>/dev/null"
}
gs_device() {
  device=$1
  shift
  echo "gs -q -dSAFER -dNOPAUSE -dBATCH -sPAPERSIZE=letter -sDEVICE=$device $* -sOutputFile=- document.pdf"
}
for printer in pixla50 pixla100 pixeps9; do sh -c "$(chain $printer)" >"$printer.out"; done
# Ghostscript has no Sixel device at the LA100's 180 x 72: la75plus (180 x 180) is the nearest.
for device in la50 la75plus; do sh -c "$(gs_device $device)" >"gs-$device.out"; done
sh -c "$(gs_device epson -r120x72)" >gs-epson.out
pages=$(gs -q -dNODISPLAY -dNOSAFER -c "(document.pdf) (r) file runpdfbegin pdfpagecount = quit")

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
    -n "pixprint four.png" "$pixprint four.png" \
    -n "pixprint -d none four.png" "$pixprint -d none four.png" \
    -n "img2sixel four.png" "img2sixel four.png" \
    >/dev/null 2>"hyperfine.log" || { cat hyperfine.log >&2; exit 1; }
  # The photo's 4:3 at the LA50's dots (1/144 in across, 1/72 in down): 640 x 240 in the small
  # layout, 1152 x 432 on a Letter page's printable area.
  hyperfine --warmup 3 --min-runs 20 --style none --export-json "photo-$round.json" \
    -n "pixprint photo.jpg" "$pixprint photo.jpg >/dev/null" \
    -n "djpeg | pamscale | pamditherbw | pamtopnm | pbmtoln03 (640 x 240)" \
    "djpeg photo.jpg | pamscale -width 640 -height 240 | pamditherbw | pamtopnm | pbmtoln03 >/dev/null" \
    -n "pixprint -s page --paper=letter photo.jpg" "$pixprint -s page --paper=letter photo.jpg >/dev/null" \
    -n "djpeg | pamscale | pamditherbw | pamtopnm | pbmtoln03 (1152 x 432)" \
    "djpeg photo.jpg | pamscale -width 1152 -height 432 | pamditherbw | pamtopnm | pbmtoln03 >/dev/null" \
    -n "djpeg -grayscale -scale 1/2 photo.jpg" "djpeg -grayscale -scale 1/2 photo.jpg >/dev/null" \
    >/dev/null 2>"hyperfine.log" || { cat hyperfine.log >&2; exit 1; }
  hyperfine --warmup 5 --min-runs 100 --style none --export-json "raster-$round.json" \
    -n "rastertopixprint ten.ras" \
    "PPD=$ppd_dir/pixeps9.ppd $rastertopixprint 1 bench ten 1 '' ten.ras >/dev/null 2>&1" \
    -n "rastertopixprint ten8.ras" \
    "PPD=$ppd_dir/pixeps9.ppd $rastertopixprint 1 bench ten 1 '' ten8.ras >/dev/null 2>&1" \
    -n "rastertoepson ten.ras" \
    "PPD=epson9.ppd /usr/lib/cups/filter/rastertoepson 1 bench ten 1 '' ten.ras >/dev/null 2>&1" \
    >/dev/null 2>"hyperfine.log" || { cat hyperfine.log >&2; exit 1; }
  hyperfine --warmup 3 --min-runs 20 --style none --export-json "chain-$round.json" \
    -n "chain la50" "$(chain pixla50) >/dev/null" \
    -n "gs la50" "$(gs_device la50) >/dev/null" \
    -n "chain epson" "$(chain pixeps9) >/dev/null" \
    -n "gs epson" "$(gs_device epson -r120x72) >/dev/null" \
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
echo "pixprint: ${pixprint#"$top/"}, linked to $(ldd "$pixprint" 2>/dev/null | awk '/=>/ {print $1}' |
  grep -E 'libpng|libjpeg|libgif|libstdc' | tr '\n' ' ' | sed 's/ $//')"
echo
echo "$rounds rounds of hyperfine -N $* (through a shell: the photo with --warmup 3 --min-runs 20," \
  "the filters with --warmup 5 --min-runs 100)"
echo
python3 - round-*.json photo-*.json raster-*.json chain-*.json <<'EOF'
"""Medians of the rounds: each command's time, and pixprint's time over each peer's."""
import json
import statistics
import sys

rounds = {}
for path in sys.argv[1:]:
    with open(path) as f:
        results = {r["command"]: r for r in json.load(f)["results"]}
    rounds.setdefault(path.split("-")[0], []).append(results)


def cell(name):
    """A command as a Markdown table cell: its pipes escaped."""
    return "`" + name.replace("|", "\\|") + "`"


def spread(values, scale, digits):
    """The median of the values, and the lowest and highest, as text."""
    values = [v * scale for v in values]
    return (f"{statistics.median(values):.{digits}f}",
            f"{min(values):.{digits}f} to {max(values):.{digits}f}")


print("| Command | Median time (ms) | Rounds' medians (ms) | Runs |")
print("|---|---|---|---|")
for group in rounds.values():
    for name in group[0]:
        median, low_high = spread([r[name]["median"] for r in group], 1000, 2)
        runs = sum(len(r[name]["times"]) for r in group)
        print(f"| {cell(name)} | {median} | {low_high} | {runs} |")
print()
pairs = [("pixprint --version", "pbmtoln03 --version"),
         ("pixprint picture.pbm", "pbmtoln03 picture.pbm"),
         ("pixprint -p epson picture.pbm", "pbmtoepson picture.pbm"),
         ("pixprint picture.png", "img2sixel picture.png"),
         ("pixprint picture.png", "convert picture.png sixel:-"),
         ("pixprint four.png", "pixprint -d none four.png"),
         ("pixprint four.png", "img2sixel four.png"),
         ("pixprint -s page --paper=letter photo.jpg", "djpeg -grayscale -scale 1/2 photo.jpg"),
         ("pixprint photo.jpg", "djpeg | pamscale | pamditherbw | pamtopnm | pbmtoln03 (640 x 240)"),
         ("pixprint -s page --paper=letter photo.jpg",
          "djpeg | pamscale | pamditherbw | pamtopnm | pbmtoln03 (1152 x 432)"),
         ("rastertopixprint ten.ras", "rastertoepson ten.ras"),
         ("rastertopixprint ten8.ras", "rastertoepson ten.ras"),
         ("chain la50", "gs la50"),
         ("chain epson", "gs epson")]
print("| Time over the peer's | Median ratio | Rounds' ratios |")
print("|---|---|---|")
for ours, peer in pairs:
    group = next(g for g in rounds.values() if ours in g[0])
    median, low_high = spread([r[ours]["median"] / r[peer]["median"] for r in group], 1, 2)
    print(f"| {cell(ours)} / {cell(peer)} | {median} | {low_high} |")
EOF
echo
echo "The $pages-page document's streams, in bytes a page, against Ghostscript's devices on the same PDF:"
echo
echo "| Printer | pixspool (bytes a page) | Ghostscript's device | Its bytes a page | Ratio |"
echo "|---|---|---|---|---|"
row() {
  ours=$(($(stat -c %s "$1.out") / pages))
  theirs=$(($(stat -c %s "gs-$3.out") / pages))
  echo "| $2 | $ours | \`$4\` | $theirs | $(python3 -c "print(f'{$ours / $theirs:.2f}')") |"
}
row pixla50 LA50 la50 "-sDEVICE=la50"
row pixla100 LA100 la75plus "-sDEVICE=la75plus (180 x 180)"
row pixeps9 Epson epson "-sDEVICE=epson -r120x72"
