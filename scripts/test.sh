#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite, then the
# concurrency tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
BUILD_DIR=build-tsan bash scripts/build.sh -DSANITIZE=thread -DCC_BUILD_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
   ctest --output-on-failure -j"$(nproc)" --timeout 600 -L concurrency)
