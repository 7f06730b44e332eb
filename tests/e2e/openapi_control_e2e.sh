#!/usr/bin/env bash
# The road of an outside control request end to end: the real controller and
# zemp_api on loopback in a network namespace of their own, a client logged
# in with the device account (fixture salt and password digest). Main volume
# 50 reaches the controller as 31, the audio processor takes it and the next
# get-status shows 49; power-on through the V1 route powers the room on like
# the panel key.
#   openapi_control_e2e.sh CENTRAL_CONTROLLER ZEMP_API SIMBOARD_CTL SRC
set -u
if [ -z "${OPENAPI_CONTROL_NETNS:-}" ]; then
  OPENAPI_CONTROL_NETNS=1 exec unshare -n bash "$0" "$@"
fi
bin=$1
api=$2
ctl=$3
src=$4
. "$src/tests/e2e/e2e_lib.sh"
ip link set lo up

# Fixture account: the board's MAC 02:00:00:00:01:00 gives the device id
# 2800000256; user "admin", password "secret", digest kind 0.
salt=fixturesalt1
secrets=$root/opt/smp86xx/config/secrets
sed -i '/^openapi_account_salt=/d' "$secrets"
echo "openapi_account_salt=$salt" >>"$secrets"
digest=$(printf '%s' "00000256secret$salt" | md5sum | cut -d' ' -f1)
python3 - "$root/opt/smp86xx/config/openApiAccountBinCfg" "$digest" <<'PY'
import struct, sys
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<32s32sII", b"admin", sys.argv[2].encode(), 0, 0))
PY

"$bin" >"$work/cc.out" 2>&1 &
pids+=($!)
check "the local server listens" 'wait_for "ss -Hltn | grep -q \"127.0.0.1:18000 \""'
"$api" >"$work/api.out" 2>&1 &
pids+=($!)
check "zemp_api serves" 'wait_for "curl -s -o /dev/null -X POST http://127.0.0.1:18800/openapi/system/logout"'

post() { curl -s -X POST -H 'Content-Type: application/json' ${token:+-H "Authorization: Bearer $token"} \
  -d "${2:-}" "http://127.0.0.1:18800/openapi$1"; }
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))" "$1"; }
out() { "$ctl" GPIO GET "$1"; }

token=
login() { token=$(post /system/login '{"data":{"username":"admin","password":"secret"}}' | json 'd["data"].get("token","")'); [ -n "$token" ]; }
check "login with the device account gives a token" 'wait_for login'

check "the room starts off" '[ "$(out 14)" = 0 ] && [ "$(out 12)" = 0 ]'
answer=$(post /v1/controller/device-poweron '{"data":{"Type":0}}')
check "device-poweron answers 0" '[ "$answer" = "{\"status\":0,\"message\":\"操作成功\"}" ]'
check "decoder output 14 on" 'wait_for "[ \"\$(out 14)\" = 1 ]"'
check "outlet 0 on" 'wait_for "[ \"\$(out 12)\" = 1 ]"'

before=$("$ctl" PT2314 GET A)
answer=$(post /controller/main-volume '{"data":{"mainVolume":50}}')
check "main-volume answers 0" '[ "$answer" = "{\"status\":0,\"message\":\"操作成功\"}" ]'
check "the audio processor took the new volume" 'wait_for "[ \"\$(\"$ctl\" PT2314 GET A)\" != \"$before\" ]"'
vol() { post /controller/get-status | json 'd["data"]["mainAudVol"]'; }
check "get-status shows 49 (31 on the device scale)" 'wait_for "[ \"\$(vol)\" = 49 ]"'

answer=$(post /controller/main-volume '{"data":{"mainVolume":"50"}}')
check "a volume given as text is refused with -4" '[ "$answer" = "{\"status\":-4,\"message\":\"参数错误\"}" ]'
token=
answer=$(post /controller/main-volume '{"data":{"mainVolume":50}}')
check "without a token: 10004" '[ "$(echo "$answer" | json "d[\"status\"]")" = 10004 ]'

check "both programs are still running" 'kill -0 ${pids[0]} && kill -0 ${pids[1]}'
[ $fail -eq 0 ] || { echo "--- controller"; tail -30 "$work/cc.out"; echo "--- zemp_api"; tail -30 "$work/api.out"; }
exit $fail
