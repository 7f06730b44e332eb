#!/usr/bin/env bash
# A newcomer's first hour: the run command on an empty board root, then the
# banner's open-API login and get-status commands pasted as printed answer
# status 0 with the room's state.
#   run_login_e2e.sh BUILD_DIR SRC
set -u
build=$1
src=$2
. "$src/tests/e2e/e2e_lib.sh"
. "$src/tests/e2e/run_cmd_lib.sh"

empty=$work/empty
mkdir -p "$empty"
start_run run "$empty"
check "the run comes up on an empty board root" 'wait_for "banner_up run" 150'
login=$(grep -m1 '^  TOKEN=' "$work/run.out")
status=$(grep -m1 '^  curl .*get-status' "$work/run.out")
check "the banner gives a login and a get-status command" '[ -n "$login" ] && [ -n "$status" ]'
answer=$(bash -c "$login"$'\n'"$status")
echo "get-status: ${answer:0:200}"
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))" "$1" <<<"$answer"; }
check "pasted as printed they answer status 0" '[ "$(json "d[\"status\"]")" = 0 ]'
check "with the room's state" '[ "$(json "\"systemState\" in d[\"data\"] and \"mainAudVol\" in d[\"data\"]")" = True ]'
check "the service's console went to the board root's run/" '[ -s $empty/run/zemp_api.log ]'
# No multicast route here: each group's failed join is printed once, not every second.
# Another thread's text without a line end may come just before it on its line.
n=$(grep -oE "Error:  setsockopt: [0-9]+  -1$" "$work/run.out" | wc -l)
check "a failed multicast join is printed once per group" "[ $n -ge 1 ] && [ $n -le 2 ]"
check "the banner again with --info" 'BOARD_ROOT=$empty bash $src/scripts/run.sh --info | grep -qF "$status"'

[ $fail -eq 0 ] || tail -40 "$work/run.out"
exit $fail
