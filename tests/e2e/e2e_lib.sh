# Shared by the end-to-end scripts (sourced): checks, waits, and a work folder
# with a board root whose processes are stopped and files removed on exit.
fail=0
# check NAME CONDITION: prints ok or FAIL; a failure fails the script.
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
# wait_for CONDITION [SECONDS]: true once CONDITION holds, false if it still
# does not after SECONDS of wall time. The default deadline is sized for a
# sanitizer build on a fully loaded machine; a wait that holds ends at once.
wait_deadline=30
wait_for() {
  local end=$((${EPOCHREALTIME/./} + ${2:-$wait_deadline} * 1000000))
  until eval "$1"; do
    ((${EPOCHREALTIME/./} < end)) || return 1
    sleep 0.1
  done
}

# run_until OUT CONDITION COMMAND...: runs COMMAND with its output in OUT
# until CONDITION holds, then stops it; false if CONDITION does not hold in time.
run_until() {
  local out=$1 cond=$2
  shift 2
  "$@" >"$out" &
  local p=$!
  wait_for "$cond"
  local ok=$?
  kill $p 2>/dev/null
  wait $p 2>/dev/null
  return $ok
}

# start_panel NAME BIN [OPTIONS...]: the panel simulator BIN, attached once
# the controller has set up its panel port, writing $work/NAME.out and taking
# commands on descriptor 7. A type report that reached the port before its
# speed was set is lost, and a link at 19200 asks for none: then the
# simulator reports again. False if the port is not set up in time.
start_panel() {
  local name=$1 bin=$2
  shift 2
  wait_for "grep -q 'Set baud to 19200' $work/cc.out" || return 1
  mkfifo "$work/$name.in"
  "$bin" "$@" <"$work/$name.in" >"$work/$name.out" 2>&1 &
  pids+=($!)
  exec 7>"$work/$name.in"
  wait_for "grep -q -- '-- line speed' $work/$name.out" || return 1
  if [ "$(grep -m1 -- '-- line speed' "$work/$name.out")" != "-- line speed 19200" ]; then
    wait_for "grep -q -- '-- line speed 19200' $work/$name.out" && echo report >&7
  fi
}

work=$(mktemp -d)
pids=()
cleanup() {
  exec 7>&- 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh board root laid out by the run command, exported as BOARD_ROOT.
root=$work/board
bash "$src/scripts/make_board_root.sh" "$root" >/dev/null
export BOARD_ROOT=$root
