#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Extra arguments go to cmake.
# CC_TEST_LABEL=L builds only the test programs labelled L.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# ccache keeps rebuilds of the three test builds short.
# Paths relative to the checkout, so another checkout hits the same cache.
export CCACHE_BASEDIR="$PWD"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja "${launcher[@]}" "$@"
if [ -n "${CC_TEST_LABEL:-}" ]; then
  # Only the programs of the tests with this label (and what they need).
  mapfile -t targets < <(cd "$BUILD_DIR" && ctest -N -L "$CC_TEST_LABEL" | awk '/Test +#/ {print $3}')
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$BUILD_DIR" -j"$(nproc)"
fi
