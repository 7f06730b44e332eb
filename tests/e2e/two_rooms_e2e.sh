#!/usr/bin/env bash
# Two rooms on one machine. In one network namespace the second controller
# finds the first one's fixed ports taken: it exits non-zero naming the port
# and the first controller, which keeps running. Each in a namespace of its
# own, both run and a web page's settings sent to room A land only in A.
set -u
bin=$1
src=$2
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up

rootA=$root
rootB=$work/boardB
bash "$src/scripts/make_board_root.sh" "$rootB" >/dev/null
alive() { kill -0 "$1" 2>/dev/null; }
# listening PID: the fixed ports of the controller PID are bound in its namespace.
listening() {
  local udp tcp
  udp=$(nsenter -t "$1" -n ss -Hlun) && tcp=$(nsenter -t "$1" -n ss -Hltn) || return 1
  grep -q "0.0.0.0:8205 " <<<"$udp" && grep -q "127.0.0.1:8306 " <<<"$udp" && grep -q "127.0.0.1:18000 " <<<"$tcp"
}

# One namespace: A, then B.
"$bin" >"$work/a.out" 2>&1 &
pidA=$!
pids+=($pidA)
check "room A binds its fixed ports" 'wait_for "listening $pidA" 30'
BOARD_ROOT=$rootB "$bin" >"$work/b.out" 2>&1 &
pidB=$!
pids+=($pidB)
check "room B ends by itself" 'wait_for "! alive $pidB" 60'
wait "$pidB"
statusB=$?
check "room B exits non-zero" '[ "$statusB" -ne 0 ]'
# comm is cut to 15 characters.
check "room B names the port and room A" \
  'grep -Eq "Error:  (UDP port (0\.0\.0\.0:8205|127\.0\.0\.1:8306)|TCP port 127\.0\.0\.1:18000) is taken by central_control \(pid $pidA\)" "$work/b.out"'
check "room A still runs" 'alive $pidA && listening $pidA'
kill "$pidA"
wait "$pidA" 2>/dev/null

# Two namespaces: both run.
start_in_ns() { BOARD_ROOT=$1 unshare -n bash -c 'ip link set lo up && exec "$0"' "$bin" >"$2" 2>&1 & }
start_in_ns "$rootA" "$work/a2.out"
pidA=$!
pids+=($pidA)
start_in_ns "$rootB" "$work/b2.out"
pidB=$!
pids+=($pidB)
check "room A runs in its namespace" 'wait_for "listening $pidA" 30'
check "room B runs in its namespace" 'wait_for "listening $pidB" 30'
devA=$rootA/opt/smp86xx/devcfg
devB=$rootB/opt/smp86xx/devcfg
# The room name's first 11 bytes.
name_in() { head -c 11 "$1" | tr -d '\0'; }
check "both main settings exist" 'wait_for "[ -s $devA ] && [ -s $devB ]" 30'

# The main settings (type 0) with a new name, sent to 127.0.0.1:8306 in A's
# namespace; the tick writes them back into devcfg.
head -c 480 "$devA" >"$work/main"
{ printf 'room A only'; head -c 21 /dev/zero; } | dd of="$work/main" conv=notrunc status=none
{ printf '\x00'; cat "$work/main"; } >"$work/dg"
nsenter -t "$pidA" -n bash -c 'cat "$0" >/dev/udp/127.0.0.1/8306' "$work/dg"
check "the setting lands in A's devcfg" 'wait_for "[ \"\$(name_in $devA)\" = \"room A only\" ]" 30'
check "B's devcfg does not have it" '[ "$(name_in "$devB")" != "room A only" ]'
check "both rooms still run" 'alive $pidA && alive $pidB'
check "neither room reports a taken port" '! grep -q "is taken by" "$work/a2.out" "$work/b2.out"'

[ $fail -eq 0 ] && echo "two_rooms_e2e passed"
exit $fail
