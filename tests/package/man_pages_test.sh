#!/bin/sh
# The manual pages format under groff's man macros with every warning on and nothing reported.
# Usage: man_pages_test.sh MAN_DIRECTORY
set -eu
pages=$(ls "$1"/*.[1-8])
status=0
for page in $pages; do
  report=$(LC_ALL=C groff -man -ww -z "$page" 2>&1) || { echo "$page: groff failed"; status=1; }
  if [ -n "$report" ]; then
    echo "$page:"
    echo "$report"
    status=1
  fi
  # man's own formatter, at a narrow width, warns about lines it cannot fit.
  report=$(LC_ALL=C MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null) || true
  if [ -n "$report" ]; then
    echo "$page (man -l):"
    echo "$report"
    status=1
  fi
done
[ $status -eq 0 ] && echo "clean:" $pages
exit $status
