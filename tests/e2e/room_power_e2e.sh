#!/usr/bin/env bash
# The room powered on and off from the panel's power key on the real program:
# the panel simulator (an LCD panel) holds the key 1 s, the projector
# simulator listens on the projector port, the board's outputs are read
# through its control socket.
set -u
bin=$1
panel=$2
prjsim=$3
ctl=$4
roomcfg=$5
src=$6
. "$src/tests/e2e/e2e_lib.sh"
now() { date +%s.%N; }
# Board version 4: outlet 0 is output 12, the decoder board output 14.
"$roomcfg" --prj-linkage 1 --volumes 40 30 --ext-power-if 1 --ext-power-delay 4 --lock-delay 5 --projector-cmds \
  >/dev/null
"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the board is up" 'wait_for "[ -S $root/run/uart/ttyS2.sock ] && [ -S $root/run/uart/ttyS1.sock ]" 5'

# The projector simulator's lines, each with the time it arrived.
"$prjsim" > >(while IFS= read -r l; do echo "$(now) $l"; done >"$work/prj.out") 2>&1 &
pids+=($!)
mkfifo "$work/panel.in"
"$panel" --type 1 <"$work/panel.in" >"$work/panel.out" 2>&1 &
pids+=($!)
exec 7>"$work/panel.in"
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out" 8'
check "the projector port is attached" 'wait_for "grep -q \"projector on\" $work/prj.out" 5'
sleep 1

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

check "the room starts off" '[ "$(out 14)" = 0 ] && [ "$(out 12)" = 0 ]'
press_power
check "power LED on" 'wait_for "since | grep -q \"\\[03 02 00 01\\]\"" 3'
check "class-over LED off" 'wait_for "since | grep -q \"\\[03 02 35 00\\]\"" 3'
check "main and microphone volumes" \
  'wait_for "since | grep -q \"\\[03 29 00 28\\]\" && since | grep -q \"\\[03 29 01 1E\\]\"" 3'
check "decoder output 14 on" '[ "$(out 14)" = 1 ]'
check "outlet 0 on" '[ "$(out 12)" = 1 ]'
check "the electric lock opens, then closes after its 5 s" \
  '[ "$(out 17)" = 1 ] && sleep 2 && [ "$(out 17)" = 1 ] && wait_for "[ \"\$(out 17)\" = 0 ]" 6'

# Projector linkage: three open commands 5 s apart (the exact ticks are a unit
# test; here the times pass through the simulator's output, so allow 1 s).
check "the projector gets its open commands" 'wait_for "[ \$(grep -c \"rx 02 50 4F 4E 03\" $work/prj.out) -ge 3 ]" 20'
mapfile -t opens < <(grep "rx 02 50 4F 4E 03" "$work/prj.out" | awk '{print $1}')
gap1=$(echo "${opens[1]} - ${opens[0]}" | bc)
gap2=$(echo "${opens[2]} - ${opens[1]}" | bc)
echo "open commands ${gap1}s and ${gap2}s apart"
check "at the configured 5 s interval" \
  '[ "$(echo "$gap1 > 4 && $gap1 < 6 && $gap2 > 4 && $gap2 < 6" | bc)" = 1 ]'
check "the projector works" 'wait_for "grep -q \"\\[03 02 04 01\\]\" $work/panel.out" 40'

# Power-off with the same key.
press_power
check "decoder output 14 off" 'wait_for "[ \"\$(out 14)\" = 0 ]" 2'
t0=$(now)
check "power LED to off" 'wait_for "since | grep -q \"\\[03 02 00 03\\]\"" 3'
check "outlet 0 still on at once" '[ "$(out 12)" = 1 ]'
check "outlet 0 off after the 4 s delay" 'wait_for "[ \"\$(out 12)\" = 0 ]" 8'
t1=$(now)
delay=$(echo "$t1 - $t0" | bc)
echo "outlet 0 went off ${delay}s after power-off"
# The tick that starts the delay also counts its first second: 4 s end on
# the fourth tick after power-off, 3 to 4 s later.
check "not before the delay" '[ "$(echo "$delay > 2.5" | bc)" = 1 ]'
check "the projector closes from the tick" 'wait_for "grep -q \"rx 02 50 4F 46 03\" $work/prj.out" 10'
close_at=$(grep -m1 "rx 02 50 4F 46 03" "$work/prj.out" | awk '{print $1}')
echo "close command $(echo "$close_at - $t0" | bc)s after power-off"

if [ $fail -ne 0 ]; then for f in "$work"/*.out; do echo "== $f"; grep -v "RF device\|air-mode" "$f" | tail -c 4000; done; fi
[ $fail -eq 0 ] && echo "room_power_e2e passed"
exit $fail
