#!/usr/bin/env bash
# Runs a simulated room: installs what is missing, builds what it starts,
# lays out a board root (run/board unless BOARD_ROOT names one; kept between
# runs), serves the web CGI programs with lighttpd on loopback and runs the
# controller and the open-API service (zemp_api, port 18800) on it until
# interrupted.
#
#   scripts/run.sh [--netns NAME] [--quiet]   run a room
#   scripts/run.sh --info                     print the running room's banner
#
# --netns NAME runs the room in network namespace NAME (made with a loopback
# and a multicast route when missing, removed at exit if made here), so a
# second room can run beside the first. --quiet sends the controller's console
# to run/central_controller.log too; zemp_api's goes to run/zemp_api.log.
# RUN_NO_BUILD=1 skips installing and building (BUILD_DIR, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

info=0 quiet=0 netns=
while [ $# -gt 0 ]; do
  case $1 in
  --info) info=1 ;;
  --quiet) quiet=1 ;;
  --netns)
    netns=${2:?--netns needs a name}
    shift
    ;;
  *)
    echo "usage: scripts/run.sh [--netns NAME] [--quiet] | --info" >&2
    exit 2
    ;;
  esac
  shift
done

# A named board root must be there: it is refused as the controller refuses it.
if [ -n "${BOARD_ROOT:-}" ]; then
  if [ ! -d "$BOARD_ROOT" ]; then
    echo "Error:  BOARD_ROOT $BOARD_ROOT is not a directory"
    exit 1
  fi
  ROOT=$(cd "$BOARD_ROOT" && pwd)
else
  ROOT=$top/run/board
  [ $info -eq 1 ] || mkdir -p "$ROOT"
fi
banner=$ROOT/run/banner.txt
ccLock=$ROOT/run/central_controller.lock
runLock=$ROOT/run/run.lock

# held FILE: whether another process holds the lock FILE.
held() { [ -e "$1" ] && ! flock -n "$1" true; }

if [ $info -eq 1 ]; then
  if held "$runLock" && [ -f "$banner" ]; then
    cat "$banner"
    exit 0
  fi
  echo "run: no room runs on $ROOT"
  exit 1
fi

# One run per board root: both locks are checked before anything starts, so
# a refused run touches nothing of the running one. This run's lock is held
# on descriptor 9, which no program it starts inherits.
mkdir -p "$ROOT/run"
exec 9>>"$runLock"
if ! flock -n 9; then
  echo "Error:  scripts/run.sh already runs on this board root ($runLock)"
  exit 1
fi
if held "$ccLock"; then
  pid=$(cat "$ccLock" 2>/dev/null || true)
  echo "Error:  central_controller already runs on this board root (pid ${pid:-?}, $ccLock)"
  exit 1
fi
rm -f "$banner"

BUILD_DIR=${BUILD_DIR:-build}
if [ "${RUN_NO_BUILD:-0}" != 1 ]; then
  bash scripts/install.sh 9>&-
  # Only what this command starts and the tools its banner names.
  export CCACHE_BASEDIR="$top"
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$BUILD_DIR" -G Ninja "${launcher[@]}" 9>&- >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target run_programs 9>&-
fi
bin=$(cd "$BUILD_DIR/bin" && pwd)

bash scripts/make_board_root.sh "$ROOT"
export BOARD_ROOT="$ROOT"
# The development account of the open API, as the server would set it: on a
# fresh root, and again while it is the development one (the device id may
# have changed).
devUser=$(sed -n 's/^openapi_dev_user=//p' config/secrets.dev)
devPass=$(sed -n 's/^openapi_dev_password=//p' config/secrets.dev)
account=$ROOT/opt/smp86xx/config/openApiAccountBinCfg
if [ ! -s "$account" ] || [ "$(head -c 32 "$account" | tr -d '\0')" = "$devUser" ]; then
  "$bin/room_cfg" --openapi-account "$devUser" "$devPass" >/dev/null
fi
echo "run: BOARD_ROOT=$BOARD_ROOT"

# stop NAME PID [SIGNAL]: stops one program by its pid (if the Ctrl-C has not
# already ended it) and says so.
stop() {
  [ -n "$2" ] || return 0
  kill -"${3:-TERM}" "$2" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$2" 2>/dev/null; then kill -KILL "$2" 2>/dev/null || true; fi
  wait "$2" 2>/dev/null
  echo "run: stopped $1 (pid $2)"
}
cc='' api='' webPid='' madeNetns=0
finish() {
  # A second Ctrl-C does not cut the stopping short.
  trap '' INT TERM
  trap - EXIT
  stop central_controller "$cc"
  stop zemp_api "$api" INT
  stop lighttpd "$webPid"
  if [ -n "$webPid" ] && [ "$(cat "$ROOT/run/lighttpd.pid" 2>/dev/null)" = "$webPid" ]; then
    rm -f "$ROOT/run/lighttpd.pid"
  fi
  rm -f "$banner"
  if [ $madeNetns -eq 1 ]; then ip netns delete "$netns" 2>/dev/null || true; fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# In a namespace of its own, every program and the banner's network commands
# run through "ip netns exec".
inns=()
if [ -n "$netns" ]; then
  if ! ip netns list | grep -qw "^$netns"; then
    ip netns add "$netns"
    madeNetns=1
  fi
  ip -n "$netns" link set lo up multicast on
  ip -n "$netns" route replace 224.0.0.0/4 dev lo
  inns=(ip netns exec "$netns")
fi
nsPrefix=${inns[*]:+${inns[*]} }

# The web pages' programs behind lighttpd (user admin, development password admin).
web=$("${inns[@]}" bash scripts/web_server.sh start "$ROOT" "$bin/cgi" 9>&-)
webPid=$(cat "$ROOT/run/lighttpd.pid")

if [ $quiet -eq 1 ]; then
  "${inns[@]}" "$bin/central_controller" 9>&- >"$ROOT/run/central_controller.log" 2>&1 &
else
  "${inns[@]}" "$bin/central_controller" 9>&- &
fi
cc=$!
"${inns[@]}" "$bin/zemp_api" 9>&- >"$ROOT/run/zemp_api.log" 2>&1 &
api=$!

# Up once this controller holds the board root and serves its control socket,
# and the open API takes the development account's login.
api_url=http://127.0.0.1:18800/openapi
login_data="{\"data\":{\"username\":\"$devUser\",\"password\":\"$devPass\"}}"
json_header="-H 'Content-Type: application/json'"
login_cmd="TOKEN=\$(${nsPrefix}curl -s -X POST $json_header -d '$login_data' $api_url/system/login | sed -n 's/.*\"token\":\"\([^\"]*\)\".*/\\1/p')"
status_cmd="${nsPrefix}curl -s -X POST $json_header -H \"Authorization: Bearer \$TOKEN\" $api_url/controller/get-status"
up() {
  [ "$(cat "$ccLock" 2>/dev/null)" = "$cc" ] && "$bin/simboard_ctl" UART LIST >/dev/null 2>&1 &&
    "${inns[@]}" curl -s -X POST -H 'Content-Type: application/json' -d "$login_data" $api_url/system/login |
    grep -q '"token"'
}
# A sanitizer build on a busy machine may take a while.
ready=0
deadline=$((SECONDS + 120))
while [ $SECONDS -lt $deadline ]; do
  kill -0 "$cc" 2>/dev/null || break
  kill -0 "$api" 2>/dev/null || break
  if up; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ $ready -eq 1 ]; then
  consoles="$ROOT/run/zemp_api.log, $ROOT/run/lighttpd.log, $ROOT/run/cgi_stderr.log"
  [ $quiet -eq 0 ] || consoles="$ROOT/run/central_controller.log, $consoles"
  cat >"$banner" <<EOF
------------------------------------------------------------------------------
The controller runs on a simulated board (Ctrl-C stops it; scripts/run.sh --info shows this again).
  board root      $ROOT${netns:+
  namespace       $netns (network commands run through "ip netns exec $netns")}
  control socket  $ROOT/run/simboard.sock
  panel port      $ROOT/dev/ttyS1 (a peer attaches through $ROOT/run/uart/ttyS1.sock)
  web (CGI)       ${web} (user admin, password admin)
  open API        $api_url/ (zemp_api; user $devUser, password $devPass)
  consoles        $consoles
Next, in another terminal:
  export BOARD_ROOT=$ROOT
  $bin/panel_sim                  # the wall panel; help lists the key codes; key 3 1, a second later key 3 0: power
  $bin/simboard_ctl GPIO GET 13   # read an output (13 = run LED); simboard_ctl help lists the rest
  ${nsPrefix}curl -u admin:admin ${web}systemget   # the system settings as the web page reads them
  $login_cmd
  $status_cmd
------------------------------------------------------------------------------
EOF
  cat "$banner"
else
  echo "Error:  the room did not come up within 120 s (consoles: $ROOT/run/)"
fi
set +e
# Until the controller ends (a signal ends the wait, and the trap stops all).
wait "$cc"
rc=$?
echo "run: central_controller (pid $cc) ended with $rc"
cc=
exit $rc
