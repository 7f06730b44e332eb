#!/usr/bin/env bash
# Installs what is missing, builds, lays out a simulated board root in run/board
# (kept between runs) and runs the controller on it until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
bash scripts/build.sh
ROOT=${BOARD_ROOT:-$PWD/run/board}
bash scripts/make_board_root.sh "$ROOT"
export BOARD_ROOT="$ROOT"
echo "run: BOARD_ROOT=$BOARD_ROOT"
exec build/bin/central_controller
