#!/bin/bash
# A larger load on a PAPPL printer application than the test suite's: CLIENTS clients at once,
# each sending JOBS jobs (JPEG pictures and one-page PWG raster in turn, a job sent again while
# the server refuses it, as CUPS does: PAPPL 1.3 on its own answers raster "busy" while another
# job prints), with pollers of Get-Printer-Attributes and the web home page beside them, to one printer on a stand-in socket printer. It prints, in Markdown:
# jobs sent and accepted, clients, deadlocks (the server answering no poller for 10 s), crashes
# (the server gone), lost jobs (accepted and never ended), pages at the printer against jobs
# (more: a job printed twice), second starts in the log, and a client's jobs started out of the
# order sent. Not run by CI.
# Usage: bench/printer-app-load.sh [-c CLIENTS] [-j JOBS] [-t SECONDS] [-a APP] [-m MODEL]
#   APP: the application's binary (default: build/pixspool-printer-app; `lprint` for LPrint,
#   with MODEL one of its drivers, such as pwg_4inch-203dpi-mono).
set -u
cd "$(dirname "$0")/.."
top=$PWD

clients=16
jobs=10
limit=180
app=$top/build/pixspool-printer-app
model=la50
while getopts c:j:t:a:m: option; do
  case $option in
    c) clients=$OPTARG ;;
    j) jobs=$OPTARG ;;
    t) limit=$OPTARG ;;
    a) app=$(command -v "$OPTARG") ;;
    m) model=$OPTARG ;;
    *) sed -n 's/^# Usage: //p' "$0" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/printer-app-load-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "${server:-}" ] && kill -9 "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/tmp" "$work/printed"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The stand-in printer: every connection's bytes to a file of its own.
printer_port=$(free_port)
python3 - "$printer_port" "$work/printed" <<'EOF' &
import socket, sys, threading
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(sys.argv[1])))
server.listen(64)
count = 0
def take(conn, n):
    with open(f"{sys.argv[2]}/{n:05d}.bin", "wb") as out:
        while True:
            data = conn.recv(65536)
            if not data:
                break
            out.write(data)
    conn.close()
while True:
    conn, _ = server.accept()
    count += 1
    threading.Thread(target=take, args=(conn, count), daemon=True).start()
EOF
pids+=($!)

# The documents: a JPEG picture and a one-page PWG raster (8-bit grey at the LA50's 144 x 72).
python3 -c '
import sys
w, h = 1200, 600
sys.stdout.buffer.write(b"P5\n%d %d\n255\n" % (w, h))
sys.stdout.buffer.write(bytes(0 if 300 <= x < 900 and 150 <= y < 450 else 255 for y in range(h) for x in range(w)))
' > "$work/picture.pgm"
cjpeg -grayscale -quality 90 -outfile "$work/picture.jpg" "$work/picture.pgm"
printf '%%!PS\n72 72 144 72 rectfill showpage\n' > "$work/page.ps"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pwgraster -r144x72 -dcupsColorSpace=18 -dcupsBitsPerColor=8 \
  -sPAPERSIZE=letter -sOutputFile="$work/page.pwg" "$work/page.ps" > /dev/null 2>&1
cat > "$work/print.test" <<'EOF'
{
 NAME "Print-Job"
 OPERATION Print-Job
 GROUP operation-attributes-tag
 ATTR charset attributes-charset utf-8
 ATTR naturalLanguage attributes-natural-language en
 ATTR uri printer-uri $uri
 ATTR name requesting-user-name $user
 ATTR mimeMediaType document-format $filetype
 FILE $filename
 STATUS successful-ok
 DISPLAY job-id
}
EOF

cat > "$work/no-job-left.test" <<'EOF'
{
 NAME "No job left"
 OPERATION Get-Jobs
 GROUP operation-attributes-tag
 ATTR charset attributes-charset utf-8
 ATTR naturalLanguage attributes-natural-language en
 ATTR uri printer-uri $uri
 ATTR keyword which-jobs not-completed
 STATUS successful-ok
 EXPECT !job-id
}
EOF

port=$(free_port)
export HOME=$work/home TMPDIR=$work/tmp
"$app" server -o listen-hostname=localhost -o server-port="$port" \
  -o log-file="$work/server.log" -o log-level=info > "$work/server.out" 2>&1 &
server=$!
uri="ipp://localhost:$port/ipp/print/lp"
for _ in $(seq 100); do "$app" status > /dev/null 2>&1 && break; sleep 0.1; done
"$app" add -d lp -m "$model" -v "socket://127.0.0.1:$printer_port" || exit 1

start=$(date +%s)
deadline=$((start + limit))
# Pollers: one line a request, its time in milliseconds and whether it was answered.
poll() {
  while [ -f "$work/polling" ]; do
    local t0 t1 ok=1
    t0=$(date +%s%N)
    "$@" > /dev/null 2>&1 || ok=0
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000000 )) $ok" >> "$work/polls-$1"
  done
}
touch "$work/polling"
poll ipptool -T 2 "$uri" get-printer-attributes.test &
pids+=($!)
poll curl -s -o /dev/null --max-time 2 "http://localhost:$port/" &
pids+=($!)

client() {
  local c=$1 j file type tries out id
  for j in $(seq "$jobs"); do
    if [ $(( (c + j) % 2 )) -eq 0 ]; then file=$work/picture.jpg type=image/jpeg
    else file=$work/page.pwg type=image/pwg-raster; fi
    for tries in $(seq 200); do
      [ "$(date +%s)" -lt "$deadline" ] || return
      # Refused (PAPPL on its own: busy, for raster while another job prints): sent again.
      out=$(ipptool -T 30 -d filetype=$type -f "$file" "$uri" "$work/print.test" 2>&1) || { sleep 0.1; continue; }
      id=$(printf '%s\n' "$out" | awk 'prev ~ /^-+$/ && $1 ~ /^[0-9]+$/ {print $1; exit} {prev=$0}')
      if [ -n "$id" ]; then echo "$c $id" >> "$work/accepted"; break; fi
      sleep 0.1
    done
  done
}
for c in $(seq "$clients"); do client "$c" & pids+=($!); done
# Clients end, or the time is up; a server that answers no poller for 10 s is deadlocked.
deadlocked=0
while [ "$(date +%s)" -lt "$deadline" ]; do
  running=0
  for pid in "${pids[@]:3}"; do kill -0 "$pid" 2>/dev/null && running=1; done
  [ $running -eq 0 ] && break
  kill -0 "$server" 2>/dev/null || break
  if ! timeout 10 ipptool -T 10 "$uri" get-printer-attributes.test > /dev/null 2>&1; then
    deadlocked=1
    break
  fi
  sleep 1
done
# Every accepted job ends, unless the server hangs or is gone.
if [ $deadlocked -eq 0 ] && kill -0 "$server" 2>/dev/null; then
  for _ in $(seq 120); do
    ipptool -T 5 "$uri" "$work/no-job-left.test" > /dev/null 2>&1 && break
    sleep 1
  done
fi
rm -f "$work/polling"
crashed=0
kill -0 "$server" 2>/dev/null || crashed=1

accepted=$(wc -l < "$work/accepted" 2>/dev/null || echo 0)
ended=$(grep -c -E '\] (Completed|Aborted|Canceled), ' "$work/server.log")
completed=$(grep -c -E '\] Completed, ' "$work/server.log")
starts=$(grep -c 'Starting print job' "$work/server.log")
second_starts=$(grep -c 'started a second time' "$work/server.log")
pages=$(cat "$work"/printed/*.bin 2>/dev/null | grep -a -o $'\eP' | wc -l)
lost=$((accepted - ended))
[ $lost -lt 0 ] && lost=0
# Out of order: a client's later job started before its earlier one.
out_of_order=$(awk 'NR == FNR { client[$2] = $1; next }
  match($0, /\[Job [0-9]+\] Starting print job/) {
    id = substr($0, RSTART + 5); sub(/\].*/, "", id)
    if (!(id in seen)) { seen[id] = 1; order[++n] = id }
  }
  END {
    bad = 0
    for (i = 1; i <= n; i++) for (k = i + 1; k <= n; k++)
      if (order[i] in client && order[k] in client && client[order[i]] == client[order[k]] && order[i] + 0 > order[k] + 0) bad++
    print bad
  }' "$work/accepted" "$work/server.log" 2>/dev/null)
slowest=$(cat "$work"/polls-* 2>/dev/null | sort -n | tail -1 | cut -d' ' -f1)
unanswered=$(cat "$work"/polls-* 2>/dev/null | awk '$2 == 0' | wc -l)

echo "| application | clients | jobs sent | accepted | completed | deadlocks | crashes | lost jobs | pages at the printer | starts in the log | second starts kept from printing | out of order | polls unanswered (slowest ms) |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
echo "| $(basename "$app") $model | $clients | $((clients * jobs)) | $accepted | $completed | $deadlocked | $crashed | $lost | $pages | $starts | $second_starts | ${out_of_order:-?} | $unanswered (${slowest:-?}) |"
