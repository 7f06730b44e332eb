#!/usr/bin/env bash
# The offline schedule on the real program without a server: an entry due
# 5 s after start with action 1 (power on) switches the room on, with its
# event-log line and the panel's power LED.
set -u
bin=$1
panel=$2
roomcfg=$3
src=$4
. "$src/tests/e2e/e2e_lib.sh"
# The entry holds whole seconds: due at the start of the fifth second on.
due=$(((${EPOCHREALTIME%.*} + 5) * 1000))
"$roomcfg" --event-log --offline-entry 5 1 >/dev/null
"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the panel attaches" 'start_panel panel "$panel" --type 1'
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out"'
check "the room is off before the entry is due" '! grep -q "\[03 02 00 01\]" $work/panel.out'
check "power LED on" 'wait_for "grep -q \"\\[03 02 00 01\\]\" $work/panel.out"'
late=$((${EPOCHREALTIME/./} / 1000 - due))
echo "the power LED came ${late} ms after the entry was due"
# The entry runs on the first tick that sees it due, within a second or two
# on a loaded machine; the limit leaves room for a slow start.
check "not before it was due" '[ $late -ge 0 ]'
check "within 7 s of the due time" '[ $late -lt 7000 ]'
check "the event-log line" \
  'wait_for "grep -q \"\\[Sys Pwron Events\\] in offline_ctrl_proc_timer\" $root/opt/log/tarvo.log"'

if [ $fail -ne 0 ]; then for f in "$work"/*.out "$root/opt/log/tarvo.log"; do echo "== $f"; tail -c 3000 "$f"; done; fi
[ $fail -eq 0 ] && echo "offline_schedule_e2e passed"
exit $fail
