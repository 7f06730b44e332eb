#!/usr/bin/env bash
# Cards on the real program: the console reader ($BOARD_ROOT/dev/tty0) checked
# offline against the local card list, the beeper on the console's Caps Lock
# bit, the panel's answer; then the PN532 reader behind an LCD panel
# simulator.
set -u
bin=$1
panel=$2
src=$3
. "$src/tests/e2e/e2e_lib.sh"
list=$root/opt/smp86xx/config/icdata
# Sync value, count, entries (little-endian).
printf '\377\377\377\377\001\000\000\000\005\000\000\000' >"$list"
: >"$root/dev/console"
caps() {
  local v
  v=$(od -An -tu1 -N1 "$root/dev/console")
  v=${v// /}
  [ $((${v:-0} & 4)) -ne 0 ]
}

"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the panel attaches" 'start_panel panel "$panel" --type 1'
check "the panel reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel.out"'
exec 8>"$root/dev/tty0"

# Not listed: the panel shows the rejection with the card number, no power-on.
printf '258\r\n' >&8
reject="[23 41 00 00 1F 32 35 38$(printf ' 00%.0s' $(seq 28))]"
check "the rejection reaches the panel" 'wait_for "grep -qF \"$reject\" $work/panel.out"'
check "no power-on" '! grep -q "\[03 02 00 01\]" $work/panel.out'

# Listed the other byte order round. The rejected card is ignored until
# 5 s pass without it, so it is presented once a second until it is taken;
# the room is on within 1 s of the presentation that is, with a 200 ms beep.
printf '\377\377\377\377\001\000\000\000\000\000\001\002' >"$list"
# The beep is sampled every millisecond by one process: a shell loop that
# starts a reader each time can miss a 200 ms beep on a loaded machine. The
# card is presented once the sampler runs: the rejection's 5 s may have passed
# already, and the beep then comes with the first presentation.
python3 - "$root/dev/console" "$work/caps.seen" "$work/caps.ready" <<'EOF' &
import sys, time
console, seen, ready = sys.argv[1], sys.argv[2], sys.argv[3]
first = True
while True:
    with open(console, "rb") as f:
        b = f.read(1)
    if b and b[0] & 4:
        with open(seen, "w") as f:
            f.write("set\n")
        break
    if first:
        open(ready, "w").close()
        first = False
    time.sleep(0.001)
EOF
pids+=($!)
check "the beep sampler runs" 'wait_for "[ -e $work/caps.ready ]"'
present() { printf '258\r\n' >&8; wait_for "grep -q \"\\[03 02 00 01\\]\" $work/panel.out" 1; }
check "the power LED comes on within 1 s of the card" 'wait_for present'
check "the beeper sounded" 'wait_for "[ -e $work/caps.seen ]"'
check "and stopped" 'wait_for "! caps"'

# The PN532 behind the panel reads the card as 258.
echo "card 00 00 01 02" >&7
check "the reader reads the UID" 'wait_for "grep -q \"bufPtrP value:258\" $work/cc.out"'
check "and the manager takes it" 'wait_for "grep -q \"rcv data info:258\" $work/cc.out"'
exit $fail
