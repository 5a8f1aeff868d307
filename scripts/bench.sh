#!/usr/bin/env bash
# Runs every benchmark on the release build: the Google Benchmark suites, then the window
# benchmarks (screen tour, idle menu, opaque pictures, the busiest game) in a window on an X
# server of their own (Xvfb; OpenGL through mesa's software rasteriser llvmpipe).
#   scripts/bench.sh             all of them
#   scripts/bench.sh NAME...     only these (e.g. bench_idle_menu bench_render)
# The window benchmarks compare "before" and "after" ways within one run and print the
# ratios; each takes one to three minutes, bench_busy_game about eight with its callgrind
# part (instructions per quad; it needs valgrind, which it skips without:
# sudo apt-get install valgrind).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release/bench
window=(bench_screen_tour bench_idle_menu bench_opaque bench_pacing bench_busy_game)
if [ $# -gt 0 ]; then
  wanted=("$@")
else
  wanted=()
  for b in "$bin"/bench_*; do
    name=$(basename "$b")
    [[ " ${window[*]} " == *" $name "* ]] || wanted+=("$name")
  done
  wanted+=("${window[@]}")
fi
export SDL_AUDIODRIVER=dummy

needs_x=0
for name in "${wanted[@]}"; do
  [[ " ${window[*]} " == *" $name "* ]] && needs_x=1
done
if [ $needs_x -eq 1 ]; then
  tmp=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$tmp/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$tmp/display")" XVFB_PID=$xvfb
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
fi

for name in "${wanted[@]}"; do
  echo "== $name"
  "$bin/$name"
done
