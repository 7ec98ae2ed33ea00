#!/bin/sh
# Bytes and time on a 9600-baud serial line (10 bits a byte) of the same text files printed two
# ways on each printer: as text in the printer's own characters (pixprint --text, as
# texttopixprint prints them), and through the document path CUPS takes without it (cups-filters'
# texttopdf, Ghostscript's CUPS raster at the printer's dot grid, rastertopixprint).
#
#   bench/text-vs-document.sh [-b BUILD] [FILE...]
#
# Without files: pixprint's manual page as groff -Tutf8 sets it (bold and underline as
# overstrikes) and the source of the text stream, src/capture/text_stream.cpp. Exits with 1 when
# the text path takes more than a tenth of the document path's bytes.
#
# Needs the build's pixprint, rastertopixprint and PPD files, cups-filters and Ghostscript.
set -eu
cd "$(dirname "$0")/.."
build=build
if [ "${1:-}" = "-b" ]; then build=$2; shift 2; fi
texttopdf=/usr/lib/cups/filter/texttopdf
for tool in "$build/pixprint" "$build/rastertopixprint" "$texttopdf"; do
  [ -x "$tool" ] || { echo "$0: $tool is missing" >&2; exit 1; }
done
command -v gs >/dev/null || { echo "$0: Ghostscript (gs) is missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/text-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then
  groff -Tutf8 -man man/pixprint.1 >"$work/pixprint.1.txt" 2>/dev/null
  set -- "$work/pixprint.1.txt" src/capture/text_stream.cpp
fi

# seconds NANOSECONDS: as seconds with three decimals.
seconds() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }
now() { date +%s%N; }

over_a_tenth=""
printf '| file | printer | path | bytes | at 9600 baud | made in | text / document |\n'
printf '|---|---|---|---:|---:|---:|---:|\n'
for file in "$@"; do
  name=$(basename "$file")
  for printer in la50 la100 epson; do
    case $printer in
      la50) ppd=pixla50.ppd across=144 ;;
      la100) ppd=pixla100.ppd across=180 ;;
      epson) ppd=pixeps9.ppd across=120 ;;
    esac
    start=$(now)
    "$build/pixprint" -p "$printer" --text --paper letter "$file" >"$work/text.stream"
    text_time=$(( $(now) - start ))
    start=$(now)
    PPD="$build/cups/$ppd" "$texttopdf" 1 bench title 1 "PageSize=Letter" "$file" >"$work/doc.pdf" 2>/dev/null
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=cups -dcupsColorSpace=0 -dcupsBitsPerColor=8 \
      -r${across}x72 -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile="$work/doc.ras" "$work/doc.pdf" 2>/dev/null
    PPD="$build/cups/$ppd" "$build/rastertopixprint" 1 bench title 1 "" "$work/doc.ras" \
      >"$work/doc.stream" 2>/dev/null
    doc_time=$(( $(now) - start ))
    text_bytes=$(wc -c <"$work/text.stream")
    doc_bytes=$(wc -c <"$work/doc.stream")
    ratio=$(awk -v t="$text_bytes" -v d="$doc_bytes" 'BEGIN { printf "1/%.1f", d / t }')
    [ $((text_bytes * 10)) -le "$doc_bytes" ] || over_a_tenth="$over_a_tenth $name/$printer"
    printf '| %s | %s | text | %d | %s s | %s s | %s |\n' "$name" "$printer" "$text_bytes" \
      "$(awk -v b="$text_bytes" 'BEGIN { printf "%.1f", b * 10 / 9600 }')" "$(seconds "$text_time")" "$ratio"
    printf '| %s | %s | document | %d | %s s | %s s | |\n' "$name" "$printer" "$doc_bytes" \
      "$(awk -v b="$doc_bytes" 'BEGIN { printf "%.1f", b * 10 / 9600 }')" "$(seconds "$doc_time")"
  done
done
# The text path is to take at most a tenth of the document path's bytes.
if [ -n "$over_a_tenth" ]; then
  echo "more than a tenth of the document path's bytes:$over_a_tenth" >&2
  exit 1
fi
