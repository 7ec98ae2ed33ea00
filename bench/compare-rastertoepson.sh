#!/bin/sh
# rastertopixprint against CUPS's own Epson 9-pin driver (rastertoepson, with the PPD that CUPS
# builds from its sample.drv by ppdc), side by side with hyperfine: both run by hand on the same
# ten-page CUPS raster file at 120 x 72 dpi, 1-bit black, as Ghostscript's cups device writes it
# for that PPD. Usage: bench/compare-rastertoepson.sh [BUILD_DIRECTORY]   (default: build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
filter="$build/rastertopixprint"
ppd="$build/cups/pixeps9.ppd"
peer=/usr/lib/cups/filter/rastertoepson
drv=/usr/share/cups/drv/sample.drv
for tool in gs ppdc hyperfine; do
  command -v $tool >/dev/null || { echo "$0: $tool is missing (scripts/setup-debian --test)" >&2; exit 1; }
done
for file in "$filter" "$ppd" "$peer" "$drv"; do
  [ -e "$file" ] || { echo "$0: $file is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CUPS's Epson 9-pin PPD, as ppdc builds it from the sample driver file.
ppdc -d "$work" "$drv" >/dev/null
# Ten Letter pages of a document: a heading, 50 lines of text and a grey box on each.
{
  echo "%!PS"
  echo "<< /PageSize [612 792] >> setpagedevice"
  page=1
  while [ $page -le 10 ]; do
    echo "/Helvetica-Bold findfont 20 scalefont setfont 72 720 moveto (Page $page of a ten-page document) show"
    echo "/Times-Roman findfont 10 scalefont setfont"
    echo "0 1 49 { /i exch def 72 700 i 12 mul sub moveto (Line of ordinary text, the kind a report has, set in ten-point type on the page.) show } for"
    echo "0.6 setgray 400 80 120 60 rectfill 0 setgray showpage"
    page=$((page + 1))
  done
} >"$work/document.ps"
# The raster for the Epson PPD's 120x72dpi: 1-bit K, eight rows to a pass.
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=cups -r120x72 -dcupsColorSpace=3 -dcupsBitsPerColor=1 \
   -dcupsRowCount=8 -dcupsRowFeed=0 -dcupsRowStep=0 -sOutputFile="$work/document.ras" "$work/document.ps"

PPD="$ppd" "$filter" 1 user title 1 "" "$work/document.ras" >"$work/pixspool.out" 2>/dev/null
PPD="$work/epson9.ppd" "$peer" 1 user title 1 "" "$work/document.ras" >"$work/peer.out" 2>/dev/null
echo "rastertopixprint: $(wc -c <"$work/pixspool.out") bytes; rastertoepson: $(wc -c <"$work/peer.out") bytes"

hyperfine -N --warmup 3 --min-runs 30 \
  -n rastertopixprint "env PPD=$ppd $filter 1 user title 1 '' $work/document.ras" \
  -n rastertoepson "env PPD=$work/epson9.ppd $peer 1 user title 1 '' $work/document.ras"
