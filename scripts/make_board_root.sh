#!/usr/bin/env bash
# Lays the files a simulated board needs into the board root given as $1.
# Existing files are kept, so settings survive between runs.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
ROOT=${1:?usage: make_board_root.sh DIR}
mkdir -p "$ROOT/opt/smp86xx/config" "$ROOT/opt/smp86xx/usr/etc" "$ROOT/run" "$ROOT/var"
[ -f "$ROOT/opt/smp86xx/usr/etc/zlog.conf" ] || cp "$top/config/zlog.conf" "$ROOT/opt/smp86xx/usr/etc/zlog.conf"
secrets="$ROOT/opt/smp86xx/config/secrets"
if [ ! -f "$secrets" ]; then
  (umask 077; cp "$top/config/secrets.dev" "$secrets")
fi
chmod 600 "$secrets"
# The simulated board: default EDID files, start state, network address.
for f in "$top"/config/edid/*.bin; do
  [ -f "$ROOT/opt/smp86xx/usr/etc/$(basename "$f")" ] || cp "$f" "$ROOT/opt/smp86xx/usr/etc/"
done
# The web password file has one home; /etc/boa names the same folder.
mkdir -p "$ROOT/opt/smp86xx/usr/etc/boa" "$ROOT/etc"
[ -e "$ROOT/etc/boa" ] || ln -s ../opt/smp86xx/usr/etc/boa "$ROOT/etc/boa"
mkdir -p "$ROOT/sim" "$ROOT/sys/class/net/eth0"
[ -f "$ROOT/sim/board.conf" ] || cp "$top/tests/sim/simboard/board.conf" "$ROOT/sim/board.conf"
[ -f "$ROOT/sys/class/net/eth0/address" ] || echo "02:00:00:00:01:00" > "$ROOT/sys/class/net/eth0/address"
# Devices: the card reader's console is a FIFO a person can type card numbers
# into (echo 1234567890 > "$ROOT/dev/tty0"); the watchdog is a FIFO the
# controller kicks; random numbers come from the host.
mkdir -p "$ROOT/dev"
[ -e "$ROOT/dev/tty0" ] || mkfifo "$ROOT/dev/tty0"
[ -e "$ROOT/dev/watchdog" ] || mkfifo "$ROOT/dev/watchdog"
[ -e "$ROOT/dev/urandom" ] || ln -s /dev/urandom "$ROOT/dev/urandom"
# The web server's password file ("admin:" and a DES-crypt hash; development
# password admin) and its default copy; /etc/boa is the same folder.
boa=$ROOT/opt/smp86xx/usr/etc/boa
mkdir -p "$boa" "$ROOT/etc"
for f in www.passwd default.passwd; do
  if [ ! -f "$boa/$f" ]; then
    (umask 077; cp "$top/config/www.passwd.dev" "$boa/$f")
  fi
done
[ -e "$ROOT/etc/boa" ] || ln -s ../opt/smp86xx/usr/etc/boa "$ROOT/etc/boa"
# Upgrades: the board's wget is the host's; images are checked against the
# development key's public half (config/upgrade_pub.dev.pem).
mkdir -p "$ROOT/opt/smp86xx/usr/bin" "$ROOT/tmp"
[ -e "$ROOT/opt/smp86xx/usr/bin/wget" ] || ln -s "$(command -v wget || echo /usr/bin/wget)" "$ROOT/opt/smp86xx/usr/bin/wget"
[ -f "$ROOT/opt/smp86xx/config/upgrade_pub.pem" ] || cp "$top/config/upgrade_pub.dev.pem" "$ROOT/opt/smp86xx/config/upgrade_pub.pem"
