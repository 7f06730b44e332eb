#!/usr/bin/env bash
# Settings datagrams of the web pages sent to the running controller, in a
# network namespace of its own: the records it stores at once, the ones it
# hands to the manager, a short datagram, and one sent to the box's LAN
# address, which the loopback-bound receiver must not see.
set -u
if [ -z "${SETTINGS_RX_NETNS:-}" ]; then
  SETTINGS_RX_NETNS=1 exec unshare -n bash "$0" "$@"
fi
bin=$1
src=$2
. "$src/tests/e2e/e2e_lib.sh"

# Loopback, and a LAN address on one end of a veth pair.
lan=10.77.0.1
ip link set lo up
ip link add v0 type veth peer name v1
ip addr add $lan/24 dev v0
ip link set v0 up
ip link set v1 up

opt=$root/opt/smp86xx
# pad TEXT N: TEXT followed by zero bytes up to N bytes.
pad() { printf '%s' "$1"; head -c $(($2 - ${#1})) /dev/zero; }
# send TYPE FILE [ADDR]: one datagram, the type byte and the file's bytes.
send() {
  { printf "\\x$(printf %02x "$1")"; cat "$2"; } >"$work/dg"
  cat "$work/dg" >"/dev/udp/${3:-127.0.0.1}/8306"
}
same() { cmp -s "$1" "$2"; }
# byte sum of the first 480 bytes, and the 32-bit value stored after them
byte_sum() { head -c 480 "$1" | od -An -v -tu1 | awk '{for (i = 1; i <= NF; i++) s += $i} END {print s}'; }
stored_sum() { tail -c +481 "$1" | head -c 4 | od -An -tu4 | tr -d ' '; }

"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the receiver listens on 127.0.0.1:8306 only" \
  'wait_for "ss -Hlun | grep -q \"127.0.0.1:8306 \"" && [ "$(ss -Hlun | grep -c ":8306 ")" = 1 ]'
check "the main settings exist" 'wait_for "[ -s $opt/devcfg ]"'

# Type 11: the first projector's record, stored at once.
head -c 464 /dev/urandom >"$work/prj_a"
send 11 "$work/prj_a"
check "type 11 is stored in config/firstProjectorCfg" 'wait_for "same $work/prj_a $opt/config/firstProjectorCfg"'

# Type 3: the HDBaseT projector's record, stored at once.
head -c 464 /dev/urandom >"$work/hdbt_a"
send 3 "$work/hdbt_a"
check "type 3 is stored in hdbtPrjCfg" 'wait_for "same $work/hdbt_a $opt/hdbtPrjCfg"'

# Type 0: the main settings with a new name, applied by the manager and
# written back by the tick (the enable state, byte 128's low nibble, is kept).
head -c 480 "$opt/devcfg" >"$work/main"
pad "e2e room 101" 32 | dd of="$work/main" conv=notrunc status=none
printf '\x5a' | dd of="$work/main" bs=1 seek=478 conv=notrunc status=none
send 0 "$work/main"
check "type 0 is written back into devcfg" 'wait_for "[ \"\$(head -c 12 $opt/devcfg)\" = \"e2e room 101\" ]"'
check "devcfg holds the record but byte 128" \
  'cmp -s <(head -c 128 "$work/main") <(head -c 128 $opt/devcfg) &&
   cmp -s <(tail -c +130 "$work/main") <(head -c 480 $opt/devcfg | tail -c +130)'
check "devcfg ends in the byte sum" '[ "$(byte_sum $opt/devcfg)" = "$(stored_sum $opt/devcfg)" ]'
check "var/config is written too" 'wait_for "same $opt/devcfg $root/var/config"'

# Type 9: the Huawei-screen record, saved by the manager, private.
{ pad admin 32; pad e2e-screen-pass 32; printf '\x01\x01\x00\x00\x01\x01\x00\x00\x64\x01\xa8\xc0'; head -c 8 /dev/zero; } \
  >"$work/scr"
check "the screen record is 84 bytes" '[ "$(stat -c %s "$work/scr")" = 84 ]'
send 9 "$work/scr"
check "type 9 is saved in config/huaWeiScrBinCfg" 'wait_for "same $work/scr $opt/config/huaWeiScrBinCfg"'
check "the screen file is mode 0600" '[ "$(stat -c %a $opt/config/huaWeiScrBinCfg)" = 600 ]'
check "the screen password is not printed" '! grep -q e2e-screen-pass "$work/cc.out"'
check "the screen user is printed" 'grep -q "userName:admin, screenNum:1" "$work/cc.out"'

# A short datagram, an oversized one and one sent to the LAN address change nothing; a later
# loopback datagram (type 3) shows that the receiver went past them.
head -c 463 /dev/urandom >"$work/prj_short"
send 11 "$work/prj_short"
head -c 1100 /dev/urandom >"$work/prj_long"
send 11 "$work/prj_long"
head -c 464 /dev/urandom >"$work/prj_lan"
send 11 "$work/prj_lan" $lan
head -c 464 /dev/urandom >"$work/hdbt_b"
send 3 "$work/hdbt_b"
check "the datagram after them is stored" 'wait_for "same $work/hdbt_b $opt/hdbtPrjCfg"'
check "the short and the oversized datagram changed nothing" 'same $work/prj_a $opt/config/firstProjectorCfg'
check "the short datagram is reported" 'grep -q "Error:  cgi msg type 11: 463 bytes, needs 464" "$work/cc.out"'
check "the oversized datagram is reported" 'grep -q "Error:  cgi msg type 11: 1100 bytes, at most 1024" "$work/cc.out"'
check "the datagram to $lan:8306 was not received" 'same $work/prj_a $opt/config/firstProjectorCfg'

[ $fail -eq 0 ] && echo "settings_rx_e2e passed"
exit $fail
