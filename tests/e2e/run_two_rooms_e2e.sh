#!/usr/bin/env bash
# Two simulated rooms on one machine: the first in this namespace, the second
# with --netns in one the run command makes (loopback and multicast route up)
# and removes when it stops. Each room's banner commands reach its own
# open API on the same port.
#   run_two_rooms_e2e.sh BUILD_DIR SRC
set -u
build=$1
src=$2
. "$src/tests/e2e/e2e_lib.sh"
. "$src/tests/e2e/run_cmd_lib.sh"

ns=ccroom-$$
root2=$work/board2
mkdir -p "$root2"
start_run a "$root"
a=$run_pid
start_run b "$root2" --netns "$ns" --quiet
b=$run_pid
check "both rooms come up" 'wait_for "banner_up a && banner_up b" 150'
check "the second runs in its namespace" 'ip netns list | grep -qw "^$ns" && grep -q "^  namespace *$ns" $work/b.out'

# state NAME: the room's get-status through its banner's commands, pasted.
state() { bash -c "$(grep -m1 '^  TOKEN=' "$work/$1.out")"$'\n'"$(grep -m1 '^  .*curl .*get-status' "$work/$1.out")"; }
check "room A's banner commands answer status 0" 'state a | grep -q "^{\"status\":0,"'
check "room B's banner commands answer status 0" 'state b | grep -q "^{\"status\":0,"'
check "room B has a multicast route: no failed joins" '! grep -q "setsockopt" $root2/run/central_controller.log'
check "room B's controller console went to its run/" 'grep -q "dev id:" $root2/run/central_controller.log'

lighttpd_b=$(cat "$root2/run/lighttpd.pid")
kill -INT "$b"
check "room B stops, its web server too" 'wait_for "! kill -0 $b 2>/dev/null" 30 && ! kill -0 $lighttpd_b 2>/dev/null'
check "its namespace is removed" '! ip netns list | grep -qw "^$ns"'
check "room A still answers" 'state a | grep -q "^{\"status\":0,"'

[ $fail -eq 0 ] || { tail -20 "$work/a.out"; tail -20 "$work/b.out"; }
exit $fail
