#!/bin/sh
# The Debian packages: dpkg-buildpackage builds them from a copy of the tree, lintian finds nothing to
# warn about, dpkg installs them into this machine, the installed programs and manual pages are used,
# dpkg removes them, and every file and directory they brought is gone again.
# Usage: deb_package_test.sh SOURCE_DIRECTORY. Needs root or password-less sudo (exit 77 skips).
set -eu
source_dir=$(cd "$1" && pwd)

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif sudo -n true 2>/dev/null; then
  sudo="sudo -n"
else
  echo "SKIPPED: installing a package needs root or password-less sudo" >&2
  exit 77
fi
for tool in dpkg-buildpackage dh lintian dpkg dpkg-deb man flock; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup-debian --test" >&2; exit 1; }
done
# The installed programs and pages are the ones checked, whatever else /usr/local holds.
PATH=/usr/sbin:/usr/bin:/sbin:/bin
unset MANPATH
export PATH

scratch=$(mktemp -d)
installed=""
cleanup() {
  [ -z "$installed" ] || $sudo dpkg -r $installed >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
# dpkg with the log in $scratch/dpkg.log; while another package tool holds dpkg's lock, it waits
# for it (at most about two minutes) rather than fail.
run_dpkg() {
  tries=0
  while ! $sudo dpkg "$@" >"$scratch/dpkg.log" 2>&1; do
    grep -q "lock" "$scratch/dpkg.log" && [ $tries -lt 120 ] || { cat "$scratch/dpkg.log" >&2; return 1; }
    tries=$((tries + 1))
    sleep 1
  done
}

# The build, as a packager runs it, in a copy of the tree: the files git knows (and new ones it does
# not ignore), or without git everything but build trees; nothing is written into the source.
mkdir "$scratch/pixspool"
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files --cached --others --exclude-standard -z |
     xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\n" "$f"; done' sh |
     tar --no-recursion -cf - -T -) | tar -C "$scratch/pixspool" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$scratch/pixspool" -xf -
fi
# The test runs alone (RUN_SERIAL), so the build may take every processor.
jobs=$(nproc)
(cd "$scratch/pixspool" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) \
  >"$scratch/build.log" 2>&1 || { tail -40 "$scratch/build.log" >&2; fail "dpkg-buildpackage -b -us -uc"; }
changes=$(ls "$scratch"/pixspool_*.changes)
packages=$(sed -n 's/^Binary: //p' "$changes" | tr ' ' '\n' | grep -v -- '-dbgsym$')
echo "built:" $packages

# lintian, pedantic: no error and no warning; what it still says is shown.
lintian --pedantic --info --display-experimental --fail-on error,warning "$changes" \
  >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log" >&2; fail "lintian"; }
grep -v "running with root privileges" "$scratch/lintian.log" || true
echo "lintian: $(grep -c '^[IPX]: ' "$scratch/lintian.log" || true) tags below warning"

# What each package holds, and what its dependencies are worked out from.
deb() { ls "$scratch/$1"_*.deb; }
for package in $packages; do
  dpkg-deb -c "$(deb "$package")" | awk '{print $6}' | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^$'
done | sort -u >"$scratch/contents"
while read -r package path; do
  dpkg-deb -c "$(deb "$package")" | awk '{print $6}' | grep -qx ".$path" || fail "$package lacks $path"
done <<'EOF'
pixspool /usr/bin/pixspool
pixspool /usr/bin/pixprint
pixspool /usr/share/man/man1/pixspool.1.gz
pixspool /usr/share/man/man1/pixprint.1.gz
pixspool /usr/share/doc/pixspool/copyright
pixspool /usr/share/doc/pixspool/docs/dump-small.png
printer-driver-pixspool /usr/lib/cups/filter/imagetopixprint
printer-driver-pixspool /usr/lib/cups/filter/rastertopixprint
printer-driver-pixspool /usr/lib/cups/filter/texttopixprint
printer-driver-pixspool /usr/share/ppd/pixspool/pixla50.ppd
printer-driver-pixspool /usr/share/ppd/pixspool/pixla100.ppd
printer-driver-pixspool /usr/share/ppd/pixspool/pixeps9.ppd
printer-driver-pixspool /usr/share/doc/printer-driver-pixspool/copyright
pixspool-printer-app /usr/bin/pixspool-printer-app
pixspool-printer-app /usr/share/man/man1/pixspool-printer-app.1.gz
pixspool-printer-app /usr/lib/systemd/system/pixspool-printer-app.service
pixspool-printer-app /usr/share/doc/pixspool-printer-app/copyright
EOF
while read -r package libraries; do
  depends=$(dpkg-deb -f "$(deb "$package")" Depends)
  echo "$package Depends: $depends"
  for library in $libraries; do
    echo "$depends" | grep -q "$library" || fail "$package: Depends lacks $library"
  done
done <<'EOF'
pixspool libc6 libpng16-16 libjpeg62-turbo libgif7 libstdc++6
printer-driver-pixspool libc6 libpng16-16 libjpeg62-turbo libgif7 libstdc++6 libcups2
pixspool-printer-app libc6 libpappl1 libstdc++6
EOF

# From here on, one checkout at a time installs and removes the packages on this machine. Which of
# their paths the machine has before the install:
exec 9>/tmp/pixspool-deb-package-test.lock
flock 9
for package in $packages; do
  if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qv '^not-installed$'; then
    echo "SKIPPED: $package is already installed here; this test leaves it alone" >&2
    exit 77
  fi
done
while read -r path; do
  [ ! -e "$path" ] || echo "$path"
done <"$scratch/contents" >"$scratch/before"
while read -r path; do
  [ -d "$path" ] || fail "$path is on this machine before the install"
done <"$scratch/before"

# Minimal images tell dpkg to leave out manual pages and documents; these packages' are installed
# all the same, since they are what is checked.
installed=$packages  # from here on, the packages are removed at every end
# shellcheck disable=SC2046
run_dpkg --path-include='/usr/share/man/man1/pix*' --path-include='/usr/share/doc/pixspool/*' \
  --path-include='/usr/share/doc/printer-driver-pixspool/*' \
  --path-include='/usr/share/doc/pixspool-printer-app/*' \
  -i $(for package in $packages; do deb "$package"; done) || fail "dpkg -i"

# The installed files themselves, not the build's; linked to the system's libraries.
for program in /usr/bin/pixspool /usr/bin/pixprint /usr/lib/cups/filter/imagetopixprint \
               /usr/lib/cups/filter/rastertopixprint; do
  readelf -d "$program" | grep -q 'NEEDED.*libpng16\.so' || fail "$program is not linked to libpng16.so"
done
readelf -d /usr/bin/pixspool-printer-app | grep -q 'NEEDED.*libpappl\.so' ||
  fail "/usr/bin/pixspool-printer-app is not linked to libpappl.so"
help=$(/usr/bin/pixspool -h) || fail "/usr/bin/pixspool -h ended with status $?"
echo "$help" | grep -q "PIXSPOOL for Linux, version 1.0" || fail "/usr/bin/pixspool -h: $help"
version=$(/usr/bin/pixprint --version) || fail "/usr/bin/pixprint --version ended with status $?"
[ "$version" = "pixprint 1.0" ] || fail "/usr/bin/pixprint --version: $version"
# A one-dot picture becomes a Sixel stream (ESC P ... ESC \), from pixprint and from the filter
# under the LA50's PPD, as CUPS runs it.
printf 'P1\n1 1\n1\n' >"$scratch/dot.pbm"
is_sixel() { [ "$(head -c 2 "$1" | od -An -c | tr -d ' ')" = '033P' ]; }
/usr/bin/pixprint "$scratch/dot.pbm" >"$scratch/dot.six" || fail "/usr/bin/pixprint on a PBM"
is_sixel "$scratch/dot.six" || fail "/usr/bin/pixprint wrote no Sixel stream"
PPD=/usr/share/ppd/pixspool/pixla50.ppd /usr/lib/cups/filter/imagetopixprint 1 user title 1 '' \
  "$scratch/dot.pbm" >"$scratch/filter.six" 2>"$scratch/filter.log" ||
  { cat "$scratch/filter.log" >&2; fail "imagetopixprint under pixla50.ppd"; }
cmp -s "$scratch/dot.six" "$scratch/filter.six" || fail "imagetopixprint's stream is not pixprint's"
# The printer application lists its drivers without a server; its system-wide server is installed,
# not enabled.
drivers=$(HOME="$scratch" /usr/bin/pixspool-printer-app drivers) ||
  fail "/usr/bin/pixspool-printer-app drivers ended with status $?"
for driver in la50 la100 epson; do
  echo "$drivers" | grep -q "^$driver " || fail "pixspool-printer-app drivers lacks $driver: $drivers"
done
! ls /etc/systemd/system/*.wants/pixspool-printer-app.service >/dev/null 2>&1 ||
  fail "the package enabled pixspool-printer-app.service"
# Each program's page, found by man where the package put it, and shown.
for program in pixspool pixprint pixspool-printer-app; do
  page=/usr/share/man/man1/$program.1.gz
  man -aw "$program" | grep -qx "$page" || fail "man -w $program does not find $page: $(man -aw "$program")"
  MANWIDTH=200 man "$page" 2>&1 | grep -Eq "^ +$program +- +[A-Za-z]" || fail "man $program does not show $page"
done

# shellcheck disable=SC2086
run_dpkg -r $packages || fail "dpkg -r"
installed=""
for package in $packages; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || echo not-installed)
  [ "$status" = not-installed ] || fail "after dpkg -r $package is $status"
done

# Nothing left behind: exactly the paths that were there before.
while read -r path; do
  [ ! -e "$path" ] || echo "$path"
done <"$scratch/contents" >"$scratch/after"
diff "$scratch/before" "$scratch/after" >&2 || fail "left behind after dpkg -r (lines with >)"
echo "installed, used and removed:" $packages "($(wc -l <"$scratch/contents") paths)"
