#!/usr/bin/env bash
# The real program against the charging-stand simulator on the simulated
# board's USB socket: a request cut in two transfers, the keep-alive of the
# one-second tick, a silent stand, an unplug and replug, and a stand whose
# transfers all fail.
set -u
bin=$1
stubsim=$2
src=$3
. "$src/tests/e2e/e2e_lib.sh"

mkfifo "$work/stub.in"
"$stubsim" <"$work/stub.in" >"$work/stub.out" 2>&1 &
pids+=($!)
exec 7>"$work/stub.in"
check "the stand is plugged" 'wait_for "grep -q -- \"-- plugged\" $work/stub.out"'
"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the controller opens it" 'wait_for "grep -q -- \"-- opened\" $work/stub.out"'
check "and says so" 'wait_for "grep -q \"usb device opened.\" $work/cc.out"'

keepalives() { grep -c '^<< 7E 22 39 ' "$work/stub.out"; }
n0=$(keepalives)
sleep 3.5  # time itself: one keep-alive a second
n1=$(keepalives)
echo "keep-alives in 3.5 s: $((n1 - n0))"
check "a keep-alive every second" '[ $((n1 - n0)) -ge 2 ] && [ $((n1 - n0)) -le 5 ]'

eq_frames() { grep -c '^<< 7E .. 50 01 01 ' "$work/stub.out"; }
echo "raw 7E 03 8D | 01 00 7E" >&7
check "the equaliser request cut in two is answered" 'wait_for "[ \$(eq_frames) -ge 1 ]"'
sleep 1  # time itself: no second answer
check "exactly once" '[ "$(eq_frames)" = 1 ]'

opens() { grep -c -- '^-- opened' "$work/stub.out"; }
o=$(opens)
echo "silent on" >&7
check "a silent stand times out" 'wait_for "grep -q \"Error:  libusb txRx data timeout\" $work/cc.out"'
check "is closed" 'wait_for "grep -q \"Close USB port!\" $work/cc.out"'
check "and opened again" 'wait_for "[ \$(opens) -gt $o ]"'
echo "silent off" >&7

closes() { grep -c "Close USB port!" "$work/cc.out"; }
c=$(closes)
echo "unplug" >&7
check "an unplugged stand is closed" 'wait_for "[ \$(closes) -gt $c ]"'
sleep 2
o=$(opens)
echo "plug" >&7
t0=${EPOCHREALTIME/./}
check "a replugged stand is opened again" 'wait_for "[ \$(opens) -gt $o ]"'
echo "reopened $(((${EPOCHREALTIME/./} - t0) / 1000)) ms after the replug"

echo "fail on" >&7
sleep 1
o=$(opens)
sleep 4  # time itself: how often it opens
n=$(($(opens) - o))
echo "opens in 4 s with every transfer failing: $n"
check "about one open a second, not a busy loop" '[ $n -ge 1 ] && [ $n -le 6 ]'

if [ $fail -ne 0 ]; then for f in "$work"/*.out; do echo "== $f"; tail -c 3000 "$f"; done; fi
[ $fail -eq 0 ] && echo "charge_stub_e2e passed"
exit $fail
