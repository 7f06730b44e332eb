#!/usr/bin/env bash
# The panel link at its full 115200-baud line rate against the running main
# program, in a network namespace of its own (not run by ctest): the panel
# (bench/load/panel_load on the simulated board's panel port) streams
# device-to-PC channel data to a PC on UDP for SECONDS (default 60), once
# with 4 to 128 data bytes a frame (the first 4 hold its number) and once
# with the smallest frames (4 bytes, the most frames a second). Goals for each: every frame reaches the
# PC once, in order and unchanged, and the main program uses less than 10 %
# of a core over the stream. The program's CPU while idle comes first.
#   bash bench/panel_line_load.sh [BUILD_DIR] [SECONDS]
set -u
if [ -z "${LOAD_NETNS:-}" ]; then
  LOAD_NETNS=1 exec unshare -n bash "$0" "$@"
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
secs=${2:-60}
. "$src/bench/load_lib.sh"
devid=2800000001
printf '%s' $devid >"$opt/devid"

start_controller
sleep 5
t0=$(ticks $cc)
sleep 10
echo "controller idle, no panel: $(awk -v t=$(( $(ticks $cc) - t0 )) -v hz=$hz 'BEGIN {printf "%.1f", 100 * t / hz / 10}') % of a core over 10 s"

# run NAME OPTIONS...: one stream; its figures, and the goals.
run() {
  local name=$1
  shift
  echo "== $name, load average before: $(load_avg)"
  "$build/bench/panel_load" stream "$secs" --devid $devid --pid $cc "$@" >"$work/$name.out" 2>&1
  sed 's/^/  /' "$work/$name.out"
  local cpu
  cpu=$(awk '/^controller CPU/ {print $(NF - 4)}' "$work/$name.out")
  goal "$name: no frame lost, doubled, reordered or changed" 'grep -qx "result ok" "$work/$name.out"'
  goal "$name: the controller under 10 % of a core (${cpu:-?} %)" 'awk -v c="${cpu:-100}" "BEGIN {exit !(c < 10)}"'
}
run "frames of 4 to 128 data bytes"
run "frames of 4 data bytes" --min 4 --max 4
goal "the controller still runs" 'kill -0 $cc'
finish panel_line_load
