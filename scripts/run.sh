#!/usr/bin/env bash
# Installs what is missing, builds, lays out a simulated board root in run/board
# (kept between runs), serves the web CGI programs with lighttpd on loopback
# and runs the controller and the open-API service (zemp_api, port 18800) on
# it until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
bash scripts/build.sh
ROOT=${BOARD_ROOT:-$PWD/run/board}
bash scripts/make_board_root.sh "$ROOT"
export BOARD_ROOT="$ROOT"
echo "run: BOARD_ROOT=$BOARD_ROOT"
bin=$PWD/build/bin
# The web pages' programs behind lighttpd (user admin, development password admin).
web=$(bash scripts/web_server.sh start "$ROOT" "$bin/cgi")
trap 'bash scripts/web_server.sh stop "$ROOT"' EXIT
"$bin/central_controller" &
cc=$!
# The open-API service beside it; Ctrl-C reaches both (one process group).
"$bin/zemp_api" &
api=$!
trap 'kill "$cc" 2>/dev/null || true; kill -INT "$api" 2>/dev/null || true' INT TERM

# Up once this controller holds the board root and serves its control socket.
up=0
for _ in $(seq 100); do
  kill -0 "$cc" 2>/dev/null || break
  if [ "$(cat "$ROOT/run/central_controller.lock" 2>/dev/null)" = "$cc" ] &&
    "$bin/simboard_ctl" UART LIST >/dev/null 2>&1; then
    up=1
    break
  fi
  sleep 0.1
done
if [ $up -eq 1 ]; then
  cat <<EOF
------------------------------------------------------------------------------
The controller runs on a simulated board (Ctrl-C stops it).
  board root      $ROOT
  control socket  $ROOT/run/simboard.sock
  panel port      $ROOT/dev/ttyS1 (a peer attaches through $ROOT/run/uart/ttyS1.sock)
  web (CGI)       ${web} (user admin, password admin)
  open API        http://127.0.0.1:18800/openapi/ (zemp_api, log in $ROOT/opt/openApiLog)
Next, in another terminal:
  export BOARD_ROOT=$ROOT
  $bin/panel_sim                  # the wall panel; type: key 3 1, then a second later key 3 0 (power key)
  $bin/simboard_ctl GPIO GET 13   # read an output (13 = run LED); simboard_ctl help lists the rest
  curl -u admin:admin ${web}systemget   # the system settings as the web page reads them
  curl -X POST http://127.0.0.1:18800/openapi/controller/get-status   # open API (asks for a login)
------------------------------------------------------------------------------
EOF
fi
set +e
wait "$cc"
rc=$?
# Interrupted: wait for the controller and the service to end.
while kill -0 "$cc" 2>/dev/null; do
  wait "$cc"
  rc=$?
done
kill -INT "$api" 2>/dev/null || true
wait "$api" 2>/dev/null
exit $rc
