#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Extra arguments go to cmake.
# CC_TEST_LABEL=L builds only the test programs labelled L; CC_BUILD_TARGETS
# (a list) builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# ccache keeps rebuilds of the three test builds short.
# Paths relative to the checkout, and the working folder left out of the hash
# of objects with debug information (ccache hashes it by default), so that a
# checkout at another path hits the same cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja "${launcher[@]}" "$@"
if [ -n "${CC_TEST_LABEL:-}" ]; then
  # Only what the tests with this label run: every file of the build folder
  # named in their commands (test programs, and the programs and simulators
  # the end-to-end scripts start) or in their REQUIRED_FILES (the programs
  # a script finds by the build folder), built as ninja outputs.
  mapfile -t outputs < <(cd "$BUILD_DIR" && ctest -L "$CC_TEST_LABEL" --show-only=json-v1 | python3 -c '
import json, os, sys
build = os.getcwd()
names = set()
for test in json.load(sys.stdin)["tests"]:
    files = list(test.get("command", []))
    for prop in test.get("properties", []):
        if prop["name"] == "REQUIRED_FILES":
            files += prop["value"]
    for arg in files:
        if arg.startswith(build + "/"):
            names.add(os.path.relpath(arg, build))
print("\n".join(sorted(names)))
')
  mapfile -t known < <(ninja -C "$BUILD_DIR" -t targets all | sed 's/: .*//')
  mapfile -t targets < <(printf '%s\n' "${outputs[@]}" | grep -Fx -f <(printf '%s\n' "${known[@]}"))
  ninja -C "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
elif [ -n "${CC_BUILD_TARGETS:-}" ]; then
  read -ra targets <<<"$CC_BUILD_TARGETS"
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$BUILD_DIR" -j"$(nproc)"
fi
