#!/usr/bin/env bash
# The long kill loop: the game's saves killed with SIGKILL at random moments, restarted and
# checked after every kill (tests/kill_loop/kill_loop.cpp says what is checked).
#   scripts/kill-loop.sh [KILLS [SEED]]      KILLS defaults to 1000, SEED to a random one
# Runs the release build's driver over a fresh folder under the temporary directory and
# prints its figures; the status is 1 when any kill lost, tore or damaged something.
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-1000}"
seed="${2:-$RANDOM}"
scripts/ensure-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kill_loop
echo "kill loop: seed $seed"
build/release/tests/kill_loop/kill_loop --kills "$kills" --seed "$seed"
