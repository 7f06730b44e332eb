#!/usr/bin/env bash
# The RS485 sensors on the real program: the sensor simulator plays a RENKE
# type-7 sensor at address 1 on the USB-serial adapter, the panel simulator an
# LCD panel. The sensor is asked at 9600 baud, its readings reach the panel's
# environment frame, and the controller carries on when the adapter is
# unplugged.
set -u
bin=$1
panel=$2
modbus=$3
roomcfg=$4
src=$5
. "$src/tests/e2e/e2e_lib.sh"

"$roomcfg" --usb-serial 4 --env-sensor 1 3 1 5 >/dev/null
mkfifo "$work/modbus.in"
"$modbus" --sensor 1:1:3:0292,00FA,0,0,0,0,012C <"$work/modbus.in" >"$work/modbus.out" 2>&1 &
pids+=($!)
exec 8>"$work/modbus.in"
check "the adapter is plugged" 'wait_for "grep -q \"sensors on\" $work/modbus.out"'
"$bin" >"$work/cc.out" 2>&1 &
cc=$!
pids+=($cc)
check "the panel attaches" 'start_panel panel "$panel" --type 1'
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out"'

check "the sensor is asked at 9600 baud" \
  'wait_for "grep -q \"req 01 03 00 00 00 07 04 08 speed 9600 stop 1\" $work/modbus.out"'
check "and answers" 'wait_for "grep -q \"^ans 01 03 0E\" $work/modbus.out"'

# The readings are valid once the cycle has ended (a second of silence after
# the answer). The first type report configured the panel before that; its
# configuration request (0x86) brings the environment frame again.
env_frame="21 43 40 FA 42 92 80 00 01 2C$(printf ' 00%.0s' $(seq 24))"
ask_until_env() {
  echo "frame 01 86" >&7
  sleep 0.5
  grep -q "\[$env_frame\]" "$work/panel.out"
}
check "the panel gets the readings" 'wait_for ask_until_env'

echo quit >&8
check "the adapter is unplugged" 'wait_for "! [ -e $root/dev/ttyUSB0 ]"'
sleep 2
check "the controller carries on" 'kill -0 $cc'

[ "$fail" = 0 ] || { echo "--- controller"; tail -n 40 "$work/cc.out"; echo "--- sensors"; cat "$work/modbus.out"; echo "--- panel"; grep -a " 43 " "$work/panel.out" | tail -n 5; }
exit $fail
