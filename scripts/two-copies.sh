#!/usr/bin/env bash
# The long two-copy stress: a second copy of the game started again and again over the save
# folder of a first one that saves and is killed (tests/kill_loop/two_copies.cpp says what is
# checked).
#   scripts/two-copies.sh [ROUNDS [SEED]]     ROUNDS defaults to 1000, SEED to a random one
# Runs the release build's driver over a fresh folder under the temporary directory and
# prints its figures; the status is 1 when a change was lost, the second copy wrote or its
# refusal was not said.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-1000}"
seed="${2:-$RANDOM}"
scripts/ensure-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target two_copies fruitgame assets
echo "two copies: seed $seed"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  build/release/tests/kill_loop/two_copies --rounds "$rounds" --seed "$seed" --game build/release/fruitgame
