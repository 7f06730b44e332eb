#!/usr/bin/env bash
# Load test of the open-API service with wrk on loopback (not run by ctest).
# zemp_api talks to the local-link stand-in; a subscriber that never answers
# is registered and status changes keep coming while wrk runs. lighttpd
# serving a static file as long as the get-status answer gives the machine's
# HTTP ceiling. Prints requests/s, p50/p99 latency, RSS and threads.
#   bash bench/openapi_load.sh [BUILD_DIR] [SECONDS]
set -u
if [ -z "${OPENAPI_LOAD_NETNS:-}" ]; then
  OPENAPI_LOAD_NETNS=1 exec unshare -n bash "$0" "$@"
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
secs=${2:-10}
for tool in wrk lighttpd curl python3; do
  command -v $tool >/dev/null || { echo "Error:  $tool is missing (scripts/install.sh)"; exit 1; }
done
ip link set lo up

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# await CONDITION WHAT: waits up to 30 s for CONDITION, else ends the run.
await() {
  local end=$((SECONDS + 30))
  until eval "$1"; do
    if ((SECONDS >= end)); then
      echo "Error:  gave up waiting for $2"
      exit 1
    fi
    sleep 0.1
  done
}

# The account the stand-in reports: device id KV12345678, user "admin",
# password "secret", digest with the fixture salt.
export BOARD_ROOT=$work/board
mkdir -p "$BOARD_ROOT/opt/smp86xx/config"
salt=fixturesalt1
printf 'openapi_account_salt=%s\nopenapi_sign_prefix=abcde\n' $salt >"$BOARD_ROOT/opt/smp86xx/config/secrets"
chmod 600 "$BOARD_ROOT/opt/smp86xx/config/secrets"
digest=$(printf '%s' "12345678secret$salt" | md5sum | cut -d' ' -f1)
status='{"primative":"DevStatusUpdate","state":1,"broadcastVol":32,"broadcastState":0,"sessionID":0,"centrolController":{"pcState":1,"projectorState":0,"mainAudVol":40,"micAudVol":30,"mainAudMute":0,"micState":1,"previewChannel":1,"projectorChannel":1,"rfDevState":[]}}'
cat >"$work/snapshot.jsonl" <<JSON
{"primative":"AccountInfoReport","uuid":"KV12345678","account":"admin","signPass":"$digest","signType":0}
{"primative":"BaseInfoReport","id":"KV12345678","version":"1.0","platform":"smp86xx","devname":"vtxx"}
$status
JSON

mkfifo "$work/sim.in"
"$build/bin/local_link_sim" --snapshot "$work/snapshot.jsonl" <"$work/sim.in" >"$work/sim.out" 2>&1 &
pids+=($!)
exec 9>"$work/sim.in"
"$build/bin/zemp_api" >"$work/api.out" 2>&1 &
api=$!
pids+=($api)

api_post() { curl -s -X POST -H 'Content-Type: application/json' ${2:+-H "Authorization: Bearer $2"} -d "${3:-{\}}" \
  "http://127.0.0.1:18800/openapi$1"; }
await "api_post /system/logout >/dev/null" "zemp_api to serve"
login_body='{"data":{"username":"admin","password":"secret"}}'
token=
login() {
  token=$(api_post /system/login "" "$login_body" | python3 -c 'import json,sys; print(json.load(sys.stdin).get("data",{}).get("token",""))' 2>/dev/null)
  [ -n "$token" ]
}
await login "a login token (is the login route built? see $work/api.out)"

# A subscriber that accepts connections and never answers.
python3 - <<'PY' >/dev/null 2>&1 &
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 18900)); s.listen(1024)
held = []
while True:
    c, _ = s.accept(); held.append(c)
PY
pids+=($!)
await "ss -Hltn | grep -q '127.0.0.1:18900 '" "the silent subscriber to listen"
api_post /v1/controller/state-event-register "$token" '{"data":{"url":"http://127.0.0.1:18900/never"}}' >/dev/null
api_post /system/state-event-register "$token" '{"data":{"url":"http://127.0.0.1:18900/never"}}' >/dev/null

# Status changes every 100 ms: each one is a push to the silent subscriber.
(v=0; while :; do v=$(( (v + 1) % 64 )); echo "send ${status/\"mainAudVol\":40/\"mainAudVol\":$v}" >&9; sleep 0.1; done) &
pids+=($!)

# The ceiling: lighttpd serving a static file as long as the get-status answer.
answer=$(api_post /controller/get-status "$token")
mkdir -p "$work/www"
printf '%s' "$answer" >"$work/www/status.json"
cat >"$work/lighttpd.conf" <<CONF
server.document-root = "$work/www"
server.port = 18980
server.bind = "127.0.0.1"
server.errorlog = "$work/lighttpd.err"
server.max-connections = 1024
CONF
lighttpd -D -f "$work/lighttpd.conf" &
pids+=($!)
await "curl -s -o /dev/null http://127.0.0.1:18980/status.json" "lighttpd to serve"

cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = os.getenv("WRK_BODY")
wrk.headers["Content-Type"] = "application/json"
local token = os.getenv("WRK_TOKEN")
if token ~= nil and token ~= "" then wrk.headers["Authorization"] = "Bearer " .. token end
LUA

mem() { awk '/^VmRSS/ {r=$2} /^Threads/ {t=$2} END {printf "%d kB, %d threads", r, t}' /proc/$api/status; }
# One wrk run: "requests/s p50 p99".
run() { # url conns body token
  local out
  out=$(WRK_BODY="$3" WRK_TOKEN="$4" wrk -t $(( $2 < 4 ? $2 : 4 )) -c "$2" -d "${secs}s" --latency -s "$work/post.lua" "$1")
  echo "$out" >>"$work/wrk.log"
  local rps p50 p99
  rps=$(echo "$out" | awk '/^Requests\/sec/ {print $2}')
  p50=$(echo "$out" | awk '$1 == "50%" {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
  echo "$rps $p50 $p99"
}

echo "zemp_api before the runs: $(mem)"
printf '%-14s %5s %12s %10s %10s  %s\n' case conns "requests/s" p50 p99 "zemp_api after"
declare -A ceiling getstatus
for c in 1 16 64; do
  read -r rps p50 p99 < <(run http://127.0.0.1:18980/status.json $c "" "")
  ceiling[$c]=$rps
  printf '%-14s %5s %12s %10s %10s\n' "lighttpd file" $c "$rps" "$p50" "$p99"
  read -r rps p50 p99 < <(run http://127.0.0.1:18800/openapi/controller/get-status $c "" "$token")
  getstatus[$c]=$rps
  printf '%-14s %5s %12s %10s %10s  %s\n' get-status $c "$rps" "$p50" "$p99" "$(mem)"
  read -r rps p50 p99 < <(run http://127.0.0.1:18800/openapi/controller/main-volume $c '{"data":{"mainVolume":50}}' "$token")
  printf '%-14s %5s %12s %10s %10s  %s\n' main-volume $c "$rps" "$p50" "$p99" "$(mem)"
  read -r rps p50 p99 < <(run http://127.0.0.1:18800/openapi/controller/get-status $c "" "")
  printf '%-14s %5s %12s %10s %10s  %s\n' refused $c "$rps" "$p50" "$p99" "$(mem)"
done
# Each login from this address replaces the session: the logins come last.
for c in 1 16 64; do
  read -r rps p50 p99 < <(run http://127.0.0.1:18800/openapi/system/login $c "$login_body" "")
  printf '%-14s %5s %12s %10s %10s  %s\n' login $c "$rps" "$p50" "$p99" "$(mem)"
done
for c in 1 16 64; do
  awk -v a="${getstatus[$c]}" -v b="${ceiling[$c]}" -v c=$c \
    'BEGIN { if (b > 0) printf "get-status / ceiling at %d connections: %.2f\n", c, a / b }'
done
echo "zemp_api after the runs: $(mem)"
sleep 2
echo "zemp_api 2 s later: $(mem)"
