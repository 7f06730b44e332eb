#!/usr/bin/env bash
# The web pages' programs under lighttpd with the running main program, in a
# network namespace of its own (not run by ctest with the default figures).
# 1. The getters (recorderget, extaudioget, networkget, advancedget, miceqget,
#    sensorsget, vlantableget, systemget) in turn, from CLIENTS connections
#    (default 8) of wrk for SECONDS (default 60), with Basic authentication.
#    Goals: at least 100 answers a second, p99 at most 200 ms, every answer
#    200 and a JSON object.
# 2. SETTERS clients (default 8) each submitting ROUNDS (default 50) distinct
#    recorder forms to recorderset at once, while a reader reads
#    opt/smp86xx/thirdReccfg over and over. Goals: every answer is
#    {"success":"true"}; every read finds the whole of one submitted record
#    (the bytes recorderset writes for one of the forms, as found by running it
#    on a scratch board root beforehand) and never a missing file.
# CHECK_ONLY=1 skips part 1 and the program's pause after each submission:
# the functional half, for ctest.
#   [CLIENTS=8] [SETTERS=8] [ROUNDS=50] bash bench/cgi_load.sh [BUILD_DIR] [SECONDS]
set -u
if [ -z "${LOAD_NETNS:-}" ]; then
  LOAD_NETNS=1 exec unshare -n bash "$0" "$@"
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
secs=${2:-60}
clients=${CLIENTS:-8}
setters=${SETTERS:-8}
rounds=${ROUNDS:-50}
check_only=${CHECK_ONLY:-}
for tool in lighttpd curl python3; do
  command -v $tool >/dev/null || { echo "Error:  $tool is missing (scripts/install.sh)"; exit 1; }
done
[ -n "$check_only" ] || command -v wrk >/dev/null || { echo "Error:  wrk is missing (scripts/install.sh)"; exit 1; }
. "$src/bench/load_lib.sh"
cgi=$build/bin/cgi
rec=$opt/thirdReccfg

# form C R: the recorder form of client C, round R (a baud-rate index the
# controller keeps, so its own write-back is the same record).
form() { printf 'recenable=on&linkenable=on&rec_type=load%d&baund_rate=3&open_cmd=%02X%02X&close_cmd=0C%02X' \
  "$1" "$1" "$2" "$2"; }
# The bytes recorderset writes for each form, from a scratch board root,
# before the controller runs (each run sends its datagram too).
scratch=$work/scratch
mkdir -p "$scratch/opt/smp86xx" "$work/expected"
for ((c = 0; c < setters; c++)); do
  for ((r = 0; r < rounds; r++)); do
    f=$(form $c $r)
    BOARD_ROOT=$scratch REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded \
      CONTENT_LENGTH=${#f} CGI_TEST_SLEEP_MS=0 "$cgi/recorderset" <<<"$f" >/dev/null
    cp "$scratch/opt/smp86xx/thirdReccfg" "$work/expected/$c.$r"
  done
done
[ "$(ls "$work/expected" | wc -l)" = $((setters * rounds)) ] || { echo "Error:  recorderset did not run offline"; exit 1; }

start_controller
[ -n "$check_only" ] && export CGI_TEST_SLEEP_MS=0
url=$(bash "$src/scripts/web_server.sh" start "$BOARD_ROOT" "$cgi") || exit 1
pids+=("$(cat "$BOARD_ROOT/run/lighttpd.pid")")
await "curl -sf -u admin:admin -o /dev/null ${url}recorderget" "lighttpd to serve the getters"

if [ -z "$check_only" ]; then
  cat >"$work/getters.lua" <<'LUA'
local paths = {"recorderget", "extaudioget", "networkget", "advancedget", "miceqget", "sensorsget",
               "vlantableget", "systemget"}
local threads = {}
local n = 0
bad = 0
wrk.headers["Authorization"] = "Basic YWRtaW46YWRtaW4="
function setup(thread) table.insert(threads, thread) end
function request()
  n = n + 1
  return wrk.format("GET", wrk.path .. paths[(n % #paths) + 1])
end
function response(status, headers, body)
  if status ~= 200 or string.sub(body, 1, 1) ~= "{" then bad = bad + 1 end
end
function done(summary, latency, requests)
  local b = 0
  for _, t in ipairs(threads) do b = b + t:get("bad") end
  io.write(string.format("bad answers: %d\n", b))
end
LUA
  echo "getters: $clients connections for $secs s, load average before: $(load_avg)"
  l0=$(ticks "$(cat "$BOARD_ROOT/run/lighttpd.pid")")
  out=$(wrk -t $((clients < 4 ? clients : 4)) -c "$clients" -d "${secs}s" --latency -s "$work/getters.lua" \
    "${url%/}/")
  echo "$out" | sed 's/^/  /'
  rps=$(echo "$out" | awk '/^Requests\/sec/ {printf "%d", $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {v = $2; n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /[0-9]s$/) n *= 1000;
    printf "%.1f", n}')
  total=$(echo "$out" | awk '/requests in/ {print $1}')
  bad=$(echo "$out" | awk '/^bad answers:/ {print $3}')
  errors=$(echo "$out" | awk '/Socket errors|Non-2xx/' | wc -l)
  echo "getters: $rps answers/s, p99 $p99 ms, $total answers, $bad bad; load average after: $(load_avg)"
  goal "at least 100 getter answers a second ($rps)" '[ "${rps:-0}" -ge 100 ]'
  goal "getter p99 at most 200 ms ($p99 ms)" 'awk -v p="${p99:-9999}" "BEGIN {exit !(p <= 200)}"'
  goal "every getter answer is 200 and a JSON object ($bad bad, $errors error lines)" \
    '[ "${bad:-1}" = 0 ] && [ "$errors" = 0 ]'
fi

# The reader: every read of the record, until told to stop; prints reads,
# missing, and reads that are no submitted record. It marks its first read,
# and the writers start only then.
curl -s -u admin:admin --data-raw "$(form 0 0)" "${url}recorderset" >/dev/null
await "cmp -s $rec $work/expected/0.0" "the first record"
python3 - "$rec" "$work/expected" "$work/stop" "$work/reader.ready" >"$work/reader.out" <<'PY' &
import os, sys
path, exp, stop, ready = sys.argv[1:5]
want = set()
for name in os.listdir(exp):
    with open(os.path.join(exp, name), "rb") as f:
        want.add(f.read())
reads = missing = foreign = 0
seen = set()
while not os.path.exists(stop):
    try:
        with open(path, "rb") as f:
            b = f.read()
    except FileNotFoundError:
        missing += 1
        continue
    reads += 1
    if reads == 1:
        open(ready, "w").close()
    if b in want:
        seen.add(b)
    else:
        foreign += 1
print(reads, missing, foreign, len(seen))
PY
reader=$!
pids+=($reader)
await "[ -e $work/reader.ready ]" "the reader's first read" 60

echo "recorderset: $setters clients x $rounds forms at once, load average before: $(load_avg)"
t0=$(now_ms)
setter_pids=()
for ((c = 0; c < setters; c++)); do
  (for ((r = 0; r < rounds; r++)); do
    curl -s -u admin:admin --max-time 60 --data-raw "$(form $c $r)" "${url}recorderset"
    echo
  done >"$work/answers.$c") &
  setter_pids+=($!)
done
wait "${setter_pids[@]}"
took=$(($(now_ms) - t0))
# The controller keeps writing back what it received for a while.
sleep 2
touch "$work/stop"
wait $reader
read -r reads missing foreign seen <"$work/reader.out"
ok=$(cat "$work"/answers.* | grep -cx '{"success":"true"}')
echo "recorderset: $ok of $((setters * rounds)) answered {\"success\":\"true\"} in $took ms;" \
  "the reader read the file $reads times: $seen distinct submitted records, $foreign other contents, $missing times missing"
goal "every recorderset succeeds ($ok of $((setters * rounds)))" '[ "$ok" = $((setters * rounds)) ]'
goal "every read is one submitted record ($foreign other, $missing missing, $reads reads)" \
  '[ "$foreign" = 0 ] && [ "$missing" = 0 ] && [ "$reads" -gt 0 ]'
goal "the controller still runs" 'kill -0 $cc'
finish cgi_load
