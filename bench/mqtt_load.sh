#!/usr/bin/env bash
# The server's signed controls over MQTT against the running main program,
# with the panel attached, in a network namespace of its own (not run by
# ctest): mosquitto on loopback is the server of the network settings;
# bench/load/mqtt_load sends COUNT signed "GetStatus" (default 10,000) at RATE
# a second (default 200) and counts the full state reports, while
# bench/load/panel_load answers the panel's keep-alive queries and times the
# 5-second keep-alive (panel command 0x31) from before the first control to
# after the last answer. Goals: every GetStatus is answered exactly once
# (none of the program's own accord while idle), and every keep-alive
# interval is 5 s +- 100 ms.
#   bash bench/mqtt_load.sh [BUILD_DIR] [COUNT] [RATE]
set -u
if [ -z "${LOAD_NETNS:-}" ]; then
  LOAD_NETNS=1 exec unshare -n bash "$0" "$@"
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
count=${2:-10000}
rate=${3:-200}
for tool in mosquitto mosquitto_passwd; do
  command -v $tool >/dev/null || { echo "Error:  $tool is missing (scripts/install.sh)"; exit 1; }
done
. "$src/bench/load_lib.sh"

# The box's LAN port (one end of a veth pair); the server is 127.0.0.1.
ip link add eth0 type veth peer name eth0p
ip addr add 10.0.0.5/24 dev eth0
ip link set eth0p up
ip link set eth0 up
ip route add default via 10.0.0.254
devid=2800000001
salt=LOADSALT12345
user=tarvo
password=Load-Pass-0123456
printf '%s' $devid >"$opt/devid"
(umask 077; printf 'md5_salt=%s\nmqtt_user=%s\nmqtt_password=%s\n' $salt $user $password >"$opt/config/secrets")
# Address, mask, gateway and server, 32-bit little-endian each.
python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<4I", 0x0A000005, 0xFFFFFF00, 0x0A0000FE, 0x7F000001))' \
  >"$opt/netcfg"
echo "02:00:5e:10:00:05" >"$BOARD_ROOT/sys/class/net/eth0/address"

bash "$src/scripts/mqtt_broker.sh" "$work" $user $password >/dev/null 2>&1 &
pids+=($!)
await "ss -Hltn | grep -q '127.0.0.1:1883 ' && ss -Hltn | grep -q '127.0.0.1:8883 '" "the broker"

start_controller
# Long enough for the controls, the waits before them and the answers after.
ka_secs=$((count / rate + 40))
"$build/bench/panel_load" keepalive $ka_secs >"$work/keepalive.out" 2>&1 &
panel=$!
pids+=($panel)
await "grep -qs '^keep-alive timing' $work/keepalive.out" "the panel at 115200" 60
echo "controls: $count GetStatus at $rate/s; load average before: $(load_avg)"
t0=$(ticks $cc)
m0=$(now_ms)
"$build/bench/mqtt_load" --devid $devid --salt $salt --user $user --password $password --count "$count" \
  --rate "$rate" >"$work/mqtt.out" 2>&1
cpu=$(( $(ticks $cc) - t0 ))
took=$(( $(now_ms) - m0 ))
sed 's/^/  /' "$work/mqtt.out"
echo "controller CPU over the controls: $(awk -v t=$cpu -v hz=$hz -v ms=$took 'BEGIN {printf "%.1f", 100 * t / hz / (ms / 1000)}') % of a core; load average after: $(load_avg)"
wait $panel
grep -v '^interval' "$work/keepalive.out" | sed 's/^/  /'
echo "  intervals (ms): $(awk '/^interval/ {printf "%s ", $2}' "$work/keepalive.out")"
dev=$(awk '/^keep-alive:/ {print $(NF - 1)}' "$work/keepalive.out")
goal "every GetStatus answered exactly once" 'grep -qx "result ok" "$work/mqtt.out"'
goal "the keep-alive stays at 5 s +- 100 ms (largest deviation ${dev:-?} ms)" \
  'grep -qx "result ok" "$work/keepalive.out" && awk -v d="${dev:-9999}" "BEGIN {exit !(d <= 100)}"'
goal "the controller still runs" 'kill -0 $cc'
finish mqtt_load
