#!/usr/bin/env bash
# zemp_api stopped by SIGTERM while a request runs: a logged-in client has
# sent the headers of a main-volume request (the server has answered
# "100 Continue") when the signal arrives. The port then refuses new
# connections, the body that follows is still read, its message reaches the
# stand-in main program, the client gets its answer, and the process ends
# with status 0.
#   openapi_stop_e2e.sh ZEMP_API LOCAL_LINK_SIM SRC
set -u
zemp=$1
sim=$2
src=$3
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up

# Account "admin", password "secret" under the device id 2812345678.
salt=stopsalt1
secrets=$root/opt/smp86xx/config/secrets
sed -i '/^openapi_account_salt=/d' "$secrets"
echo "openapi_account_salt=$salt" >>"$secrets"
digest=$(printf '%s' "12345678secret$salt" | md5sum | cut -d' ' -f1)

mkfifo "$work/sim.in"
"$sim" --snapshot "$src/tests/sim/local_link/snapshot.jsonl" --record "$work/frames" <"$work/sim.in" >"$work/sim.out" 2>&1 &
pids+=($!)
exec 7>"$work/sim.in"
"$zemp" >"$work/zemp.out" 2>&1 &
zpid=$!
pids+=($zpid)
check "zemp_api connects" 'wait_for "grep -aq \"connect 127.0.0.1:18000 success\" $work/zemp.out"'
echo "send {\"primative\":\"AccountInfoReport\",\"uuid\":\"2812345678\",\"account\":\"admin\",\"signPass\":\"$digest\",\"signType\":0}" >&7

token=
login() {
  token=$(curl -s -X POST -d '{"data":{"username":"admin","password":"secret"}}' \
    http://127.0.0.1:18800/openapi/system/login | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
  [ -n "$token" ]
}
check "login gives a token" 'wait_for login'

# The client: headers first, the body once told to go on.
mkfifo "$work/go"
python3 - "$token" "$work/client" "$work/go" <<'PY' &
import socket, sys
token, out, go = sys.argv[1], sys.argv[2], sys.argv[3]
body = b'{"data":{"mainVolume":50}}'
s = socket.create_connection(("127.0.0.1", 18800))
s.sendall(b"POST /openapi/controller/main-volume HTTP/1.1\r\nHost: 127.0.0.1\r\n"
          b"Authorization: Bearer " + token.encode() + b"\r\nContent-Type: application/json\r\n"
          b"Content-Length: %d\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n" % len(body))
got = b""
while b"\r\n\r\n" not in got:
    chunk = s.recv(4096)
    if not chunk:
        break
    got += chunk
open(out + ".head", "w").write(got.decode(errors="replace"))
open(go).read()
try:
    s.sendall(body)
    answer = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        answer += chunk
except OSError as e:
    answer = b"error: " + str(e).encode()
open(out, "wb").write(answer)
PY
pids+=($!)
check "the server took the headers" 'wait_for "grep -q \"100 Continue\" $work/client.head"'

kill -TERM $zpid
refused() { curl -s -o /dev/null -X POST http://127.0.0.1:18800/openapi/system/logout; [ $? -eq 7 ]; }
check "after the signal the port refuses new connections" 'wait_for refused'
echo go >"$work/go"
check "the running request is answered" 'wait_for "[ -s $work/client ]"'
check "with status 0" 'grep -q "^HTTP/1.1 200 " $work/client && grep -q "{\"status\":0,\"message\":\"操作成功\"}\$" $work/client'
check "its message reached the main program" 'wait_for "grep -q \"\\\"mainVolume\\\":31\" $work/frames"'
check "zemp_api ends" 'wait_for "! kill -0 $zpid 2>/dev/null"'
wait $zpid
rc=$?
check "with status 0" '[ $rc -eq 0 ]'

if [ $fail -ne 0 ]; then for f in "$work"/*.out "$work"/client*; do echo "== $f"; tail -c 3000 "$f"; done; fi
[ $fail -eq 0 ] && echo "openapi_stop_e2e passed"
exit $fail
