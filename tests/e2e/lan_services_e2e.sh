#!/usr/bin/env bash
# LAN services of the real program on a simulated board with a VLAN switch
# and an SFP port (board version 7): a web VLAN table reaches the LCD panel
# simulator in the board's port order, and the time task runs a stand-in
# ntpdate with the time server of the network page while no server is online.
set -u
bin=$1
panel=$2
src=$3
. "$src/tests/e2e/e2e_lib.sh"
sed -i 's/^hw_version = .*/hw_version = 7/' "$root/sim/board.conf"

# The stand-in prints each argument it was given in brackets.
mkdir -p "$root/usr/sbin"
printf '#!/bin/sh\nfor a in "$@"; do echo "[$a]"; done >> %s\n' "$work/ntpdate.args" >"$root/usr/sbin/ntpdate"
chmod 755 "$root/usr/sbin/ntpdate"
mkdir -p "$root/opt/smp86xx/config"
printf '{"timeServerAddr":"ntp.school.lan",}' >"$root/opt/smp86xx/config/netAdvJsoncfg"

"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the panel attaches" 'start_panel panel "$panel" --type 1'
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out"'

# A web table with one VLAN (id 10): PVIDs 1..12 in table order, codes
# 0xFFF4 and 0x000B. On this board port 7 is fixed (PVID 1, code 3) and the
# ports are reordered: PVIDs 0, 2, 5, 3, 8, 4, 6, 1, 9, 10, 0, 0.
table() {
  printf '\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08\x00\x09\x00\x0a\x00\x0b\x00\x0c\x00'
  printf '\x0a\x00\xf4\xff\x0b\x00'
}
{ printf '\x04'; table; } >"$work/dg"
mark=$(wc -l <"$work/panel.out")
cat "$work/dg" >/dev/udp/127.0.0.1/8306
want="1F 33 00 00 02 00 05 00 03 00 08 00 04 00 06 00 01 00 09 00 0A 00 00 00 00 00 0A 00 F4 FF 0B 00"
check "the panel gets the table in its port order" \
  'wait_for "tail -n +$((mark + 1)) $work/panel.out | grep -q \"\\[$want\\]\""'

check "ntpdate runs with the time server as its one argument" \
  'wait_for "[ \"\$(head -n 1 $work/ntpdate.args 2>/dev/null)\" = \"[ntp.school.lan]\" ]"'
# The start sets the clock from the clock chip (2025); a step to now would be ntpdate's.
now=$(date +%s)
near_now() { awk -v now="$now" '$1 == "settimeofday" && $2 > now - 600 {found = 1} END {exit !found}' "$root/run/actions.log"; }
check "a clock that did not move is not set" '! near_now'
check "the responder's socket error is not repeated every 5 s" \
  '[ "$(grep -c "SSDP create socket failed" "$work/cc.out")" -le 1 ]'
[ $fail = 0 ] || { echo "--- controller"; tail -n 40 "$work/cc.out"; echo "--- panel"; tail -n 20 "$work/panel.out"; }
exit $fail
