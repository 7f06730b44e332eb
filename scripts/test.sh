#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the programs and
# benchmarks as the run command builds them (gcc, optimised, no test program),
# then the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, leaks included), then the concurrency tests under ThreadSanitizer,
# then each fuzz target on its corpus and for a short while (FUZZ_SECONDS,
# default 10 s each). The clang build of the second stage holds the fuzz
# targets too.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/install.sh
# The tree stays formatted (scripts/format.sh formats it).
bash scripts/format.sh --check
CC_BUILD_TARGETS=programs bash scripts/build.sh
# Most tests wait on their peers and timers: three at a time for every two
# cores (at two for each, real-time tests began to miss their marks).
jobs=$(($(nproc) * 3 / 2))
BUILD_DIR=build-asan bash scripts/build.sh -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSANITIZE=address,undefined -DCC_FUZZ=ON -DCC_BUILD_BENCH=OFF
(cd build-asan && ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$top/tests/lsan.supp" \
   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
   ctest --output-on-failure -j"$jobs" --timeout 600)
BUILD_DIR=build-tsan CC_TEST_LABEL=concurrency bash scripts/build.sh -DSANITIZE=thread -DCC_BUILD_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
   ctest --output-on-failure -j"$jobs" --timeout 600 -L concurrency)
FUZZ_BUILD_DIR=build-asan bash scripts/fuzz.sh all "${FUZZ_SECONDS:-10}"
