#!/usr/bin/env bash
# Runs the monkey (tests/monkey/monkey.cpp) in the sanitized build for a long stream:
#   scripts/monkey.sh [EVENTS] [SEED]      (default 1000000 events, seed 1)
# Prints the run's figures; the status is the monkey's (1 when a check failed), or the
# sanitizer's when it found something.
set -euo pipefail
cd "$(dirname "$0")/.."
events="${1:-1000000}"
seed="${2:-1}"
scripts/ensure-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug --target monkey >/dev/null
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
exec build/debug/tests/monkey --events "$events" --seed "$seed"
