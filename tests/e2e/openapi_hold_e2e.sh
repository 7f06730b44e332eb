#!/usr/bin/env bash
# zemp_api while many clients hold connections without finishing a request:
# 1,000 idle connections, then 200 that send a header line every 2 s. A
# request of another client is still answered meanwhile; the server ends the
# idle ones after its idle time-out and the slow ones after the request
# deadline. Runs inside a network namespace (port 18800).
set -u
bin=$1
src=$2
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up 2>/dev/null
"$bin" >"$work/api.out" 2>&1 &
pids+=($!)
url=http://127.0.0.1:18800/openapi/controller/get-status
want='{"status":10004,"message":"登录已过期，请重新登录"} 200'
# A whole answer within a deadline far above the usual few milliseconds.
answered() { [ "$(curl -s --max-time 5 -w ' %{http_code}' -X POST $url)" = "$want" ]; }
check "zemp_api serves" 'wait_for answered 10'

hold() { # NAME ARGS...
  local name=$1
  shift
  python3 "$src/tests/sim/http_clients/hold_connections.py" 127.0.0.1 18800 "$@" --status "$work/$name" >/dev/null &
  pids+=($!)
}
held() { grep -qx "$2" "$work/$1" 2>/dev/null; }

hold idle --idle 1000
check "1,000 idle connections held" 'wait_for "held idle open=1000\ closed=0" 20'
check "a request is answered beside them" 'answered'
hold slow --slow 200 --every 2
check "200 slow connections held" 'wait_for "held slow open=200\ closed=0" 20'
check "a request is answered beside both" 'answered'
check "the idle ones end after the idle time-out" 'wait_for "held idle open=0\ closed=1000" 40'
check "the slow ones end at the request deadline" 'wait_for "held slow open=0\ closed=200" 40'
check "still serving" 'answered'

[ $fail -eq 0 ] && echo "openapi_hold_e2e passed"
exit $fail
