#!/usr/bin/env bash
# A newcomer's first run: the controller first, the panel simulator once it runs,
# the panel leaving and coming back; a second controller on the same board
# root; output through a pipe; a board root that is not there.
set -u
bin=$1
panel=$2
ctl=$3
src=$4
. "$src/tests/e2e/e2e_lib.sh"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
"$bin" >"$work/cc.out" 2>&1 &
cc=$!
pids+=($cc)
check "the panel port exists from start" 'wait_for "[ -L $root/dev/ttyS1 ] && [ -S $root/run/uart/ttyS1.sock ]"'

# A panel plugged in while the controller already runs.
check "the panel starts once the port is set up" 'start_panel panel1 "$panel"'
check "panel started second attaches" 'wait_for "grep -q \"attached to the panel port\" $work/panel1.out"'
check "its type report is answered" 'wait_for "grep -q \"<< room description\" $work/panel1.out"'
check "the link reaches 115200" 'wait_for "grep -q -- \"-- line speed 115200\" $work/panel1.out && grep -q \"Set baud to 115200\" $work/cc.out"'
check "the board shows the port attached" '[ "$("$ctl" UART LIST)" = "/dev/ttyS1 attached /dev/ttyS2 free" ]'

# The panel leaves: the controller stays quiet while it waits for it.
echo quit >&7
exec 7>&-
check "the port is free again" 'wait_for "[ \"\$(\"$ctl\" UART LIST)\" = \"/dev/ttyS1 free /dev/ttyS2 free\" ]"'
before=$(cpu_ticks $cc)
sleep 5
after=$(cpu_ticks $cc)
pct=$(( (after - before) * 100 / ($(getconf CLK_TCK) * 5) ))
echo "controller CPU over the 5 s after the panel left: ${pct}% of one core"
check "no busy loop after the panel left (under 50% of a core)" '[ $pct -lt 50 ]'
check "the link times out and falls back" 'wait_for "grep -q \"serial port is timeout\" $work/cc.out"'

check "a second panel starts" 'start_panel panel2 "$panel"'
check "the panel comes back and reconnects at 115200" \
  'wait_for "grep -q \"<< room description\" $work/panel2.out && [ \$(grep -c \"Set baud to 115200\" $work/cc.out) -ge 2 ]"'

# A second controller on the same board root is refused; the first keeps its socket.
out=$(timeout 10 "$bin" 2>&1); rc=$?
check "a second instance exits non-zero" '[ $rc -ne 0 ] && [ $rc -ne 124 ]'
check "it names the holder's pid" 'echo "$out" | grep -q "^Error:  central_controller already runs on this board root (pid $cc"'
check "the first still runs and serves its socket" 'kill -0 $cc && "$ctl" GPIO GET 13 >/dev/null'

# Output through a pipe shows up at once.
root2=$work/board2
bash "$src/scripts/make_board_root.sh" "$root2" >/dev/null
BOARD_ROOT=$root2 "$bin" > >(cat >"$work/pipe.out") 2>&1 &
pids+=($!)
check "start-up lines come through a pipe while it runs" 'wait_for "grep -q \"dev id:\" $work/pipe.out"'

# A board root that is not there is refused, not made.
out=$(BOARD_ROOT=$work/nothere "$bin" 2>&1); rc=$?
check "a missing board root is refused" '[ $rc -ne 0 ] && [ "$out" = "Error:  BOARD_ROOT $work/nothere is not a directory" ]'
check "and not created" '[ ! -e "$work/nothere" ]'

if [ $fail -ne 0 ]; then for f in "$work"/*.out; do echo "== $f"; grep -v "<< LED" "$f" | head -c 3000; done; fi
[ $fail -eq 0 ] && echo "first_run_e2e passed"
exit $fail
