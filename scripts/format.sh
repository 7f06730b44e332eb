#!/usr/bin/env bash
# Formats every C++ source of the tree with the project's .clang-format.
#   scripts/format.sh           format in place
#   scripts/format.sh --check   only report files that are not formatted (exit 1)
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp')
[ ${#files[@]} -gt 0 ] || exit 0
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files formatted"
else
  clang-format -i "${files[@]}"
fi
