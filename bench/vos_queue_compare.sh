#!/usr/bin/env bash
# Runtime queues against the plain mutex and condition-variable queue of
# build/bench/vos_queue_bench: both pinned to the same cores, in alternating
# runs (which side goes first alternates too). Prints min / median / max of
# throughput (1 and 8 senders to one receiver) and of p99 latency, and the
# ratios of the medians (runtime queue / plain queue).
#
#   bench/vos_queue_compare.sh [RUNS]
# Environment: CORES (taskset list, default 4-7), BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-7}
CORES=${CORES:-4-7}
BENCH=${BUILD_DIR:-build}/bench/vos_queue_bench
[ -x "$BENCH" ] || { echo "build $BENCH first" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# One run of one side: lines "side benchmark/senders items_per_second p99_ns".
# (The CSV report wants one set of counters, so each kind runs alone.)
run_side() {
  for kind in Throughput Latency; do
    taskset -c "$CORES" "$BENCH" --benchmark_filter="$kind<$1" --benchmark_format=csv 2>/dev/null
  done |
    awk -F, -v side="$1" '
      /^name,/ { delete col; for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i }; next }
      {
        gsub(/"/, "", $1); split($1, part, "/"); sub(/<.*/, "", part[1]); sub(/^BM_/, "", part[1])
        p99 = ("latency_p99_ns" in col) ? $col["latency_p99_ns"] : ""
        print side, part[1] "/" part[2], $col["items_per_second"], p99
      }'
}

for r in $(seq "$RUNS"); do
  if [ $((r % 2)) -eq 1 ]; then order=(Vos Plain); else order=(Plain Vos); fi
  for side in "${order[@]}"; do run_side "$side" >>"$out"; done
done

echo "$RUNS alternating runs on cores $CORES; min / median / max"
stats() { # SIDE CASE FIELD
  awk -v s="$1" -v c="$2" -v f="$3" '$1 == s && $2 == c && $f != "" { print $f }' "$out" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) printf "%.0f %.0f %.0f", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
for c in Throughput/1 Throughput/8 Latency/1 Latency/8; do
  case $c in
    Throughput/*) field=3 what="messages/s" ;;
    Latency/*) field=4 what="p99 ns" ;;
  esac
  vos=$(stats Vos "$c" "$field")
  plain=$(stats Plain "$c" "$field")
  ratio=$(echo "$vos $plain" | awk '{ printf "%.2f", $2 / $5 }')
  printf "%-13s %-10s vos %s | plain %s | ratio of medians %s\n" "$c" "$what" "$vos" "$plain" "$ratio"
done
