# Shared by the end-to-end scripts (sourced): checks, waits, and a work folder
# with a board root whose processes are stopped and files removed on exit.
fail=0
# check NAME CONDITION: prints ok or FAIL; a failure fails the script.
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
# wait_for CONDITION SECONDS
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do eval "$1" && return 0; sleep 0.1; done
  eval "$1"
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
