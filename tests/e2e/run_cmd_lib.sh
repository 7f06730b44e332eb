# Sourced by the end-to-end tests of scripts/run.sh, after e2e_lib.sh: starts
# the run command on the programs already built.
#   start_run NAME ROOT [OPTIONS]: output in $work/NAME.out, pid in $run_pid
# Job control gives the run command its own process group with the default
# SIGINT, as a terminal's Ctrl-C finds it.
set -m
start_run() {
  local name=$1 board=$2
  shift 2
  RUN_NO_BUILD=1 BUILD_DIR=$build BOARD_ROOT=$board bash "$src/scripts/run.sh" "$@" >"$work/$name.out" 2>&1 &
  run_pid=$!
  pids+=("$run_pid")
}
# banner_up NAME: the run printed its banner.
banner_up() { grep -q "^  open API" "$work/$1.out"; }
