#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs one target, or all of them, for the given time.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]      default: all, 60 s per target
#   scripts/fuzz.sh --merge TARGET              fold the inputs found so far
#                                               into fuzz/TARGET/corpus
#
# Each target first replays its committed corpus and regressions, then fuzzes
# for SECONDS. Targets run side by side, $FUZZ_JOBS at a time (default: the
# number of cores). Any finding (crash, undefined behaviour, leak, input over
# 5 s, over 2 GiB) fails the run, naming the target and its reproducer; copy
# the reproducer into fuzz/TARGET/regressions/ once it is fixed, so the replay
# test keeps it fixed.
#
# New inputs are kept in $FUZZ_WORK (default ~/.cache/cc-fuzz/TARGET/corpus),
# outside the repository, with each target's log (last-run.log). A build
# folder configured already keeps its other options: scripts/test.sh points
# FUZZ_BUILD_DIR at its clang ASan build, which has the tests too.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
case "$BUILD" in /*) ;; *) BUILD="$top/$BUILD" ;; esac
WORK=${FUZZ_WORK:-${XDG_CACHE_HOME:-$HOME/.cache}/cc-fuzz}
JOBS=${FUZZ_JOBS:-$(nproc)}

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

export CCACHE_BASEDIR="$top"
config=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCC_FUZZ=ON -DSANITIZE=address,undefined)
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  config+=(-DCC_BUILD_TESTS=OFF -DCC_BUILD_BENCH=OFF)
  if command -v ccache >/dev/null; then
    config+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
fi
cmake -S . -B "$BUILD" -G Ninja "${config[@]}" >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$BUILD" -j"$(nproc)" --target "${build_targets[@]}"

# Leaks count as findings; the board bring-up's resources are kept for the
# process's life, as in the ASan suite.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

if [ "$merge" = 1 ]; then
  t=${targets[0]}
  mkdir -p "$WORK/$t/corpus"
  "$BUILD/bin/fuzz/fuzz_$t" -merge=1 -timeout=5 -rss_limit_mb=2048 -close_fd_mask=1 "fuzz/$t/corpus" "$WORK/$t/corpus"
  echo "fuzz: $t: fuzz/$t/corpus now holds $(find "fuzz/$t/corpus" -type f | wc -l) inputs"
  exit 0
fi

# fuzz_one TARGET: replay, then fuzz; the verdict goes to $WORK/TARGET/verdict,
# one line, and the exit status tells whether there was a finding.
fuzz_one() {
  local t=$1
  local limits=(-timeout=5 -rss_limit_mb=2048 -close_fd_mask=1)
  local bin="$BUILD/bin/fuzz/fuzz_$t" dir="$WORK/$t"
  local log="$dir/last-run.log" verdict="$dir/verdict"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  rm -f "$verdict"
  local seeds=()
  mapfile -t seeds < <(find "fuzz/$t/corpus" "fuzz/$t/regressions" -type f ! -name '.*' 2>/dev/null | sort)
  # Replay: each file once, named in the log as it runs.
  if [ ${#seeds[@]} -gt 0 ] &&
    ! "$bin" "${limits[@]}" -artifact_prefix="$dir/artifacts/" "${seeds[@]}" >"$log" 2>&1; then
    local last
    last=$(sed -n 's/^Running: //p' "$log" | tail -n 1)
    echo "fuzz: $t FAILED replaying its corpus; reproducer: ${last:-see the log}; log: $log" >"$verdict"
    return 1
  fi
  local dict=()
  [ -f "fuzz/$t/$t.dict" ] && dict=(-dict="fuzz/$t/$t.dict")
  if ! "$bin" -max_total_time="$seconds" -print_final_stats=1 "${limits[@]}" -artifact_prefix="$dir/artifacts/" \
    "${dict[@]}" "$dir/corpus" "fuzz/$t/corpus" "fuzz/$t/regressions" >>"$log" 2>&1; then
    local repro
    repro=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "fuzz: $t FAILED; reproducer: ${repro:-none written}; log: $log" >"$verdict"
    return 1
  fi
  local runs rate
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  echo "fuzz: $t: ${#seeds[@]} replayed, ${runs:-?} inputs in $seconds s (${rate:-?}/s), no finding" >"$verdict"
}

# Side by side, $JOBS at a time; each verdict is printed as its target ends.
export BUILD WORK seconds
export -f fuzz_one
status=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$JOBS" -I{} bash -c 'fuzz_one "$1"; cat "$WORK/$1/verdict" 2>/dev/null || echo "fuzz: $1 FAILED"' _ {} ||
  status=1
failed=()
for t in "${targets[@]}"; do
  grep -qv FAILED "$WORK/$t/verdict" 2>/dev/null || failed+=("$t")
done
if [ $status -ne 0 ] || [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "---- $t: $WORK/$t/last-run.log"
    tail -n 40 "$WORK/$t/last-run.log" 2>/dev/null || true
    cat "$WORK/$t/verdict" 2>/dev/null || true
    echo "fuzz: replay it with $BUILD/bin/fuzz/fuzz_$t FILE"
  done
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no finding"
