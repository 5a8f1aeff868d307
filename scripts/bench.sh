#!/usr/bin/env bash
# Runs every benchmark on the release build: the Google Benchmark suites, then the window
# benchmarks (screen tour, idle menu, opaque pictures, pacing, a paused game, memory, the
# busiest game) in a window on an X
# server of their own (Xvfb; OpenGL through mesa's software rasteriser llvmpipe).
#   scripts/bench.sh             all of them
#   scripts/bench.sh NAME...     only these (e.g. bench_idle_menu bench_render)
# The window benchmarks compare "before" and "after" ways within one run and print the
# ratios; each takes one to three minutes, bench_busy_game longer with its callgrind part
# (instructions per quad, the present included; it needs valgrind, which it skips without:
# sudo apt-get install valgrind). At the end one table lists each performance goal with what
# was measured and its verdict; a goal no benchmark of the run measures is listed as such.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release/bench
window=(bench_screen_tour bench_idle_menu bench_opaque bench_pacing bench_paused_game bench_memory bench_busy_game)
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

goals=$(mktemp)
xvfb=
tmp=
trap 'rm -f "$goals" "$goals.out"; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; [ -n "$tmp" ] && rm -rf "$tmp"; true' EXIT

needs_x=0
for name in "${wanted[@]}"; do
  [[ " ${window[*]} " == *" $name "* ]] && needs_x=1
done
if [ $needs_x -eq 1 ]; then
  tmp=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb=$!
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

# Every benchmark prints its figures; the lines of the performance goals it measures
# ("goal<TAB>N<TAB>what<TAB>measured<TAB>verdict") are gathered into one table at the end.
for name in "${wanted[@]}"; do
  echo "== $name"
  "$bin/$name" | tee "$goals.out"
  grep -a $'^goal\t' "$goals.out" >>"$goals" || true
done
echo
echo "== goals"
printf '%-4s %-92s %-8s %s\n' goal what verdict measured
for n in 1 2 3 4 5 6 7 8; do
  if grep -q $'^goal\t'"$n"$'\t' "$goals"; then
    grep $'^goal\t'"$n"$'\t' "$goals" | while IFS=$'\t' read -r _ num what measured verdict; do
      printf '%-4s %-92s %-8s %s\n' "$num" "$what" "$verdict" "$measured"
    done
  else
    printf '%-4s %-92s %-8s %s\n' "$n" "(not measured by the benchmarks run)" "-" ""
  fi
done
