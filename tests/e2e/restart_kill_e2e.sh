#!/usr/bin/env bash
# The controller killed and started again while settings reach it from three
# sides at once: the web pages' CGI programs through lighttpd, settings
# datagrams on 127.0.0.1:8306 and signed server messages through mosquitto.
# Each round the controller is killed (SIGKILL) at a random moment, the feeds
# stop, and every settings file they write must hold one of the images sent
# (or the one it had before); then the controller must start again while the
# feeds run, load the files, leave no temporary file behind and let every web
# request succeed.
#
#   restart_kill_e2e.sh CONTROLLER EXTAUDIOSET RECORDERSET SOURCE_DIR
#
# RESTART_KILLS rounds (100 unless set), within RESTART_BUDGET_S seconds of
# rounds (240 unless set; 0: no limit) but never fewer than RESTART_MIN_KILLS
# (10 unless set), so a slow machine runs fewer rounds instead of timing out;
# RESTART_MAX_DELAY_MS is the longest time between a start and its kill (800
# unless set).
set -u
if [ -z "${RESTART_KILL_NETNS:-}" ]; then
  RESTART_KILL_NETNS=1 exec unshare -n bash "$0" "$@"
fi
bin=$1
cgi=$(cd "$(dirname "$2")" && pwd)
[ "$cgi" = "$(cd "$(dirname "$3")" && pwd)" ] || { echo "FAIL: the CGI programs are not in one folder"; exit 1; }
src=$4
kills=${RESTART_KILLS:-100}
budget=${RESTART_BUDGET_S:-240}
minKills=${RESTART_MIN_KILLS:-10}
((minKills <= kills)) || minKills=$kills
maxDelay=${RESTART_MAX_DELAY_MS:-800}
. "$src/tests/e2e/e2e_lib.sh"
wait_deadline=60

# The controller's "eth0" on one end of a veth pair; the broker on loopback.
ip link set lo up
ip link add eth0 type veth peer name eth0p
ip addr add 10.0.0.5/24 dev eth0
ip link set eth0p up
ip link set eth0 up
ip route add default via 10.0.0.254

# The room: device id, secrets (signing salt, broker account), network
# settings with 127.0.0.1 as the server (little-endian words).
devid=2800000001
salt=TESTSALT12345
user=tarvo
pass=Broker-Pass-0123456
opt=$root/opt/smp86xx
printf '%s' $devid >"$opt/devid"
(umask 077; printf 'md5_salt=%s\nmqtt_user=%s\nmqtt_password=%s\n' $salt $user $pass >"$opt/config/secrets")
printf '\x05\x00\x00\x0a\x00\xff\xff\xff\xfe\x00\x00\x0a\x01\x00\x00\x7f' >"$opt/netcfg"
echo 02:00:5e:10:00:05 >"$root/sys/class/net/eth0/address"

# The broker, and a subscriber that hears the device's reports.
bash "$src/scripts/mqtt_broker.sh" "$work" $user $pass >/dev/null 2>&1 &
pids+=($!)
listening() { ss -Hltn | grep -q "127.0.0.1:$1 "; }
check "the broker listens" 'wait_for "listening 1883 && listening 8883"' || exit 1
ctrl=/tarvo/device/control/$devid/x
cfg=/tarvo/device/config/$devid/x
report=/tarvo/device/report/$devid
mosquitto_sub -h 127.0.0.1 -p 1883 -u $user -P $pass -q 1 -t "$report" -t "$report/#" >"$work/reports" 2>&1 &
pids+=($!)
# pub TOPIC PAYLOAD: one server message signed with the token of the topic
# (md5 of the salt, the ts text and the topic).
ts=1700000000
pub() {
  local token
  token=$(printf '%s' "$salt$ts$1" | md5sum | cut -d' ' -f1)
  mosquitto_pub -h 127.0.0.1 -p 1883 -u $user -P $pass -q 1 -t "$1" \
    -m "$(printf '%s,"ts":%s,"token":"%s","ver":3}' "${2%\}}" $ts "$token")"
}

# lighttpd serving the CGI programs.
url=$(CGI_TEST_SLEEP_MS=0 bash "$src/scripts/web_server.sh" start "$root" "$cgi")
check "lighttpd serves the CGI programs" '[ -n "$url" ]' || exit 1
stop_web() { bash "$src/scripts/web_server.sh" stop "$root"; }
cc=
stop_all() {
  touch "$work/stop"  # feeds still running end after their request
  [ -z "$cc" ] || { kill -KILL "$cc" 2>/dev/null; wait "$cc" 2>/dev/null; }
  stop_web
  cleanup
}
trap stop_all EXIT

# The images. Datagrams: two random projector records of each type (type
# byte first), stored at once by the receiver.
f_prj=$opt/config/firstProjectorCfg
f_hdbt=$opt/hdbtPrjCfg
for t in 11:prj 3:hdbt; do
  for v in a b; do
    head -c 464 /dev/urandom >"$work/${t#*:}_$v"
    { printf "\\x$(printf %02x "${t%:*}")"; cat "$work/${t#*:}_$v"; } >"$work/dg_${t#*:}_$v"
  done
done
# The web forms, and the records their programs write (run once on a board
# root of their own, where no controller listens).
f_aud=$opt/config/thirdAudCfg
f_rec=$opt/thirdReccfg
form_aud_a='check_bit=1&baud_rate=5&main_enable=on&main_cmd_pwron=0102&mic_cmd_mute=A1B2C3&system_cmd_pwron=7E01'
form_aud_b='check_bit=2&baud_rate=7&mic_enable=on&main_cmd_vol_up=0A0B0C0D&system_cmd_pwroff=55AA'
form_rec_a='recenable=on&rec_type=RecA&check_bit=1&baund_rate=5&open_cmd=0102&close_cmd=0304'
form_rec_b='linkenable=on&rec_type=RecB&check_bit=2&data_bit=1&stop_bit=1&baund_rate=7&start_cmd=AABB'
scratch=$work/scratch
bash "$src/scripts/make_board_root.sh" "$scratch" >/dev/null
# form_image PROGRAM FORM FILE OUT: the record PROGRAM writes into FILE for FORM.
form_image() {
  printf '%s' "$2" | env BOARD_ROOT="$scratch" CGI_TEST_SLEEP_MS=0 GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD=POST \
    CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=${#2} "$cgi/$1" >/dev/null &&
    cp "$scratch${3#"$root"}" "$4"
}
for v in a b; do
  a=form_aud_$v r=form_rec_$v
  form_image extaudioset "${!a}" $f_aud "$work/aud_cgi_$v" && form_image recorderset "${!r}" $f_rec "$work/rec_cgi_$v" ||
    { echo "FAIL: the CGI programs do not write their records"; exit 1; }
done
check "the two forms of each program give two records" \
  '! cmp -s $work/aud_cgi_a $work/aud_cgi_b && ! cmp -s $work/rec_cgi_a $work/rec_cgi_b'
# Server messages: the external audio (the record the web page writes too)
# and the sensors (a record and its JSON side file).
f_env=$opt/config/envParaBinCfg
f_envj=$opt/config/envParaCfg
msg_aud_a='{"primative":"ThirdAudCfg","checkBit":2,"stopBit":0,"dataBit":1,"baudRate":6,"mainEnable":1,"mainPwron":"1122","mainMute":"","mainUnmute":"","mainVolUp":"","mainVolDown":"","micEnable":0,"micPwron":"","micMute":"","micUnmute":"","micVolUp":"","micVolDown":"33","powerOnCmd":"","powerOffCmd":"44"}'
msg_aud_b='{"primative":"ThirdAudCfg","checkBit":0,"stopBit":1,"dataBit":0,"baudRate":3,"mainEnable":0,"mainPwron":"","mainMute":"0909","mainUnmute":"","mainVolUp":"","mainVolDown":"","micEnable":1,"micPwron":"ABCDEF","micMute":"","micUnmute":"","micVolUp":"5A","micVolDown":"","powerOnCmd":"0F","powerOffCmd":""}'
msg_env_a='{"primative":"SensorsConfig","enable":1,"items":[{"vendorId":1,"addrCode":1,"productId":1,"baudRate":3}]}'
msg_env_b='{"primative":"SensorsConfig","enable":1,"items":[{"vendorId":2,"addrCode":9,"productId":2,"baudRate":4},{"vendorId":1,"addrCode":17,"productId":3,"baudRate":2}]}'

# start: the controller on the board root; ready once it answers a signed
# GetStatus (its start-up has run and the server reaches it).
start() {
  local heard i
  heard=$(grep -c DevStatusUpdate "$work/reports")
  "$bin" >"$work/cc.out" 2>&1 &
  cc=$!
  local end=$((${EPOCHREALTIME/./} + wait_deadline * 1000000))
  while ((${EPOCHREALTIME/./} < end)); do
    kill -0 $cc 2>/dev/null || return 1
    pub "$ctrl" '{"primative":"GetStatus"}'
    for i in 1 2 3; do
      sleep 0.1
      [ "$(grep -c DevStatusUpdate "$work/reports")" -le "$heard" ] || return 0
    done
  done
  return 1
}
check "the controller starts" start || { cat "$work/cc.out"; exit 1; }

# Each file's images: "-" stands for no file. The first ones are what the
# fresh room holds before any feed.
snap() { if [ -e "$1" ]; then cp "$1" "$2"; else echo - >"$2.none"; fi; }
for f in prj hdbt aud rec env envj; do
  p=f_$f
  snap "${!p}" "$work/${f}_0"
done
# The server messages' records, as the controller stores them: each image
# twice, the second time it must give the same bytes.
changed() { [ -e "$1" ] && ! cmp -s "$1" "$2" 2>/dev/null; }
learn() {
  local a=msg_aud_$1 e=msg_env_$1 v=$1
  pub "$cfg" "${!a}"
  pub "$cfg" "${!e}"
  wait_for "changed $f_aud $work/aud_prev && changed $f_env $work/env_prev && changed $f_envj $work/envj_prev" || return 1
  cp $f_aud "$work/aud_srv_$v"; cp $f_env "$work/env_$v"; cp $f_envj "$work/envj_$v"
  cp $f_aud "$work/aud_prev"; cp $f_env "$work/env_prev"; cp $f_envj "$work/envj_prev"
}
for f in aud env envj; do
  p=f_$f
  cp "${!p}" "$work/${f}_prev" 2>/dev/null || : >"$work/${f}_prev"
done
check "the server messages are stored" 'learn a && learn b'
pub "$cfg" "$msg_aud_a"
pub "$cfg" "$msg_env_a"
check "the same message stores the same bytes" \
  'wait_for "cmp -s $f_aud $work/aud_srv_a && cmp -s $f_env $work/env_a && cmp -s $f_envj $work/envj_a"'
[ $fail -eq 0 ] || { cat "$work/cc.out"; exit 1; }

# Allowed images of each file.
allowed_prj="prj_0 prj_a prj_b"
allowed_hdbt="hdbt_0 hdbt_a hdbt_b"
allowed_aud="aud_0 aud_cgi_a aud_cgi_b aud_srv_a aud_srv_b"
allowed_rec="rec_0 rec_cgi_a rec_cgi_b"
allowed_env="env_0 env_a env_b"
allowed_envj="envj_0 envj_a envj_b"
# holds KEY: the file holds one of its images; counts which in $work/seen.
holds() {
  local p=f_$1 l=allowed_$1 img
  local file=${!p}
  for img in ${!l}; do
    if [ -e "$work/$img.none" ]; then
      [ -e "$file" ] || { echo "$img" >>"$work/seen"; return 0; }
    elif cmp -s "$file" "$work/$img"; then
      echo "$img" >>"$work/seen"
      return 0
    fi
  done
  echo "$1: $file holds none of the images sent:"
  od -An -tx1 "$file" | head -20
  return 1
}

# The feeds: each loops over its images until $work/stop exists, then ends
# after the request in hand.
feed_datagrams() {
  local dg=(prj_a prj_b hdbt_a hdbt_b)
  until [ -e "$work/stop" ]; do
    cat "$work/dg_${dg[RANDOM % 4]}" >/dev/udp/127.0.0.1/8306
    sleep 0.01
  done
}
feed_web() {
  local req=(extaudioset:aud_a extaudioset:aud_b recorderset:rec_a recorderset:rec_b) r form body
  until [ -e "$work/stop" ]; do
    r=${req[RANDOM % 4]}
    form=form_${r#*:}
    body=$(curl -s -m 20 -u admin:admin --data-raw "${!form}" "$url${r%:*}")
    [ "$body" = '{"success":"true"}' ] || echo "${r%:*}: $body" >>"$work/web_errors"
  done
}
feed_server() {
  local msg=(aud_a aud_b env_a env_b) m
  until [ -e "$work/stop" ]; do
    m=msg_${msg[RANDOM % 4]}
    pub "$cfg" "${!m}"
  done
}

# Temporary files of record writes, as paths.
temps() { find "$root" -name '*.tmp.*' -type f; }
# no_temps: every temporary file seen now is gone soon (a write in hand
# renames its own); one that stays was left behind.
no_temps() {
  local t
  for t in $(temps); do
    wait_for "[ ! -e $t ]" 5 || { echo "left behind: $t"; return 1; }
  done
}
# loaded: the start-up read every file of $present.
loaded() {
  local f
  for f in "${present[@]}"; do
    ! grep -q "cannot open ${f#"$root"} for reading" "$work/cc.out" || { echo "not loaded: $f"; return 1; }
  done
}

# feeds_on, feeds_off: the three feeds start; stop after their requests in hand.
feeds_on() {
  rm -f "$work/stop"
  feed_datagrams &
  fd=$!
  feed_web &
  fw=$!
  feed_server &
  fs=$!
}
feeds_off() {
  touch "$work/stop"
  wait $fd $fw $fs
}

# Each round: the feeds run, the controller is killed; with the feeds
# stopped, the files are checked; the controller starts again while the feeds
# run; with the feeds stopped again, its start is checked.
removed=0 startTotal=0 passed=0
startUs=${EPOCHREALTIME/./}
# over_budget: the rounds' time is spent and the floor is reached.
over_budget() {
  ((budget > 0 && passed >= minKills && ${EPOCHREALTIME/./} - startUs >= budget * 1000000))
}
feeds_on
for ((round = 1; round <= kills; round++)); do
  over_budget && break
  # The moment of the kill is the subject here: random, up to maxDelay.
  delay=$((RANDOM % (maxDelay + 1)))
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -KILL $cc
  wait $cc 2>/dev/null
  cc=
  if grep -q 'Sanitizer' "$work/cc.out"; then
    echo "FAIL: round $round: a sanitizer report"
    cat "$work/cc.out"
    fail=1
    break
  fi
  feeds_off
  ok=1
  for key in prj hdbt aud rec env envj; do holds $key || ok=0; done
  if [ $ok -eq 0 ]; then
    echo "FAIL: round $round: a settings file holds no image sent"
    fail=1
    break
  fi
  # The files the start must load.
  present=()
  for f in $f_prj $f_hdbt $f_aud $f_rec $f_env; do [ ! -e "$f" ] || present+=("$f"); done
  feeds_on
  t0=${EPOCHREALTIME/./}
  if ! start; then
    feeds_off
    echo "FAIL: round $round: the controller did not start again"
    cat "$work/cc.out"
    fail=1
    break
  fi
  startTotal=$((startTotal + ${EPOCHREALTIME/./} - t0))
  feeds_off
  removed=$((removed + $(grep -c 'left by an interrupted write' "$work/cc.out")))
  if ! no_temps || ! loaded; then
    echo "FAIL: round $round: after the start"
    fail=1
    break
  fi
  if [ -s "$work/web_errors" ]; then
    echo "FAIL: round $round: a web request failed"
    cat "$work/web_errors"
    grep 'left by an interrupted write' "$work/cc.out"
    fail=1
    break
  fi
  passed=$((passed + 1))
  feeds_on
done
[ -e "$work/stop" ] || feeds_off
secs=$(((${EPOCHREALTIME/./} - startUs) / 1000000))
echo "rounds: $passed passed of $kills in ${secs} s (budget ${budget} s, floor $minKills)," \
  "$((startTotal / (passed > 0 ? passed : 1) / 1000)) ms a start on average;" \
  "temporary files removed at start: $removed"
echo "images found after the kills:"
sort "$work/seen" 2>/dev/null | uniq -c | awk '{printf "  %s %s\n", $2, $1}'
check "every round passed, at least $minKills" '[ $fail = 0 ] && [ $passed -ge $minKills ]'
check "every web request succeeded" '[ ! -s "$work/web_errors" ]' || head "$work/web_errors"
check "no sanitizer report from the CGI programs" '! grep -q Sanitizer "$root/run/cgi_stderr.log"' ||
  grep -A20 Sanitizer "$root/run/cgi_stderr.log" | head -40

[ $fail -eq 0 ] && echo "restart_kill_e2e passed"
exit $fail
