#!/usr/bin/env bash
# zemp_api against the stand-in main program in real time: the snapshot is
# taken, keep-alives come every 3 s, the status poll every 10 s, and once the
# stand-in goes silent the link is dropped 18 s after the last answered
# keep-alive and dialled again at once.
set -u
zemp=$1
sim=$2
src=$3
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up

mkfifo "$work/sim.in"
"$sim" --snapshot "$src/tests/sim/local_link/snapshot.jsonl" --record "$work/frames" <"$work/sim.in" >"$work/sim.out" 2>&1 &
pids+=($!)
exec 7>"$work/sim.in"
"$zemp" >"$work/zemp.out" 2>&1 &
pids+=($!)
dials() { grep -ao "connect 127.0.0.1:18000 success" "$work/zemp.out" | wc -l; }
check "zemp_api connects" 'wait_for "[ \$(dials) -ge 1 ]"'
check "keep-alives and the status poll arrive" \
  'wait_for "grep -q \"^2 \" $work/frames && grep -q GetStatus $work/frames"'
echo silent >&7
t0=$(date +%s)
check "the silent link is dropped and dialled again" 'wait_for "[ \$(dials) -ge 2 ]" 60'
took=$(($(date +%s) - t0))
echo "redialled ${took} s after the stand-in went silent"
check "after the 18 s time-out, not before" '[ $took -ge 14 ] && [ $took -le 22 ]'
check "the time-out is logged" 'grep -aq "KeepAlive TimeOut" "$work/zemp.out"'

if [ $fail -ne 0 ]; then for f in "$work"/*.out; do echo "== $f"; tail -c 3000 "$f"; done; fi
[ $fail -eq 0 ] && echo "oapi_link_silence_e2e passed"
exit $fail
