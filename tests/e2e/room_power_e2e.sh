#!/usr/bin/env bash
# The room powered on and off from the panel's power key on the real program:
# the panel simulator (an LCD panel) holds the key 1 s, the projector
# simulator listens on the projector port, the board's outputs are read
# through its control socket. Intervals are measured on one clock that the
# shell's own delays do not touch: the projector simulator stamps each burst
# with the monotonic time it read it, the simulated board its pin changes.
set -u
bin=$1
panel=$2
prjsim=$3
ctl=$4
roomcfg=$5
src=$6
. "$src/tests/e2e/e2e_lib.sh"
# Board version 4: outlet 0 is output 12, the decoder board output 14.
"$roomcfg" --prj-linkage 1 --volumes 40 30 --ext-power-if 1 --ext-power-delay 4 --lock-delay 5 --projector-cmds \
  >/dev/null
"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the board is up" 'wait_for "[ -S $root/run/uart/ttyS2.sock ] && [ -S $root/run/uart/ttyS1.sock ]"'

# The projector simulator's lines, each stamped with the time (ms) it read
# the burst.
"$prjsim" --stamp >"$work/prj.out" 2>&1 &
pids+=($!)
check "the panel attaches" 'start_panel panel "$panel" --type 1'
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out"'
check "the projector port is attached" 'wait_for "grep -q \"projector on\" $work/prj.out"'

# The panel lines written since the last press().
mark=0
since() { tail -n +$((mark + 1)) "$work/panel.out"; }
press_power() {
  mark=$(wc -l <"$work/panel.out")
  echo "key 3 1" >&7
  sleep 1.2
  echo "key 3 0" >&7
}
out() { "$ctl" GPIO GET "$1"; }
# The board's time (ms) of the latest change of output $1 to level $2.
changed_at() { "$ctl" GPIO HISTORY "$1" | tr ' ' '\n' | grep "^$2@" | tail -n 1 | cut -d@ -f2; }

check "the room starts off" '[ "$(out 14)" = 0 ] && [ "$(out 12)" = 0 ]'
press_power
check "power LED on" 'wait_for "since | grep -q \"\\[03 02 00 01\\]\""'
check "class-over LED off" 'wait_for "since | grep -q \"\\[03 02 35 00\\]\""'
check "main and microphone volumes" \
  'wait_for "since | grep -q \"\\[03 29 00 28\\]\" && since | grep -q \"\\[03 29 01 1E\\]\""'
check "decoder output 14 on" '[ "$(out 14)" = 1 ]'
check "outlet 0 on" '[ "$(out 12)" = 1 ]'
# The lock's 5 s end on the fifth tick after power-on, 4 to 5 s after it
# opened; the board's times of both changes hold however late this runs.
# Ticks posted while the power-on itself runs wait in the manager's queue
# and run at once after it: on a loaded machine the power-on takes seconds
# (from the decoder output, near its start, to the lock, near its end), and
# the lock closes that much earlier.
check "the electric lock opens" '[ -n "$(changed_at 17 1)" ]'
check "then closes" 'wait_for "[ \"\$(out 17)\" = 0 ]"'
lock_open=$(($(changed_at 17 0) - $(changed_at 17 1)))
power_on=$(($(changed_at 17 1) - $(changed_at 14 1)))
echo "the lock was open ${lock_open} ms; the power-on took ${power_on} ms from the decoder to the lock"
check "after its 5 s, less the ticks queued during the power-on" '[ $lock_open -gt $((3500 - power_on)) ]'

# Projector linkage: three open commands 5 s apart, five ticks of the
# manager (the exact ticks are a unit test). The one-second tick runs one
# period after the pass of the timer task that ran it, so each tick may come
# up to one pass late and that lateness adds up; on a loaded machine a pass
# can lag by a few hundred ms, so five ticks may take up to 7.5 s. A tick
# that waited in the manager's queue can also run up to a second early
# against the one before it. Hence 4 s to 7.5 s; the first interval, like
# the lock, also less the ticks queued during the power-on.
# This board sends each command twice, on the projector port and some 90 ms
# later switched to the HDBaseT projector; the simulator prints a burst once
# 100 ms pass without bytes, so on a loaded machine one send can show as two
# lines. Lines less than 2 s after the one before belong to the same send.
open_sends() { grep "rx 02 50 4F 4E 03" "$work/prj.out" | awk '{ if (NR == 1 || $1 - last > 2000) print $1; last = $1 }'; }
check "the projector gets its open commands" 'wait_for "[ \$(open_sends | wc -l) -ge 3 ]" 60'
mapfile -t opens < <(open_sends)
gap1=$((opens[1] - opens[0]))
gap2=$((opens[2] - opens[1]))
echo "open commands ${gap1} ms and ${gap2} ms apart"
check "at the configured 5 s interval" \
  '[ $gap1 -gt $((4000 - power_on)) ] && [ $gap1 -lt 7500 ] && [ $gap2 -gt 4000 ] && [ $gap2 -lt 7500 ]'
check "the projector works" 'wait_for "grep -q \"\\[03 02 04 01\\]\" $work/panel.out" 60'

# Power-off with the same key.
press_power
check "decoder output 14 off" 'wait_for "[ \"\$(out 14)\" = 0 ]"'
check "power LED to off" 'wait_for "since | grep -q \"\\[03 02 00 03\\]\""'
# Read before the first tick after power-off can have run: the pin history
# shows whether outlet 0 went off at once, however late this check runs.
check "outlet 0 still on at once" '[ "$(out 12)" = 1 ] || [ "$(changed_at 12 0)" -gt "$(changed_at 14 0)" ]'
check "outlet 0 off after the 4 s delay" 'wait_for "[ \"\$(out 12)\" = 0 ]"'
t0=$(changed_at 14 0)
delay=$(($(changed_at 12 0) - t0))
echo "outlet 0 went off ${delay} ms after power-off"
# The tick that starts the delay also counts its first second: 4 s end on
# the fourth tick after power-off, 3 to 4 s later (later still on a loaded
# machine). Both times are the board's own, so only a power-off that waited
# in the manager's queue while its ticks were posted can shorten it.
check "not before the delay" '[ $delay -gt 2500 ]'
check "the projector closes from the tick" 'wait_for "grep -q \"rx 02 50 4F 46 03\" $work/prj.out"'
close_at=$(grep -m1 "rx 02 50 4F 46 03" "$work/prj.out" | awk '{print $1}')
echo "close command $((close_at - t0)) ms after power-off"

if [ $fail -ne 0 ]; then for f in "$work"/*.out; do echo "== $f"; grep -v "RF device\|air-mode" "$f" | tail -c 4000; done; fi
[ $fail -eq 0 ] && echo "room_power_e2e passed"
exit $fail
