#!/usr/bin/env bash
# The controller program started as the run command starts it.
set -u
bin=$1
src=$2
. "$src/tests/e2e/e2e_lib.sh"

# Without BOARD_ROOT it refuses to start.
out=$(env -u BOARD_ROOT "$bin" 2>&1); rc=$?
check "exits non-zero without BOARD_ROOT" '[ $rc -ne 0 ]'
check "says why" '[ "$out" = "Error:  BOARD_ROOT is not set" ]'

# On an empty board root it stays up and makes the log folder; with no log
# configuration it says so and writes no log. The log is the last step of
# the start-up.
root=$work/empty
mkdir -p "$root"
BOARD_ROOT=$root "$bin" >"$work/empty.out" 2>&1 &
pid=$!
pids+=($pid)
check "log init failure is reported" 'wait_for "grep -q \"System Log init failed!!!\" $work/empty.out"'
check "stays up on an empty board root" 'kill -0 $pid 2>/dev/null'
check "creates opt/log" '[ -d "$root/opt/log" ]'
check "no log file without configuration" '[ -z "$(ls -A "$root/opt/log")" ]'
kill $pid; wait $pid 2>/dev/null

# On a board root laid out by the run command the log opens.
root=$work/laid
bash "$src/scripts/make_board_root.sh" "$root" >/dev/null
BOARD_ROOT=$root "$bin" >"$work/laid.out" 2>&1 &
pid=$!
pids+=($pid)
check "the log opens its rotate lock" 'wait_for "[ -e $root/opt/log/zlog.lock ] || ! kill -0 $pid"'
check "stays up on a laid-out board root" 'kill -0 $pid 2>/dev/null'
check "log opens with the shipped configuration" '! grep -q "System Log init failed" "$work/laid.out"'
check "secrets file is private" '[ "$(stat -c %a "$root/opt/smp86xx/config/secrets")" = 600 ]'
kill $pid; wait $pid 2>/dev/null

[ $fail -eq 0 ] && echo "startup_e2e passed"
exit $fail
