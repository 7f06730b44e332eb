#!/usr/bin/env bash
# Runs mosquitto in the foreground as the controller's MQTT server for tests
# and load scripts: one user, no anonymous clients, listeners on 127.0.0.1
# 8883 (the controller's port; plain TCP on the simulated board) and 1883.
#
#   bash scripts/mqtt_broker.sh DIR USER PASSWORD
#
# Writes DIR/mosquitto.passwd and DIR/mosquitto.conf; the broker logs to
# DIR/mosquitto.log. The broker takes this script's process id.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: mqtt_broker.sh DIR USER PASSWORD" >&2; exit 2; }
dir=$(cd "$1" && pwd)
mosquitto_passwd -b -c "$dir/mosquitto.passwd" "$2" "$3"
cat >"$dir/mosquitto.conf" <<CONF
user root
per_listener_settings false
allow_anonymous false
password_file $dir/mosquitto.passwd
persistence false
log_dest file $dir/mosquitto.log
listener 8883 127.0.0.1
listener 1883 127.0.0.1
CONF
exec mosquitto -c "$dir/mosquitto.conf"
