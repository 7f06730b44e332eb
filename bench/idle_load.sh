#!/usr/bin/env bash
# The idle room: the main program with the panel attached and no call, in a
# network namespace of its own (not run by ctest). After a settling time it
# counts, over SECONDS (default 20), every thread's wake-ups (voluntary and
# involuntary context switches, /proc/PID/task/*/status) and the program's CPU
# time (utime + stime, /proc/PID/stat), and prints the threads that woke most
# with what each sleeps in (kernel wait channel, system call), the totals and
# the thread count. Goals: at most 150 wake-ups a second, under 1 % of a core.
# CONTROLLER_CPUS=LIST pins the controller to those cores (taskset).
#   [CONTROLLER_CPUS=2-7] bash bench/idle_load.sh [BUILD_DIR] [SECONDS]
set -u
if [ -z "${LOAD_NETNS:-}" ]; then
  LOAD_NETNS=1 exec unshare -n bash "$0" "$@"
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
secs=${2:-20}
. "$src/bench/load_lib.sh"
printf '%s' 2800000001 >"$opt/devid"

start_controller
# The panel, attached for the whole run; it answers the controller's queries.
"$build/bench/panel_load" keepalive $((secs + 120)) >"$work/panel.out" 2>&1 &
pids+=($!)
await "grep -qs '^keep-alive timing' '$work/panel.out'" "the panel at 115200" 60
# The start-up pushes and the first keep-alive are over.
sleep 5

# wakeups: "TID SWITCHES" for every thread of the controller.
wakeups() {
  local t
  for t in /proc/$cc/task/*; do
    awk -v tid="${t##*/}" '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ {n += $2} END {print tid, n}' \
      "$t/status" 2>/dev/null
  done
}
echo "idle room, panel attached, no call; ${CONTROLLER_CPUS:+controller on cores $CONTROLLER_CPUS, }load average before: $(load_avg)"
wakeups >"$work/w0"
t0=$(ticks $cc)
m0=$(now_ms)
sleep "$secs"
wakeups >"$work/w1"
cpu=$(($(ticks $cc) - t0))
took=$(($(now_ms) - m0))
nthreads=$(threads $cc)
# Where each thread sleeps now: its kernel wait channel and system call number.
for t in /proc/$cc/task/*; do
  echo "${t##*/} $(cat "$t/wchan" 2>/dev/null || echo -) $(cut -d' ' -f1 "$t/syscall" 2>/dev/null || echo -)"
done >"$work/where"

# Per thread: wake-ups a second over the window (a thread that came or went
# in it counts from 0 or until its end), busiest first.
read -r rate < <(awk -v ms="$took" '
  FILENAME == ARGV[1] { a[$1] = $2; next }
  FILENAME == ARGV[2] { b[$1] = $2; next }
  { where[$1] = $2 " syscall " $3 }
  END {
    for (t in b) {
      d = b[t] - a[t]
      total += d
      printf "%d %s %.1f %s\n", d, t, d * 1000 / ms, where[t] > "/dev/stderr"
    }
    printf "%.1f\n", total * 1000 / ms
  }' "$work/w0" "$work/w1" "$work/where" 2>"$work/per_thread")
echo "per thread (wake-ups a second, thread id, where it sleeps), the ten busiest:"
sort -rn "$work/per_thread" | head -10 | awk '{printf "  %8s  tid %-8s %s %s %s\n", $3, $2, $4, $5, $6}'
pct=$(awk -v t=$cpu -v hz=$hz -v ms=$took 'BEGIN {printf "%.2f", 100 * t / hz / (ms / 1000)}')
echo "controller over $((took / 1000)) s: $rate wake-ups a second, $pct % of a core ($cpu ticks at $hz Hz), $nthreads threads"
goal "at most 150 wake-ups a second ($rate)" 'awk -v r="$rate" "BEGIN {exit !(r <= 150)}"'
goal "under 1 % of a core ($pct %)" 'awk -v c="$pct" "BEGIN {exit !(c < 1)}"'
goal "the controller still runs" 'kill -0 $cc'
finish idle_load
