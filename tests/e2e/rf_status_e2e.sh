#!/usr/bin/env bash
# An RF device's status report on the real program: the LCD panel simulator
# in the new protocol plays the panel's radio, the server is offline; the
# device comes online and the panel gets the local actions (0x20) and the
# control map (0x30).
set -u
bin=$1
panel=$2
src=$3
. "$src/tests/e2e/e2e_lib.sh"

"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the panel attaches" 'start_panel panel "$panel" --type 1'
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out"'

check "entry 5 is not on before the report" '! grep -qE "\[23 20 00 20 ([0-9A-F]{2} ){5}C9 " $work/panel.out'
# Device 5 reports itself on with local action (status 0x49).
echo "frame 0F A0 05 0C 49 00 00 01 00 3C 00 0A 00 00 00 00" >&7
# Byte 4 + id of each map: entry 5 is the tenth byte.
check "local actions with entry 5 on" \
  'wait_for "grep -qE \"\\[23 20 00 20 ([0-9A-F]{2} ){5}C9 \" $work/panel.out"'
check "control map with device 5 online, server offline" \
  'wait_for "grep -qE \"\\[23 30 00 20 ([0-9A-F]{2} ){5}C0 \" $work/panel.out"'
check "the controller still runs" 'kill -0 ${pids[0]}'
check "no sanitizer report from the controller" '! grep -qE "WARNING: ThreadSanitizer|ERROR: AddressSanitizer|runtime error" $work/cc.out'

if [ $fail -ne 0 ]; then for f in "$work"/*.out; do echo "== $f"; grep -v "<< LED" "$f" | tail -c 3000; done; fi
[ $fail -eq 0 ] && echo "rf_status_e2e passed"
exit $fail
