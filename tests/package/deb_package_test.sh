#!/bin/sh
# The Debian package: cpack builds it, dpkg installs it into this machine, the installed programs and
# manual pages are used, dpkg removes it, and every file and directory it brought is gone again.
# Usage: deb_package_test.sh CPACK CPACK_CONFIG. Needs root or password-less sudo (exit 77 skips).
set -eu
cpack=$1
config=$2

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif sudo -n true 2>/dev/null; then
  sudo="sudo -n"
else
  echo "SKIPPED: installing a package needs root or password-less sudo" >&2
  exit 77
fi
for tool in dpkg dpkg-deb dpkg-shlibdeps man flock; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup-debian --test" >&2; exit 1; }
done

scratch=$(mktemp -d)
installed=""
cleanup() {
  [ -z "$installed" ] || $sudo dpkg -r pixspool >/dev/null 2>&1 || true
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

"$cpack" -G DEB --config "$config" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
package=$(ls "$scratch"/pixspool_*.deb)
echo "built $(basename "$package")"

# Dependencies come from the binaries' libraries.
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for library in libc6 libpng16-16 libstdc++6 libcups2; do
  echo "$depends" | grep -q "$library" || fail "Depends lacks $library"
done

# What the package holds.
dpkg-deb -c "$package" | awk '{print $6}' | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^$' |
  sort >"$scratch/contents"
for path in /usr/bin/pixspool /usr/bin/pixprint /usr/share/man/man1/pixspool.1 \
            /usr/share/man/man1/pixprint.1 /usr/share/doc/pixspool/README.md \
            /usr/share/doc/pixspool/docs/dump-small.png /usr/share/ppd/pixspool/pixla50.ppd \
            /usr/share/ppd/pixspool/pixla100.ppd /usr/share/ppd/pixspool/pixeps9.ppd \
            /usr/lib/cups/filter/imagetopixprint; do
  grep -qx "$path" "$scratch/contents" || fail "the package lacks $path"
done

# From here on, one checkout at a time installs and removes the package on this machine. Which of
# the package's paths the machine has before the install:
exec 9>/tmp/pixspool-deb-package-test.lock
flock 9
if dpkg-query -W -f='${db:Status-Status}' pixspool 2>/dev/null | grep -qv '^not-installed$'; then
  echo "SKIPPED: a pixspool package is already installed here; this test leaves it alone" >&2
  exit 77
fi
while read -r path; do
  [ ! -e "$path" ] || echo "$path"
done <"$scratch/contents" >"$scratch/before"
while read -r path; do
  [ -d "$path" ] || fail "$path is on this machine before the install"
done <"$scratch/before"

# Minimal images tell dpkg to leave out manual pages and documents; this package's are installed all
# the same, since they are what is checked.
installed=yes  # from here on, the package is removed at every end
run_dpkg --path-include='/usr/share/man/man1/pix*' --path-include='/usr/share/doc/pixspool/*' \
  -i "$package" || fail "dpkg -i"

# The installed files themselves, not the build's.
help=$(/usr/bin/pixspool -h) || fail "/usr/bin/pixspool -h ended with status $?"
echo "$help" | grep -q "PIXSPOOL for Linux, version 1.0" || fail "/usr/bin/pixspool -h: $help"
version=$(/usr/bin/pixprint --version) || fail "/usr/bin/pixprint --version ended with status $?"
[ "$version" = "pixprint 1.0" ] || fail "/usr/bin/pixprint --version: $version"
# A one-dot picture becomes a Sixel stream: ESC P ... ESC \.
printf 'P1\n1 1\n1\n' | /usr/bin/pixprint >"$scratch/dot.six" || fail "/usr/bin/pixprint on a PBM"
[ "$(head -c 2 "$scratch/dot.six" | od -An -c | tr -d ' ')" = '033P' ] ||
  fail "/usr/bin/pixprint wrote no Sixel stream"
[ -x /usr/lib/cups/filter/imagetopixprint ] || fail "the CUPS filter is not installed as a program"
for program in pixspool pixprint; do
  page=$(man -w $program) || fail "man -w $program"
  [ "$page" = /usr/share/man/man1/$program.1 ] || fail "man -w $program gives $page"
  MANWIDTH=200 man $program 2>&1 | grep -Eq "^ +$program +- +[a-z]" ||
    fail "man $program does not show the page"
done

run_dpkg -r pixspool || fail "dpkg -r"
installed=""
status=$(dpkg-query -W -f='${db:Status-Status}' pixspool 2>/dev/null || echo not-installed)
[ "$status" = not-installed ] || fail "after dpkg -r the package is $status"

# Nothing left behind: exactly the paths that were there before.
while read -r path; do
  [ ! -e "$path" ] || echo "$path"
done <"$scratch/contents" >"$scratch/after"
diff "$scratch/before" "$scratch/after" >&2 || fail "left behind after dpkg -r (lines with >)"
echo "installed, used and removed: $(wc -l <"$scratch/contents") paths"
