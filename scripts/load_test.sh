#!/usr/bin/env bash
# Runs the tests of a build ROUNDS times in a row with LOAD CPU-bound processes
# (stress-ng) beside them, as a loaded machine would, and prints each round's
# time. Stops at the first round that fails.
#
#   scripts/load_test.sh [BUILD_DIR] [PATTERN] [ROUNDS] [LOAD]
#   defaults: build-asan, the end-to-end and real-time tests ('e2e|realtime'), 5, 16
#
# The sanitizer options are those of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=${1:-build-asan}
pattern=${2:-e2e|realtime}
rounds=${3:-5}
load=${4:-16}
command -v stress-ng >/dev/null || bash scripts/install.sh

stress-ng --cpu "$load" --quiet &
stress=$!
trap 'kill $stress 2>/dev/null; wait $stress 2>/dev/null' EXIT
trap 'exit 130' INT TERM

export ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$top/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for ((r = 1; r <= rounds; r++)); do
  start=$(date +%s)
  rc=0
  (cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600 -R "$pattern") >"$build/load_test.$r.log" 2>&1 || rc=$?
  took=$(($(date +%s) - start))
  summary=$(grep -E "tests passed|tests failed" "$build/load_test.$r.log" || true)
  echo "round $r: ${took} s, load average $(cut -d' ' -f1 /proc/loadavg): $summary"
  if [ $rc -ne 0 ]; then
    grep -E "^\s*[0-9]+ - |\(Failed\)|\(Timeout\)" "$build/load_test.$r.log" || true
    echo "load_test: round $r failed (see $build/load_test.$r.log)" >&2
    exit 1
  fi
done
echo "load_test: $rounds rounds passed"
