#!/usr/bin/env bash
# Soak of the whole simulated room (not run by ctest): the run command's room
# (central_controller, zemp_api, lighttpd with the CGI programs) in a network
# namespace of its own, with mosquitto as the MQTT server and the panel
# simulator on the panel port, under steady traffic for the whole run: an
# audio broadcast at 48 kHz, 256 frames a datagram (187.5 datagrams/s), CGI
# getters and setters, open-API requests, signed MQTT controls and panel key
# presses. Every INTERVAL seconds it samples each program's RSS (VmRSS),
# open descriptors and threads. After the warm-up it checks RSS growth
# < 2 MiB and descriptors and threads steady, and that every program is still
# up; in a sanitizer build any sanitizer report fails the run. Prints a table
# and the verdict; exits 1 on a miss.
#
#   [INTERVAL=10] bash bench/soak.sh [-d MINUTES] [-w WARMUP_MINUTES] [-b BUILD_DIR] [-o OUT_DIR]
#   defaults: 30 minutes, 5 minutes of warm-up, build/, run/soak-<build>-<time>
#
# Needs root (ip netns), mosquitto, lighttpd, curl and python3; builds nothing
# (the build needs the run_programs and brd_sender_tool targets). Samples go
# to OUT_DIR/samples.tsv, consoles and sanitizer logs to OUT_DIR.
# The whole script is one block, read before it runs: editing the file
# during a run does not change the run.
{
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
minutes=30 warmup=5 build=$src/build out=
while getopts d:w:b:o: opt; do
  case $opt in
  d) minutes=$OPTARG ;;
  w) warmup=$OPTARG ;;
  b) build=$OPTARG ;;
  o) out=$OPTARG ;;
  *)
    echo "usage: bash bench/soak.sh [-d MINUTES] [-w WARMUP_MINUTES] [-b BUILD_DIR] [-o OUT_DIR]" >&2
    exit 2
    ;;
  esac
done
interval=${INTERVAL:-10}
build=$(cd "$build" && pwd) || exit 2
bin=$build/bin
for f in central_controller zemp_api panel_sim brd_sender simboard_ctl cgi/systemget; do
  [ -x "$bin/$f" ] || { echo "Error:  $bin/$f is missing (build run_programs and brd_sender_tool)"; exit 1; }
done
for tool in mosquitto mosquitto_pub mosquitto_sub mosquitto_passwd lighttpd curl python3 ip; do
  command -v $tool >/dev/null || { echo "Error:  $tool is missing (scripts/install.sh)"; exit 1; }
done
sanitize=$(sed -n 's/^SANITIZE:STRING=//p' "$build/CMakeCache.txt")
out=${out:-$src/run/soak-$(basename "$build")-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out/san"
out=$(cd "$out" && pwd)
root=$out/board
ns=soak$$

pids=()
runPid=
cleanup() {
  trap '' INT TERM
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  if [ -n "$runPid" ]; then
    kill -TERM "$runPid" 2>/dev/null
    wait "$runPid" 2>/dev/null
  fi
  wait 2>/dev/null
  ip netns delete "$ns" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# await CONDITION WHAT [SECONDS]: waits for CONDITION (sized for a sanitizer
# build on a busy machine), else ends the run.
await() {
  local end=$((SECONDS + ${3:-120}))
  until eval "$1" 2>/dev/null; do
    if ((SECONDS >= end)); then
      echo "Error:  gave up waiting for $2 (see $out)"
      exit 1
    fi
    sleep 0.2
  done
}
inns() { ip netns exec "$ns" "$@"; }

# Sanitizer reports of every program, the CGI programs included (the web
# server passes these on), go to files in OUT_DIR/san.
if [ -n "$sanitize" ]; then
  export ASAN_OPTIONS="detect_leaks=1:log_path=$out/san/asan"
  export LSAN_OPTIONS="suppressions=$src/tests/lsan.supp"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$out/san/ubsan"
  export TSAN_OPTIONS="second_deadlock_stack=1:log_path=$out/san/tsan"
fi

# The namespace: loopback (the run command adds the multicast route) and the
# controller's eth0, one end of a veth pair.
ip netns add "$ns" || exit 1
ip -n "$ns" link set lo up
ip -n "$ns" link add eth0 type veth peer name eth0p
ip -n "$ns" addr add 10.0.0.5/24 dev eth0
ip -n "$ns" link set eth0p up
ip -n "$ns" link set eth0 up
ip -n "$ns" route add default via 10.0.0.254

# The board root: a device id, the MQTT server on loopback, the development secrets.
bash "$src/scripts/make_board_root.sh" "$root" >/dev/null
devId=2800000001
printf '%s' $devId >"$root/opt/smp86xx/devid"
python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<4I", 0x0A000005, 0xFFFFFF00, 0x0A0000FE, 0x7F000001))' \
  >"$root/opt/smp86xx/netcfg"
secret() { sed -n "s/^$1=//p" "$root/opt/smp86xx/config/secrets"; }
salt=$(secret md5_salt) mqUser=$(secret mqtt_user) mqPass=$(secret mqtt_password)
apiUser=$(secret openapi_dev_user) apiPass=$(secret openapi_dev_password)

# mosquitto: the controller's server (8883, plain TCP on the simulated board;
# the clients here use 1883, since theirs take 8883 for TLS).
inns bash "$src/scripts/mqtt_broker.sh" "$out" "$mqUser" "$mqPass" >/dev/null 2>&1 &
mosqPid=$!
pids+=($mosqPid)

RUN_NO_BUILD=1 BUILD_DIR=$build BOARD_ROOT=$root bash "$src/scripts/run.sh" --netns "$ns" --quiet >"$out/run.out" 2>&1 &
runPid=$!
await "grep -q '^  open API' '$out/run.out'" "the room to come up" 180
# child NAME: the pid of the run command's child program NAME.
child() { ps -o pid=,comm= --ppid "$runPid" | awk -v n="${1:0:15}" '$2 == n { print $1 }'; }
ccPid=$(child central_controller) apiPid=$(child zemp_api) webPid=$(cat "$root/run/lighttpd.pid")
web=$(sed -n 's/^  web (CGI) *//; T; s/ .*//p' "$out/run.out")
ccLog=$root/run/central_controller.log

# The panel, attached once the controller has set up its port.
await "grep -q 'Set baud to 19200' '$ccLog'" "the panel port"
mkfifo "$out/panel.in"
BOARD_ROOT=$root "$bin/panel_sim" <"$out/panel.in" >"$out/panel.out" 2>&1 &
panelPid=$!
pids+=($panelPid)
exec 7>"$out/panel.in"
await "grep -q -- '-- line speed' '$out/panel.out'" "the panel link"
if [ "$(grep -m1 -- '-- line speed' "$out/panel.out")" != "-- line speed 19200" ]; then
  await "grep -q -- '-- line speed 19200' '$out/panel.out'" "the panel link at 19200" && echo report >&7
fi

# MQTT: signed controls on the device's control topic.
ctrlTopic=/tarvo/device/control/$devId/x
ts=$(date +%s)
sig=$(printf '%s' "$salt$ts$ctrlTopic" | md5sum | cut -d' ' -f1)
mq_pub() { inns mosquitto_pub -h 127.0.0.1 -p 1883 -u "$mqUser" -P "$mqPass" -q 1 -t "$1" -m "$2"; }
mq_ctrl() { mq_pub "$ctrlTopic" "{\"primative\":\"$1\",${2:+$2,}\"ts\":$ts,\"token\":\"$sig\",\"ver\":3}"; }
# The device answers a GetStatus with its full state once it is connected.
mq_status() {
  inns mosquitto_sub -h 127.0.0.1 -p 1883 -u "$mqUser" -P "$mqPass" -t "/tarvo/device/report/$devId" -C 1 -W 3 \
    >"$out/mq_status.out" 2>/dev/null &
  local sub=$!
  sleep 0.5
  mq_pub /protocol/server/state '{"state":"online"}'
  mq_ctrl GetStatus
  wait $sub
  grep -q DevStatusUpdate "$out/mq_status.out"
}
await mq_status "the controller's MQTT session"

# The audio broadcast: a session on 239.1.2.3:5000, then a minute of tone
# sent over and over at 48 kHz, 256 frames a datagram.
mq_ctrl BroadcastCtrl '"action":1,"sessionID":4660,"taskType":0,"taskName":"soak","url":"udp://239.1.2.3:5000/?format=celt"'
python3 -c '
import math, struct, sys
n = 48000 * 60
sys.stdout.buffer.write(b"".join(struct.pack("<hh", v, v) for v in
    (int(8191 * math.sin(2 * math.pi * 1000 * i / 48000)) for i in range(n))))' >"$out/tone.pcm"
# The sender in the background, so that stopping the loop stops it too.
(
  trap 'kill $sender 2>/dev/null; exit' TERM
  while :; do
    ip netns exec "$ns" "$bin/brd_sender" "$out/tone.pcm" 239.1.2.3 5000 48000 8 >>"$out/brd_sender.out" &
    sender=$!
    wait $sender || sleep 1
  done
) &
pids+=($!)

# Steady traffic; each loop counts its answers in OUT_DIR/traffic.
mkdir -p "$out/traffic"
tally() { if "${@:2}"; then echo >>"$out/traffic/$1.ok"; else echo >>"$out/traffic/$1.fail"; fi; }
cgi_get() { inns curl -sf -m 10 -u admin:admin -o /dev/null "$web$1"; }
cgi_set() { inns curl -sf -m 10 -u admin:admin -o /dev/null --data-raw "$2" "$web$1"; }
# CGI: a getter every second, a setter every 10 s.
(
  i=0
  while :; do
    for g in systemget advancedget networkget recorderget extaudioget miceqget sensorsget vlantableget; do
      tally cgi_get cgi_get $g
      sleep 1
      i=$((i + 1))
      if ((i % 10 == 0)); then tally cgi_set cgi_set recorderset "recenable=on&open_cmd=01$(printf %02d $((i % 100)))"; fi
    done
  done
) &
pids+=($!)
# Open API: get-status every second, a main volume every 10 s, logging in
# again when the token is refused.
apiUrl=http://127.0.0.1:18800/openapi
api_post() { inns curl -s -m 10 -X POST -H 'Content-Type: application/json' ${2:+-H "Authorization: Bearer $2"} -d "${3:-{\}}" "$apiUrl$1"; }
api_token() { api_post /system/login "" "{\"data\":{\"username\":\"$apiUser\",\"password\":\"$apiPass\"}}" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p'; }
api_ok() { api_post "$@" | grep -q '"status":0'; }
(
  token=$(api_token) i=0
  while :; do
    if ! api_ok /controller/get-status "$token"; then
      echo >>"$out/traffic/api.relogin"
      token=$(api_token)
      api_ok /controller/get-status "$token"
    fi
    [ $? -eq 0 ] && echo >>"$out/traffic/api.ok" || echo >>"$out/traffic/api.fail"
    i=$((i + 1))
    ((i % 10 != 0)) || tally api_set api_ok /controller/main-volume "$token" "{\"data\":{\"mainVolume\":$((20 + i % 40))}}"
    sleep 1
  done
) &
pids+=($!)
# MQTT: a signed GetStatus every 2 s, a broadcast volume every 20 s.
(
  i=0
  while :; do
    tally mqtt mq_ctrl GetStatus
    i=$((i + 1))
    ((i % 10 != 0)) || tally mqtt mq_ctrl VolumeCtrl "\"broadcastVolume\":$((20 + i % 30))"
    sleep 2
  done
) &
pids+=($!)
# Panel: a volume key pressed and released every 5 s (up, then down).
echo help >&7
await "grep -qE '[0-9]+ volume down' '$out/panel.out'" "the panel's key codes" 30
panelUp=$(grep -oE '[0-9]+ volume up' "$out/panel.out" | head -1 | cut -d' ' -f1)
panelDown=$(grep -oE '[0-9]+ volume down' "$out/panel.out" | head -1 | cut -d' ' -f1)
(
  while :; do
    for k in "$panelUp" "$panelDown"; do
      echo "key $k 1" >&7 && sleep 0.2 && echo "key $k 0" >&7 && echo >>"$out/traffic/panel.ok"
      sleep 5
    done
  done
) &
pids+=($!)

# Samples: time, then per program RSS and its anonymous part (kB),
# descriptors, threads ("-" once gone).
names=(central_controller zemp_api lighttpd mosquitto panel_sim)
progs=("$ccPid" "$apiPid" "$webPid" "$mosqPid" "$panelPid")
{
  printf 'seconds'
  for n in "${names[@]}"; do printf '\t%s_rss_kB\t%s_anon_kB\t%s_fds\t%s_threads' "$n" "$n" "$n" "$n"; done
  printf '\tload\n'
} >"$out/samples.tsv"
sample() {
  local t=$1 p
  printf '%s' "$t"
  for p in "${progs[@]}"; do
    if [ -n "$p" ] && [ -r "/proc/$p/status" ]; then
      printf '\t%s\t%s\t%s\t%s' "$(awk '/^VmRSS:/ { print $2 }' "/proc/$p/status")" \
        "$(awk '/^RssAnon:/ { print $2 }' "/proc/$p/status")" \
        "$(ls "/proc/$p/fd" 2>/dev/null | wc -l)" "$(ls "/proc/$p/task" 2>/dev/null | wc -l)"
    else
      printf '\t-\t-\t-\t-'
    fi
  done
  printf '\t%s\n' "$(cut -d' ' -f1 /proc/loadavg)"
}
echo "soak: $(basename "$build")${sanitize:+ (sanitize=$sanitize)}, $minutes min, warm-up $warmup min, sample every $interval s, output $out"
echo "soak: pids controller $ccPid, zemp_api $apiPid, lighttpd $webPid, mosquitto $mosqPid, panel_sim $panelPid"
start=$SECONDS
end=$((start + minutes * 60))
down=
for ((next = start; ; next += interval)); do
  while ((SECONDS < next)); do sleep 0.5; done
  sample $((next - start)) >>"$out/samples.tsv"
  for i in "${!progs[@]}"; do
    kill -0 "${progs[$i]}" 2>/dev/null || down+=" ${names[$i]}"
  done
  [ -z "$down" ] || break
  ((next + interval <= end)) || break
done
elapsed=$((SECONDS - start))

# Stop the traffic, then the room (the sanitizers write their exit reports).
for p in "${pids[@]}"; do [ "$p" = "$mosqPid" ] || [ "$p" = "$panelPid" ] || kill "$p" 2>/dev/null; done
sleep 1
echo quit >&7
exec 7>&-
kill -TERM "$runPid" 2>/dev/null
wait "$runPid" 2>/dev/null
runPid=
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
wait 2>/dev/null

# Traffic answered (and failed) for the whole run.
count() { [ -f "$out/traffic/$1" ] && wc -l <"$out/traffic/$1" || echo 0; }
echo "traffic in $elapsed s: CGI getters $(count cgi_get.ok) ($(count cgi_get.fail) failed)," \
  "setters $(count cgi_set.ok) ($(count cgi_set.fail) failed); open-API get-status $(count api.ok)" \
  "($(count api.fail) failed, $(count api.relogin) log-ins again), main volume $(count api_set.ok)" \
  "($(count api_set.fail) failed); MQTT controls $(count mqtt.ok) ($(count mqtt.fail) failed);" \
  "panel keys $(count panel.ok)"
# The broadcast as the player wrote it (one second is 187.5 datagrams).
echo "broadcast: the player wrote $(du -cb "$root"/run/audio-*.wav 2>/dev/null |
  awk 'END { printf "%.0f s of 48 kHz stereo", $1 / 192000 }') in $elapsed s"

# The verdict: RSS growth after the warm-up against the sample at its end
# (outside sanitizer builds);
# descriptors and threads steady: the least of the last minute's samples not
# above the least of the first minute's after the warm-up.
verdict=0
python3 - "$out/samples.tsv" "$warmup" "$interval" "$sanitize" <<'PY' || verdict=1
import sys
path, warm, step = sys.argv[1], float(sys.argv[2]) * 60, int(sys.argv[3])
# A sanitizer's allocator keeps freed blocks in quarantine and its shadow
# grows with them: there RSS is shown, not judged.
judge_rss = sys.argv[4] == ""
rows = [l.rstrip("\n").split("\t") for l in open(path)]
head, rows = rows[0], rows[1:]
names = [h[: -len("_rss_kB")] for h in head if h.endswith("_rss_kB")]
after = [r for r in rows if float(r[0]) >= warm]
if len(after) < 2:
    print("soak: too short for its warm-up (%d samples after it)" % len(after))
    sys.exit(1)
window = max(1, 60 // step)
first, last = after[:window], after[-window:]
ok = True
print("%-19s %9s %9s %9s %8s %8s %9s %9s %9s" % ("program", "RSS@warm", "RSS max", "RSS end", "growth",
                                                "anon", "fds", "threads", "verdict"))
for i, n in enumerate(names):
    col = 1 + 4 * i
    def vals(rs, c):
        return [int(r[c]) for r in rs if r[c].isdigit()]
    rss = vals(after, col)
    if len(rss) != len(after):
        print("%-19s gone during the run" % n)
        ok = False
        continue
    growth = max(rss) - rss[0]
    misses = []
    if judge_rss and growth >= 2048:
        misses.append("RSS")
    spans = []
    anon = vals(after, col + 1)
    for c, what in ((col + 2, "fds"), (col + 3, "threads")):
        a, b = vals(first, c), vals(last, c)
        allv = vals(after, c)
        span = "%d" % allv[0] if min(allv) == max(allv) else "%d..%d" % (min(allv), max(allv))
        spans.append(span)
        # A CGI request or a client in flight holds a descriptor for a
        # moment: the steady count is the least of a minute's samples.
        if min(b) > min(a):
            misses.append(what)
    print("%-19s %9d %9d %9d %+8d %+8d %9s %9s %9s" % (n, rss[0], max(rss), rss[-1], growth,
                                                       max(anon) - anon[0], spans[0], spans[1],
                                                       "ok" if not misses else "MISS " + ",".join(misses)))
    ok = ok and not misses
print("(kB; after the warm-up at %d s, %d samples; growth: the most above the warm-up's RSS, anon: the same"
      " of its anonymous part; fds and threads: range after the warm-up%s)"
      % (warm, len(after), "" if judge_rss else "; RSS not judged under a sanitizer"))
sys.exit(0 if ok else 1)
PY
if [ -n "$down" ]; then
  echo "soak: down during the run:$down"
  verdict=1
fi
if ((elapsed + interval < minutes * 60)); then
  echo "soak: ended after $elapsed s of $((minutes * 60))"
  verdict=1
fi
# Sanitizer reports: the log files, and the consoles for anything printed there.
reports=$(find "$out/san" -type f -size +0 | sort)
consoles=$(grep -lE 'ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error:' \
  "$root/run/"*.log "$out/panel.out" "$out/run.out" 2>/dev/null)
if [ -n "$reports$consoles" ]; then
  echo "soak: sanitizer reports:"
  printf '  %s\n' $reports $consoles
  verdict=1
fi
if [ $verdict -eq 0 ]; then echo "soak: PASS"; else echo "soak: FAIL (see $out)"; fi
exit $verdict
}
