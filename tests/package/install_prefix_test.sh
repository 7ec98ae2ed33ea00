#!/bin/sh
# An install under a prefix other than /usr writes only inside it, the CUPS filters in
# lib/cups/filter there; a staged install under /usr puts them in CUPS's own program directory.
# Usage: install_prefix_test.sh BUILD_DIRECTORY
set -eu
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/install-prefix.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
# Every file the install names, as "-- Installing: PATH" or "-- Up-to-date: PATH".
cmake --install "$build" --prefix "$work/prefix" >"$work/log"
sed -n 's/^-- [A-Za-z-]*: //p' "$work/log" >"$work/paths"
[ -s "$work/paths" ] || { echo "the install named no files"; cat "$work/log"; exit 1; }
while read -r path; do
  case $path in
    "$work/prefix"/*) ;;
    *) echo "installed outside the prefix: $path"; status=1 ;;
  esac
done <"$work/paths"
for filter in imagetopixprint rastertopixprint; do
  if [ -e "$build/$filter" ] && [ ! -x "$work/prefix/lib/cups/filter/$filter" ]; then
    echo "no $filter in lib/cups/filter under the prefix"
    status=1
  fi
done
serverbin=$(cups-config --serverbin 2>/dev/null || echo /usr/lib/cups)
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/log"
for filter in imagetopixprint rastertopixprint; do
  if [ -e "$build/$filter" ] && [ ! -x "$work/stage$serverbin/filter/$filter" ]; then
    echo "no $filter in $serverbin/filter of the staged /usr"
    status=1
  fi
done
exit $status
