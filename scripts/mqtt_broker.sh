#!/usr/bin/env bash
# Runs mosquitto in the foreground as the controller's MQTT server for tests
# and load scripts: one user, no anonymous clients, listeners on 127.0.0.1
# 8883 (the controller's port; plain TCP on the simulated board) and 1883.
#
#   bash scripts/mqtt_broker.sh DIR USER PASSWORD
#
# Writes DIR/mosquitto.passwd and DIR/mosquitto.conf; the broker logs to
# DIR/mosquitto.log. The broker takes this script's process id.
#
# Settings for a school: the server takes every room's messages on its one
# connection, so that connection's queue and in-flight window are sized for
# MQTT_ROOMS rooms (default 200) all starting at once (28 messages a room or
# more; room for 100 each), with a byte limit that bounds the broker's memory
# if the server stops reading; and every answer leaves at once (Nagle's
# algorithm off: with it, each answer waited about 40 ms). The limits apply to
# every client; only the server's connection ever fills them.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: mqtt_broker.sh DIR USER PASSWORD" >&2; exit 2; }
dir=$(cd "$1" && pwd)
rooms=${MQTT_ROOMS:-200}
mosquitto_passwd -b -c "$dir/mosquitto.passwd" "$2" "$3"
cat >"$dir/mosquitto.conf" <<CONF
user root
per_listener_settings false
allow_anonymous false
password_file $dir/mosquitto.passwd
persistence false
log_dest file $dir/mosquitto.log
set_tcp_nodelay true
max_inflight_messages 100
max_queued_messages $((rooms * 100))
max_queued_bytes $((rooms * 100 * 4096))
listener 8883 127.0.0.1
listener 1883 127.0.0.1
CONF
exec mosquitto -c "$dir/mosquitto.conf"
