#!/usr/bin/env bash
# The open-API service's control operations against the real controller, in a
# network namespace of its own, without HTTP or a login: power-on reaches the
# room's outputs like the panel key, main volume 50 arrives as 31 on the
# audio processors and in the next status report.
set -u
if [ -z "${OPENAPI_OPS_NETNS:-}" ]; then
  OPENAPI_OPS_NETNS=1 exec unshare -n bash "$0" "$@"
fi
bin=$1
probe=$2
ctl=$3
src=$4
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up

"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the local server listens" 'wait_for "ss -Hltn | grep -q \"127.0.0.1:18000 \""'
out() { "$ctl" GPIO GET "$1"; }
# The last full status report the probe printed.
last_status() { grep "^type=1 body=.*\"DevStatusUpdate\".*\"centrolController\"" "$1" | tail -n 1; }

# op OUT CONDITION ARGS...: runs one operation and reads the link until
# CONDITION (on OUT) holds; false if it does not in time.
op() {
  local out=$1 cond=$2
  shift 2
  run_until "$out" "$cond" "$probe" 18000 120000 "$@"
}
holds() { last_status "$1" | grep -q "\"mainAudVol\": *$2\b"; }

check "the room starts off" '[ "$(out 14)" = 0 ] && [ "$(out 12)" = 0 ]'
op "$work/on" 'grep -q "^code=" "$work/on"' power-on
check "power-on is sent" 'grep -qx "code=0" "$work/on"'
check "decoder output 14 on" 'wait_for "[ \"\$(out 14)\" = 1 ]"'
check "outlet 0 on" 'wait_for "[ \"\$(out 12)\" = 1 ]"'

before=$("$ctl" PT2314 GET A)
check "the next status report holds 31" 'op "$work/vol" "holds $work/vol 31" main-volume 50'
check "main volume is sent" 'grep -qx "code=0" "$work/vol"'
check "the audio processor took the new volume" 'wait_for "[ \"\$(\"$ctl\" PT2314 GET A)\" != \"$before\" ]"'

check "a negative volume arrives as 0, not as a wrapped byte" 'op "$work/low" "holds $work/low 0" main-volume -10'

check "the controller is still running" 'kill -0 ${pids[0]}'
[ $fail -eq 0 ] || { echo "--- controller output"; tail -40 "$work/cc.out"; }
exit $fail
