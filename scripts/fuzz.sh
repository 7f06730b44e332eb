#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs one target, or all of them, for the given time.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]      default: all, 60 s per target
#   scripts/fuzz.sh --merge TARGET              fold the inputs found so far
#                                               into fuzz/TARGET/corpus
#
# New inputs are kept in $FUZZ_WORK (default ~/.cache/cc-fuzz/TARGET/corpus),
# outside the repository. A crash stops the run with a failure and the path of
# its reproducer; copy it into fuzz/TARGET/regressions/ once it is fixed, so
# the replay test keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
case "$BUILD" in /*) ;; *) BUILD="$top/$BUILD" ;; esac
WORK=${FUZZ_WORK:-${XDG_CACHE_HOME:-$HOME/.cache}/cc-fuzz}

merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi
target=${1:-all}
seconds=${2:-60}

targets=()
for d in fuzz/*/; do
  d=${d%/}
  [ -f "$d/CMakeLists.txt" ] && targets+=("$(basename "$d")")
done
if [ "$target" != all ]; then
  if [ ! -d "fuzz/$target" ]; then
    echo "fuzz: no target '$target' (have: ${targets[*]})" >&2
    exit 2
  fi
  targets=("$target")
fi
if [ "$merge" = 1 ] && [ "$target" = all ]; then
  echo "fuzz: --merge takes one target" >&2
  exit 2
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCC_FUZZ=ON -DSANITIZE=address,undefined -DCC_BUILD_TESTS=OFF -DCC_BUILD_BENCH=OFF >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$BUILD" -j"$(nproc)" --target "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

status=0
for t in "${targets[@]}"; do
  bin="$BUILD/bin/fuzz/fuzz_$t"
  corpus="$WORK/$t/corpus"
  artifacts="$WORK/$t/artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [ "$merge" = 1 ]; then
    "$bin" -merge=1 -close_fd_mask=1 "fuzz/$t/corpus" "$corpus"
    echo "fuzz: $t: fuzz/$t/corpus now holds $(find "fuzz/$t/corpus" -type f | wc -l) inputs"
    continue
  fi
  dict=()
  [ -f "fuzz/$t/$t.dict" ] && dict=(-dict="fuzz/$t/$t.dict")
  log="$WORK/$t/last-run.log"
  set +e
  "$bin" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "fuzz/$t/corpus" "fuzz/$t/regressions" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    repro=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "fuzz: $t FAILED after ${runs:-?} inputs; reproducer: ${repro:-see $log}"
    echo "fuzz: replay it with $bin ${repro:-FILE}"
    status=1
  else
    echo "fuzz: $t: ${runs:-?} inputs in $seconds s, no crash"
  fi
done
exit $status
