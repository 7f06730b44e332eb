#!/usr/bin/env bash
# The local link of the running controller, in a network namespace of its
# own: the keep-alive echo, frames whatever the writes, an oversized frame
# discarded, one client at a time, and the connect-time snapshot row run on
# the tick after each connection.
set -u
if [ -z "${LOCAL_LINK_NETNS:-}" ]; then
  LOCAL_LINK_NETNS=1 exec unshare -n bash "$0" "$@"
fi
bin=$1
probe=$2
src=$3
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up

ka=7e000200007e
snapshots() { grep -c "gLocalServerConnetcCntStateSendFlag\." "$work/cc.out"; }
# Lines of a probe's output that are keep-alive answers.
keep_alives() { grep -cx "$ka type=2 body=" "$1"; }
# Every frame received is a keep-alive or a JSON message.
well_formed() { ! grep -v -e " type=2 body=$" -e " type=1 body={" "$1" | grep -q .; }

"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the local server listens on 127.0.0.1:18000" 'wait_for "ss -Hltn | grep -q \"127.0.0.1:18000 \"" 5'

"$probe" 18000 2500 $ka >"$work/p1"
check "the keep-alive comes back byte-identical" '[ "$(keep_alives "$work/p1")" = 1 ]'
check "every frame received is well formed" 'well_formed "$work/p1"'
check "the snapshot row runs on the tick after connecting" 'wait_for "[ \$(snapshots) -ge 1 ]" 3'
first=$(snapshots)

"$probe" 18000 1000 "$ka$ka" >"$work/p2"
check "two frames in one write are both answered" '[ "$(keep_alives "$work/p2")" = 2 ]'
"$probe" 18000 1000 7e0002 0000 7e >"$work/p3"
check "a frame split over three writes is answered once" '[ "$(keep_alives "$work/p3")" = 1 ]'
check "a new connection runs the snapshot row again" 'wait_for "[ \$(snapshots) -gt $first ]" 3'

big=$(head -c 35000 /dev/zero | tr '\0' a | od -An -v -tx1 | tr -d ' \n')
"$probe" 18000 1500 "7e$big" "$big" $ka >"$work/p4"
check "an oversized frame is discarded and the link goes on" '[ "$(keep_alives "$work/p4")" = 1 ]'
check "the discarded frame is reported" 'grep -q "Error:  local server frame over 65535 bytes dropped" "$work/cc.out"'

# A holds the link for 3 s; B connects meanwhile and gets its answer only
# after A has gone.
"$probe" 18000 3000 $ka >"$work/pa" &
pa=$!
sleep 0.5
"$probe" 18000 6000 $ka >"$work/pb" &
pb=$!
sleep 1
check "the first client is served" '[ "$(keep_alives "$work/pa")" = 1 ]'
check "the second client gets nothing while the first is connected" '[ ! -s "$work/pb" ]'
wait $pa
check "the second client is answered once the first has closed" 'wait_for "[ \$(keep_alives $work/pb) = 1 ]" 3'
wait $pb

check "the controller is still running" 'kill -0 ${pids[0]}'
[ $fail -eq 0 ] || { echo "--- controller output"; tail -40 "$work/cc.out"; }
exit $fail
