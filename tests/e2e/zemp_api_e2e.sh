#!/usr/bin/env bash
# zemp_api started as a person starts it: build lines, its log files, and
# answers over real HTTP on port 18800 (run inside a network namespace).
set -u
bin=$1
src=$2
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up 2>/dev/null

# An empty board root of its own.
export BOARD_ROOT=$work/zemp
mkdir -p "$BOARD_ROOT"

# -v prints the six build lines and ends at once, without a log.
out=$("$bin" -v); rc=$?
want=$'---------Device Build Info----------\nVersion: R02.00.00\nModel: KV-A\nOs: linux\nArch: mipsle\nBuildTime: 202406171056'
check "-v exits 0" '[ $rc -eq 0 ]'
check "-v prints the build lines" '[ "$out" = "$want" ]'
check "-v makes no log directory" '[ -z "$(ls -A "$BOARD_ROOT")" ]'
"$bin" -x >/dev/null 2>"$work/usage"; rc=$?
check "unknown option: status 2 and usage" '[ $rc -eq 2 ] && grep -q "show build version for the program" "$work/usage"'
out=$(env -u BOARD_ROOT "$bin" 2>&1); rc=$?
check "refuses to start without BOARD_ROOT" '[ $rc -ne 0 ] && [ "$out" = "Error:  BOARD_ROOT is not set" ]'

up() { wait_for "curl -s -o /dev/null -X POST http://127.0.0.1:18800/openapi/system/logout"; }
start() { "$bin" >"$work/out$1" 2>&1 & pid=$!; pids+=($pid); up; }
stop() { kill -INT $pid; wait $pid; rc=$?; }

start 1
check "serves on 18800" 'up'
body=$(curl -s -w ' %{http_code}' -X POST http://127.0.0.1:18800/openapi/controller/get-status)
check "no token: 10004 envelope, HTTP 200" '[ "$body" = "{\"status\":10004,\"message\":\"登录已过期，请重新登录\"} 200" ]'
code=$(curl -s -o /dev/null -w '%{http_code}' -X POST -d '{}' http://127.0.0.1:18800/openapi/no/such/route)
check "unknown path: 404" '[ "$code" = 404 ]'
code=$(curl -s -o /dev/null -w '%{http_code}' -X OPTIONS -H 'Origin: http://a' \
  -H 'Access-Control-Request-Method: DELETE' http://127.0.0.1:18800/openapi/controller/get-status)
check "pre-flight for DELETE: 403" '[ "$code" = 403 ]'
curl -s -o /dev/null -X POST -d '{"data":{"username":"admin","password":"hunter2","x":[{"signPass":"abc"}]}}' \
  http://127.0.0.1:18800/openapi/system/login
stop
check "Ctrl-C ends it with status 0" '[ $rc -eq 0 ]'
logdir=$BOARD_ROOT/opt/openApiLog
day=$(date +%Y%m%d)
check "log file of the day" '[ -f "$logdir/log.$day" ]'
check "log lines in key=value form" 'grep -q "^time=\"[0-9-]* [0-9:]*\" level=info msg=\"request path: /openapi/system/login\"$" "$logdir/log.$day"'
check "secrets never logged" '! grep -q "hunter2\|abc" "$logdir/log.$day" && grep -q "\\\\\"password\\\\\":\\\\\"\*\*\*\*\*\*\\\\\"" "$logdir/log.$day"'
check "console gets the same lines" 'grep -q "request path: /openapi/system/login" "$work/out1"'

start 2
stop
check "second start of the day: a second file" '[ "$(ls "$logdir")" = "$(printf "log.%s\nlog.%s.1" $day $day)" ]'

# A second instance cannot take the port: it ends with the error logged.
start 3
"$bin" >"$work/out4" 2>&1; rc=$?
check "port in use: ends with Shutdown with error" '[ $rc -ne 0 ] && grep -q "Shutdown with error: " "$work/out4"'
stop

[ $fail -eq 0 ] && echo "zemp_api_e2e passed"
exit $fail
