#!/usr/bin/env bash
# The class-over alarm and the cable clock on the real program, in real time:
# the USB-serial port serves the clock (its peer a pseudo-terminal at
# ttyUSB0), the alarm time is one minute. The clock gets its status frame,
# then a time frame every 6 s; a power-on from the panel's key sounds the
# alarm about 60 s later and the room powers off about 60 s after that.
set -u
bin=$1
panel=$2
prjsim=$3
roomcfg=$4
src=$5
. "$src/tests/e2e/e2e_lib.sh"

"$roomcfg" --usb-serial 3 --class-over-alarm 1 >/dev/null
"$prjsim" --link "$root/dev/ttyUSB0" --stamp >"$work/clock.out" 2>&1 &
pids+=($!)
check "the clock is attached" 'wait_for "grep -q \"projector on\" $work/clock.out"'
"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the panel attaches" 'start_panel panel "$panel" --type 1'
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out"'

status="79 3D 00 00 01 00 00 00 00 3E 79"
check "the clock gets the status frame" 'wait_for "grep -q \"rx $status\" $work/clock.out"'
# Time frames: 79 36, five zero bytes, seven time bytes, the sum, 79.
time_frames() { grep -o "^[0-9]* rx .*79 36 00 00 00 00 00" "$work/clock.out" | cut -d' ' -f1; }
check "then time frames" 'wait_for "[ \$(time_frames | wc -l) -ge 3 ]" 60'
mapfile -t stamps < <(time_frames)
gap=$((stamps[2] - stamps[1]))
echo "time frames ${gap} ms apart"
# Six ticks; each may come late on a loaded machine, or early after one that waited.
check "every 6 s" '[ $gap -ge 4000 ] && [ $gap -le 9000 ]'
check "the status frame only once" '[ $(grep -c "$status" "$work/clock.out") = 1 ]'

mark=$(wc -l <"$work/panel.out")
since() { tail -n +$((mark + 1)) "$work/panel.out"; }
echo "key 3 1" >&7
sleep 1.2
echo "key 3 0" >&7
check "power LED on" 'wait_for "since | grep -q \"\\[03 02 00 01\\]\""'
on=${EPOCHREALTIME/./}
check "the class-over alarm sounds" 'wait_for "since | grep -q \"\\[02 44 01\\]\"" 120'
alarm=${EPOCHREALTIME/./}
echo "alarm $(((alarm - on) / 1000)) ms after the power-on"
check "about a minute after the power-on" '[ $(((alarm - on) / 1000000)) -ge 50 ]'
check "the room powers off" 'wait_for "since | grep -q \"\\[03 02 00 03\\]\"" 120'
off=${EPOCHREALTIME/./}
echo "power-off $(((off - alarm) / 1000)) ms after the alarm"
check "about a minute after the alarm" '[ $(((off - alarm) / 1000000)) -ge 50 ]'

[ "$fail" = 0 ] || { echo "--- controller"; tail -n 40 "$work/cc.out"; echo "--- clock"; tail -n 10 "$work/clock.out"; echo "--- panel"; since | tail -n 20; }
exit $fail
