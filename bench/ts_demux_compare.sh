#!/usr/bin/env bash
# build/bin/ts_demux against `ffmpeg -c copy`, process against process, on
# 60-second transport streams at 8 and 40 Mbit/s (MPEG-2 video, MP2 audio).
# Checks that both write the same elementary streams, then times both with
# hyperfine, pinned to the same cores, in alternating rounds, and prints
# min / median / max of each and the ratio of the medians.
#
#   bench/ts_demux_compare.sh [ROUNDS] [RUNS_PER_ROUND]
# Environment: CORES (taskset list, default 2,3), BUILD_DIR (default build),
# TS_BENCH_DIR (where the streams are kept between runs, default
# ~/.cache/cc-ts-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-5}
RUNS=${2:-3}
CORES=${CORES:-2,3}
TOOL=${BUILD_DIR:-build}/bin/ts_demux
DATA=${TS_BENCH_DIR:-$HOME/.cache/cc-ts-bench}
for cmd in ffmpeg hyperfine taskset; do
  command -v "$cmd" >/dev/null || { echo "needs $cmd (scripts/install.sh)" >&2; exit 1; }
done
[ -x "$TOOL" ] || { echo "build $TOOL first" >&2; exit 1; }
mkdir -p "$DATA"
work=$(mktemp -d /tmp/ts-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

make_stream() { # RATE_MBIT FILE
  [ -s "$2" ] && return 0
  echo "making $2 (60 s at $1 Mbit/s)"
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 \
    -c:v mpeg2video -b:v "$1M" -minrate "$1M" -maxrate "$1M" -bufsize "$(($1 / 2 + 1))M" \
    -c:a mp2 -b:a 192k -f mpegts "$2.part"
  mv "$2.part" "$2"
}

ours() { echo "taskset -c $CORES $TOOL $1 $work/ours"; }
peer() {
  echo "taskset -c $CORES ffmpeg -nostdin -v error -y -i $1 -map 0:v -c copy -f mpeg2video $work/peer/v.es" \
    "-map 0:a -c copy -f mp2 $work/peer/a.es"
}

for rate in 8 40; do
  ts="$DATA/test_${rate}M.ts"
  make_stream "$rate" "$ts"
  mkdir -p "$work/ours" "$work/peer"
  $(ours "$ts") >/dev/null
  $(peer "$ts")
  cmp "$work/ours/256.es" "$work/peer/v.es" && cmp "$work/ours/257.es" "$work/peer/a.es" ||
    { echo "outputs differ at $rate Mbit/s" >&2; exit 1; }
  size=$(stat -c %s "$ts")
  : >"$work/times"
  for r in $(seq "$ROUNDS"); do
    # Alternate which side runs first.
    if [ $((r % 2)) -eq 1 ]; then order=(ours peer); else order=(peer ours); fi
    for side in "${order[@]}"; do
      hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-csv "$work/h.csv" "$($side "$ts")" >/dev/null
      # command,mean,stddev,median,user,system,min,max (the command may hold commas)
      awk -F, -v s="$side" 'NR == 2 { print s, $(NF - 4), $(NF - 1), $NF }' "$work/h.csv" >>"$work/times"
    done
  done
  echo "== $rate Mbit/s, $((size / 1000000)) MB, $ROUNDS rounds of $RUNS runs on cores $CORES (seconds: min median max of the round medians)"
  for side in ours peer; do
    awk -v s="$side" '$1 == s { print $2 }' "$work/times" | sort -g |
      awk -v s="$side" '{ v[NR] = $1 } END { printf "%-5s %.3f %.3f %.3f\n", s, v[1], v[int((NR + 1) / 2)], v[NR] }'
  done | tee "$work/summary"
  awk '{ m[$1] = $3 } END { printf "ratio ts_demux / ffmpeg (medians): %.2f\n", m["ours"] / m["peer"] }' "$work/summary"
done
