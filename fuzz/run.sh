#!/usr/bin/env bash
# Runs one fuzz target: first every regression input once, whole; then fuzzing from the seeds
# (and the regressions) for a number of seconds. Used by the ctest smoke and by scripts/fuzz.sh.
#
#   run.sh --binary B --work DIR --seconds S [--fork N] [--max-len L] [--dict D]
#          [--regressions DIR]... [--] SEED...
#
# A SEED is a file, a folder (its files) or a shell pattern, expanded here so that seeds may
# come from content built after configuring; files longer than the maximum length are left
# out. New inputs go to DIR/corpus, crashes to DIR/artifacts. With --fork N the target runs N
# processes and keeps going after a crash (a campaign); without, the first crash ends the run
# with a non-zero status (the smoke). The last line printed is "fuzz NAME: E execs, C crashes".
set -euo pipefail
shopt -s nullglob globstar

binary="" work="" seconds=5 fork=0 max_len=16384 dict=""
regressions=()
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binary="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --fork) fork="$2"; shift 2 ;;
    --max-len) max_len="$2"; shift 2 ;;
    --dict) dict="$2"; shift 2 ;;
    --regressions) regressions+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ -x "$binary" ] || { echo "run.sh: no fuzz target '$binary'" >&2; exit 2; }
name="$(basename "$binary")"
name="${name#fuzz_}"

rm -rf "$work/seeds" "$work/artifacts"
mkdir -p "$work/corpus" "$work/artifacts" "$work/seeds"
seeds=0
for pattern in "$@"; do
  for f in $pattern; do
    if [ -d "$f" ]; then
      for g in "$f"/*; do
        [ -f "$g" ] && [ "$(stat -c %s "$g")" -le "$max_len" ] && cp "$g" "$work/seeds/$(basename "$f")_$(basename "$g")" && seeds=$((seeds + 1))
      done
    elif [ -f "$f" ] && [ "$(stat -c %s "$f")" -le "$max_len" ]; then
      cp "$f" "$work/seeds/$(basename "$(dirname "$f")")_$(basename "$f")"
      seeds=$((seeds + 1))
    fi
  done
done

common=(-rss_limit_mb=2048 -timeout=20 -artifact_prefix="$work/artifacts/" -print_final_stats=1)
[ -n "$dict" ] && common+=(-dict="$dict")

# Every mended fault, replayed whole (longer than any fuzzing input may be).
regression_files=()
for d in "${regressions[@]}"; do
  for f in "$d"/*; do [ -f "$f" ] && regression_files+=("$f"); done
done
if [ ${#regression_files[@]} -gt 0 ]; then
  if ! "$binary" "${common[@]}" "${regression_files[@]}" > "$work/regressions.log" 2>&1; then
    cat "$work/regressions.log" >&2
    echo "fuzz $name: a regression input fails (log above)" >&2
    exit 1
  fi
fi

corpora=("$work/corpus" "$work/seeds")
for d in "${regressions[@]}"; do corpora+=("$d"); done
args=("${common[@]}" -max_len="$max_len" -max_total_time="$seconds" "${corpora[@]}")
status=0
if [ "$fork" -gt 0 ]; then
  args=(-fork="$fork" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 "${args[@]}")
else
  args=(-seed=1 "${args[@]}")
fi
"$binary" "${args[@]}" > "$work/fuzz.log" 2>&1 || status=$?

# Fork mode reports the execs of all its processes in its status lines ("#N: cov: ...").
if [ "$fork" -gt 0 ]; then
  execs="$(grep -oE '^#[0-9]+: ' "$work/fuzz.log" | tail -1 | tr -dc 0-9)"
else
  execs="$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$work/fuzz.log" | tail -1 | tr -dc 0-9)"
fi
crashes="$(find "$work/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
if [ "$status" -ne 0 ] && [ "$fork" -eq 0 ]; then
  tail -n 60 "$work/fuzz.log" >&2
fi
echo "fuzz $name: ${execs:-0} execs in ${seconds} s from $seeds seeds, $crashes crashes (log $work/fuzz.log)"
[ "$status" -eq 0 ] && [ "$crashes" -eq 0 ]
