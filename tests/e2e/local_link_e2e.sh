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
probe_bin=$2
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
check "the local server listens on 127.0.0.1:18000" 'wait_for "ss -Hltn | grep -q \"127.0.0.1:18000 \""'

# probe OUT N HEX...: a client that sends the HEX writes and stays until N
# keep-alive answers have come (false if they do not come in time).
probe() {
  local out=$1 n=$2
  shift 2
  run_until "$out" "[ \$(keep_alives $out) -ge $n ]" "$probe_bin" 18000 120000 "$@"
}

check "the keep-alive comes back byte-identical" 'probe "$work/p1" 1 $ka && [ "$(keep_alives "$work/p1")" = 1 ]'
check "every frame received is well formed" 'well_formed "$work/p1"'
check "the snapshot row runs on the tick after connecting" 'wait_for "[ \$(snapshots) -ge 1 ]"'
first=$(snapshots)

check "two frames in one write are both answered" 'probe "$work/p2" 2 "$ka$ka" && [ "$(keep_alives "$work/p2")" = 2 ]'
check "a frame split over three writes is answered once" \
  'probe "$work/p3" 1 7e0002 0000 7e && [ "$(keep_alives "$work/p3")" = 1 ]'
check "a new connection runs the snapshot row again" 'wait_for "[ \$(snapshots) -gt $first ]"'

big=$(head -c 35000 /dev/zero | tr '\0' a | od -An -v -tx1 | tr -d ' \n')
check "an oversized frame is discarded and the link goes on" 'probe "$work/p4" 1 "7e$big" "$big" $ka'
check "the discarded frame is reported" 'grep -q "Error:  local server frame over 65535 bytes dropped" "$work/cc.out"'

# A holds the link; B connects meanwhile and gets its answer only after A
# has gone.
clients() { ss -Htn state established '( dport = :18000 )' | wc -l; }
"$probe_bin" 18000 120000 $ka >"$work/pa" &
pa=$!
pids+=($pa)
check "the first client is served" 'wait_for "[ \$(keep_alives $work/pa) = 1 ]"'
"$probe_bin" 18000 120000 $ka >"$work/pb" &
pb=$!
pids+=($pb)
check "the second client connects" 'wait_for "[ \$(clients) = 2 ]"'
# Time itself is the subject here: a second of the first client's hold.
sleep 1
check "the second client gets nothing while the first is connected" '[ ! -s "$work/pb" ]'
kill $pa
check "the second client is answered once the first has closed" 'wait_for "[ \$(keep_alives $work/pb) = 1 ]"'
kill $pb

check "the controller is still running" 'kill -0 ${pids[0]}'
[ $fail -eq 0 ] || { echo "--- controller output"; tail -40 "$work/cc.out"; }
exit $fail
