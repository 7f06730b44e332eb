#!/usr/bin/env bash
# Malformed settings datagrams at full speed against the running main
# program, in a network namespace of its own (not run by ctest with the
# default count): COUNT datagrams (default 100,000) that are too short, too
# long, empty, of an unknown type or of the type that carries nothing, sent
# to 127.0.0.1:8306 as fast as one socket can; then, once the kernel holds
# none of them for the receiver (a datagram sent into a full socket buffer is
# the kernel's to drop), one valid record (type 11, the first projector).
# Goals: the program still runs, its RSS grows by less than 1 MiB over the
# flood, and the valid record is stored within 2 s of the flood's end.
# A warm-up of 1,000 datagrams and one valid record comes before the
# baseline, so that what the first datagrams allocate once is not counted.
# CHECK_ONLY=1 checks only that the program runs on and stores the record
# (within 30 s): the functional half, for ctest with a small COUNT.
#   [CHECK_ONLY=1] bash bench/settings_flood_load.sh [BUILD_DIR] [COUNT]
set -u
if [ -z "${LOAD_NETNS:-}" ]; then
  LOAD_NETNS=1 exec unshare -n bash "$0" "$@"
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
count=${2:-100000}
. "$src/bench/load_lib.sh"

start_controller
await "[ -s $opt/devcfg ]" "the main settings"

# flood N TAG: N malformed datagrams, then, once the kernel holds none of
# them for the receiver any more, one valid type-11 record whose bytes are TAG
# repeated; prints "sent rate_per_s ms_until_drained ms_until_stored", both
# times from the flood's last datagram (-1: not stored within 30 s).
flood() {
  python3 - "$1" "$2" "$opt/config/firstProjectorCfg" <<'PY'
import os, socket, sys, time
n, tag, path = int(sys.argv[1]), sys.argv[2].encode(), sys.argv[3]
# Record bytes each type needs (type 2 carries nothing); 1024 at most.
need = {0: 480, 1: 65, 3: 464, 4: 24, 5: 256, 6: 1024, 7: 1024, 8: 34, 9: 84, 10: 3, 11: 464,
        12: 104, 13: 390, 14: 55}
bad = [b"", bytes([2]) + b"\x00" * 10, bytes([15]) + b"\x01" * 20, bytes([255]) + b"\x02" * 600,
       bytes([11]) + b"\xff" * 1100, bytes([6]) + b"\x00" * 2000]
for t, l in sorted(need.items()):
    bad += [bytes([t]), bytes([t]) + b"\x5a" * (l - 1), bytes([t]) + b"\xa5" * (l // 2)]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
dst = ("127.0.0.1", 8306)
t0 = time.monotonic()
for i in range(n):
    s.sendto(bad[i % len(bad)], dst)
t1 = time.monotonic()
# The receiver's backlog: what the kernel holds for port 8306 (a record sent
# into a full buffer is dropped by the kernel, not by the receiver).
def backlog():
    with open("/proc/net/udp") as f:
        for line in f.readlines()[1:]:
            w = line.split()
            if w[1] == "0100007F:2072":
                return int(w[4].split(":")[1], 16)
    return 0
while backlog() != 0 and time.monotonic() - t1 < 30:
    time.sleep(0.001)
t2 = time.monotonic()
rec = (tag * 464)[:464]
s.sendto(bytes([11]) + rec, dst)
found = False
while not found and time.monotonic() - t2 < 30:
    try:
        with open(path, "rb") as f:
            found = f.read() == rec
    except OSError:
        pass
    if not found:
        time.sleep(0.002)
t3 = time.monotonic()
drained, stored = (t2 - t1) * 1000, (t3 - t1) * 1000 if found else -1
print(n, int(n / max(t1 - t0, 1e-9)), "%.0f" % drained, "%.0f" % stored)
PY
}

read -r _ _ _ warm_ms < <(flood 1000 warm)
[ "$warm_ms" -ge 0 ] || { echo "Error:  the record after the warm-up was not stored"; exit 1; }
sleep 1
rss0=$(rss_kb $cc)
fd0=$(fds $cc)
lines0=$(grep -c "^Error:  cgi msg type" "$work/cc.out")
# Datagrams the kernel dropped for port 8306 so far (its socket buffer was full).
drops() { awk '$2 == "0100007F:2072" {print $NF}' /proc/net/udp; }
drops0=$(drops)
echo "controller after the warm-up (valid record stored in $warm_ms ms): RSS $rss0 kB, $fd0 descriptors, $(threads $cc) threads"
echo "load average before the flood: $(load_avg)"
t0=$(ticks $cc)
read -r sent rate drained_ms stored_ms < <(flood "$count" load)
cpu=$(( $(ticks $cc) - t0 ))
sleep 1
up=no
kill -0 $cc 2>/dev/null && up=yes
rss1=$(rss_kb $cc 2>/dev/null || echo 0)
lines=$(( $(grep -c "^Error:  cgi msg type" "$work/cc.out") - lines0 ))
dropped=$(( $(drops) - drops0 ))
echo "flood: $sent malformed datagrams at $rate/s; the kernel dropped $dropped (socket buffer full)," \
  "the receiver took $((sent - dropped)) and printed $lines error lines (44 of its 48 forms print one), and used $(awk -v t=$cpu -v hz=$hz 'BEGIN {printf "%.2f", t / hz}') s of CPU"
echo "controller after the flood: RSS $rss1 kB ($((rss1 - rss0)) kB more), $(fds $cc 2>/dev/null) descriptors, $(threads $cc 2>/dev/null) threads"
echo "after the flood's last datagram: backlog drained in $drained_ms ms, the valid record sent then stored at $stored_ms ms"
goal "the controller still runs" '[ $up = yes ]'
if [ -n "${CHECK_ONLY:-}" ]; then
  goal "the valid record after the flood is stored" '[ "$stored_ms" -ge 0 ]'
else
  goal "RSS grows by less than 1 MiB ($((rss1 - rss0)) kB)" '[ $((rss1 - rss0)) -lt 1024 ]'
  goal "a valid record is stored within 2 s of the flood's end ($stored_ms ms)" \
    '[ "$stored_ms" -ge 0 ] && [ "$stored_ms" -le 2000 ]'
fi
goal "descriptors unchanged" '[ "$(fds $cc)" = "$fd0" ]'
finish settings_flood_load
