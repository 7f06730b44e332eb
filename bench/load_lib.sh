# Shared by the load scripts (sourced, after they entered a network namespace
# of their own): a work folder with a board root, processes stopped on exit,
# waits, the figures of a process, and goals that fail the script when missed.
#   needs: src (the checkout), build (the build folder)
ip link set lo up
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] && echo "work folder kept: $work" || rm -rf "$work"
}
trap cleanup EXIT

export BOARD_ROOT=$work/board
bash "$src/scripts/make_board_root.sh" "$BOARD_ROOT" >/dev/null
opt=$BOARD_ROOT/opt/smp86xx

# await CONDITION WHAT [SECONDS]: waits for CONDITION (default 30 s), else ends the run.
await() {
  local end=$((SECONDS + ${3:-30}))
  until eval "$1"; do
    if ((SECONDS >= end)); then
      echo "Error:  gave up waiting for $2"
      exit 1
    fi
    sleep 0.1
  done
}

# start_controller: the main program with its output in $work/cc.out, once it
# serves the settings port; its pid in $cc. CONTROLLER_CPUS=LIST pins it to
# those cores.
start_controller() {
  ${CONTROLLER_CPUS:+taskset -c "$CONTROLLER_CPUS"} "$build/bin/central_controller" >"$work/cc.out" 2>&1 &
  cc=$!
  pids+=($cc)
  await "ss -Hlun | grep -q '127.0.0.1:8306 '" "the controller's settings port"
}

# CPU time of a process so far, in clock ticks (user + system).
ticks() { awk '{print $14 + $15}' /proc/$1/stat; }
hz=$(getconf CLK_TCK)
# Resident memory of a process in kB.
rss_kb() { awk '/^VmRSS/ {print $2}' /proc/$1/status; }
# Descriptors and threads of a process.
fds() { ls /proc/$1/fd | wc -l; }
threads() { awk '/^Threads/ {print $2}' /proc/$1/status; }
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
load_avg() { cut -d' ' -f1-3 /proc/loadavg; }

# goal WHAT CONDITION: prints the goal as met or missed; a miss fails the script.
missed=0
goal() {
  if eval "$2"; then echo "goal met: $1"; else echo "GOAL MISSED: $1"; missed=1; fi
}
# finish NAME: a last goal (the controller's output holds no sanitizer
# report), the last line and the exit status.
finish() {
  if [ -f "$work/cc.out" ]; then
    goal "no sanitizer report from the controller" \
      '! grep -qE "WARNING: ThreadSanitizer|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error" "$work/cc.out"'
  fi
  echo "load average at the end: $(load_avg)"
  if [ $missed -eq 0 ]; then echo "$1: every goal met"; else echo "$1: a goal was missed"; fi
  exit $missed
}
