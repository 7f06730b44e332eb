#!/usr/bin/env bash
# The run command on a board root that is in use is refused before it starts
# anything: the first run's lighttpd, its pid file and its configuration stay
# as they were, and the first run's Ctrl-C still stops everything it started,
# one line per program. A board root that is not a directory is refused with
# the controller's own message.
#   run_refused_e2e.sh BUILD_DIR SRC
set -u
build=$1
src=$2
. "$src/tests/e2e/e2e_lib.sh"
. "$src/tests/e2e/run_cmd_lib.sh"

start_run first "$root"
check "the first run comes up" 'wait_for "banner_up first" 150'
web=$(sed -n 's/^  web (CGI) *\(http[^ ]*\).*/\1/p' "$work/first.out")
lighttpd=$(cat "$root/run/lighttpd.pid")
conf=$(md5sum <"$root/run/lighttpd.conf")
cc=$(cat "$root/run/central_controller.lock")
api=$(pgrep -P "$run_pid" -x zemp_api)

RUN_NO_BUILD=1 BUILD_DIR=$build BOARD_ROOT=$root bash "$src/scripts/run.sh" >"$work/second.out" 2>&1
rc=$?
check "a second run on the same root is refused" '[ $rc -ne 0 ] && grep -q "^Error:  scripts/run.sh already runs on this board root" $work/second.out'
check "it left the first run's lighttpd, pid file and configuration alone" \
  '[ "$(cat $root/run/lighttpd.pid)" = "$lighttpd" ] && kill -0 $lighttpd && [ "$(md5sum <$root/run/lighttpd.conf)" = "$conf" ]'
check "the first run's web server still answers" '[ "$(curl -s -o /dev/null -w "%{http_code}" -u admin:admin ${web}systemget)" = 200 ]'
check "and its banner is still there" 'BOARD_ROOT=$root bash $src/scripts/run.sh --info | grep -q "^  web (CGI) *$web"'

# A controller started by hand holds a second root: the run is refused by
# the controller's lock and starts no web server there.
root2=$work/board2
mkdir -p "$root2"
# In a namespace of its own: the first run's controller holds this one's ports.
BOARD_ROOT=$root2 unshare -n sh -c 'ip link set lo up && exec "$0"' "$build/bin/central_controller" >"$work/cc2.out" 2>&1 &
cc2=$!
pids+=("$cc2")
check "a controller by hand holds the second root" 'wait_for "[ \"\$(cat $root2/run/central_controller.lock 2>/dev/null)\" = $cc2 ]" 30'
out=$(RUN_NO_BUILD=1 BUILD_DIR=$build BOARD_ROOT=$root2 bash "$src/scripts/run.sh" 2>&1)
check "a run there is refused with the holder's pid" 'echo "$out" | grep -q "^Error:  central_controller already runs on this board root (pid $cc2,"'
check "and starts no web server there" '[ ! -e $root2/run/lighttpd.pid ] && [ ! -e $root2/run/lighttpd.conf ]'

for bad in "$work/nothere" "$root/run/lighttpd.conf"; do
  out=$(RUN_NO_BUILD=1 BUILD_DIR=$build BOARD_ROOT=$bad bash "$src/scripts/run.sh" 2>&1)
  rc=$?
  check "BOARD_ROOT $(basename "$bad") is refused with the controller's words" \
    '[ $rc -ne 0 ] && [ "$out" = "Error:  BOARD_ROOT $bad is not a directory" ]'
done
check "and nothing is made for it" '[ ! -e "$work/nothere" ]'

# Ctrl-C on the first run (to its process group, as a terminal sends it):
# every program it started ends, one line each.
kill -INT -- -"$run_pid"
check "the first run ends" 'wait_for "! kill -0 $run_pid 2>/dev/null" 30'
for p in "central_controller $cc" "zemp_api $api" "lighttpd $lighttpd"; do
  read -r name pid <<<"$p"
  check "Ctrl-C stops $name by its pid" '! kill -0 $pid 2>/dev/null && [ "$(grep -c "^run: stopped $name (pid $pid)$" $work/first.out)" = 1 ]'
done
check "one line per program stopped" '[ "$(grep -c "^run: stopped" $work/first.out)" = 3 ]'

[ $fail -eq 0 ] || { tail -30 "$work/first.out"; cat "$work/second.out"; }
exit $fail
