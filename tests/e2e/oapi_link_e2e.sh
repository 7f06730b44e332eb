#!/usr/bin/env bash
# zemp_api beside the real controller: the link comes up, the status cache
# fills from the connect-time snapshot, and a volume change made on the
# simulated panel (room on, PC source) shows in the cache with the state
# report it causes. The cache is read from zemp_api's debug lines
# ("status cache: " and the legacy status view after each report).
set -u
bin=$1
zemp=$2
panel=$3
roomcfg=$4
src=$5
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up

"$roomcfg" --volumes 40 30 >/dev/null
"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the board is up" 'wait_for "[ -S $root/run/uart/ttyS2.sock ]"'
check "the panel attaches" 'start_panel panel "$panel" --type 1'
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out"'

ZEMP_API_DEBUG=1 "$zemp" >"$work/zemp.out" 2>&1 &
pids+=($!)
cache() { grep -a "status cache: " "$work/zemp.out" | tail -n 1; }
# A member of the latest cached status (the view is logged with escaped quotes).
member() { cache | grep -o "$1"'\\*":[0-9]*' | grep -o '[0-9]*$'; }
main_vol() { member mainAudVol; }
check "zemp_api connects" 'wait_for "grep -aq \"connect 127.0.0.1:18000 success\" $work/zemp.out"'
check "the base information arrives" 'wait_for "grep -aq \"Id:[0-9A-Za-z]\" $work/zemp.out"'
check "the status cache fills from the snapshot" 'wait_for "cache | grep -q systemState"'

press() {
  echo "key $1 1" >&7
  sleep "${2:-0.2}"
  echo "key $1 0" >&7
}
press 3 1.2
check "the room is on" 'wait_for "[ \"\$(member systemState)\" = 1 ]"'
# The source key, then the volume key once the panel has the source's answer.
lines=$(wc -l <"$work/panel.out")
press 11
check "the panel gets the source key's answer" 'wait_for "[ \$(wc -l <$work/panel.out) -gt $lines ]"'
before=$(main_vol)
echo "main volume in the cache before the key: $before"
n=$(grep -ac "status cache: " "$work/zemp.out")
press 7
check "a volume key changes the cached main volume" 'wait_for "[ \"\$(main_vol)\" != \"$before\" ]"'
echo "main volume in the cache after the key: $(main_vol)"
# The first cached status after the key that holds the new volume is one
# of the first two: the key's report, not a poll later (reports of the
# room's own timers may come in between at any time).
new_at() {
  grep -a "status cache: " "$work/zemp.out" | tail -n +$((n + 1)) | grep -o 'mainAudVol\\*":[0-9]*' |
    grep -o '[0-9]*$' | grep -n -v -x "$before" | head -n 1 | cut -d: -f1
}
check "with the report the change caused, not a later poll" '[ "$(new_at)" -le 2 ]'
check "zemp_api is still running" 'kill -0 ${pids[2]}'

if [ $fail -ne 0 ]; then for f in "$work"/*.out; do echo "== $f"; tail -c 3000 "$f"; done; fi
[ $fail -eq 0 ] && echo "oapi_link_e2e passed"
exit $fail
