#!/usr/bin/env bash
# A long fuzz campaign: every target of fuzz/ at once, each for the same time with several
# processes, and the Java host's settings fuzzer beside them.
#   scripts/fuzz.sh [--minutes M] [--fork N] [TARGET...]
# M defaults to 30 minutes; N (processes per native target) to the cores shared out among the
# targets. The release build provides the content the seeds come from and the host's jar; the
# fuzz preset provides the targets. Each target keeps its corpus in build/fuzz/campaign/NAME/
# corpus (it grows from one campaign to the next) and what it found in .../artifacts (crashes,
# timeouts, leaks, out-of-memory inputs; the Java fuzzer's failures are failure-N.properties).
# The end is one line per target: execs and crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=30 fork=0
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --fork) fork="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) break ;;
  esac
done
wanted=("$@")
scripts/ensure-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target assets fruithost
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

manifest=build/fuzz/fuzz_targets.txt
mapfile -t lines < <(grep -v '^#' "$manifest")
java_line="$(grep '^#java ' "$manifest" | cut -d' ' -f2-)"
selected=()
for line in "${lines[@]}"; do
  name="${line%% *}"
  if [ ${#wanted[@]} -eq 0 ] || printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then selected+=("$line"); fi
done
run_java=1
if [ ${#wanted[@]} -gt 0 ] && ! printf '%s\n' "${wanted[@]}" | grep -qx host_config; then run_java=0; fi
if [ "$fork" -eq 0 ]; then
  fork=$(( $(nproc) / (${#selected[@]} + run_java) ))
  [ "$fork" -ge 1 ] || fork=1
fi
seconds=$((minutes * 60))
echo "fuzzing ${#selected[@]} targets for $minutes min, $fork processes each"

pids=()
# Ctrl-C ends the whole campaign, fuzzers included (they run in this script's process group).
trap 'trap - INT TERM; kill -- -$$ 2>/dev/null' INT TERM
for line in "${selected[@]}"; do
  read -r -a words <<< "$line"
  name="${words[0]}"
  fuzz/run.sh --work "build/fuzz/campaign/$name" --seconds "$seconds" --fork "$fork" "${words[@]:1}" \
    > "build/fuzz/campaign-$name.txt" 2>&1 &
  pids+=($!)
done
if [ "$run_java" -eq 1 ]; then
  read -r -a words <<< "$java_line"
  seeds=()
  for s in "${words[@]:1}"; do
    if [ -d "$s" ]; then seeds+=("$s"/*); else seeds+=("$s"); fi
  done
  mkdir -p build/fuzz/campaign/host_config
  java -cp build/release/host/java/fruithost.jar "${words[0]}" --seconds "$seconds" --seed "$RANDOM" \
    --work build/fuzz/campaign/host_config "${seeds[@]}" > build/fuzz/campaign-host_config.txt 2>&1 &
  pids+=($!)
fi
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for f in build/fuzz/campaign-*.txt; do tail -n 1 "$f"; done
exit "$status"
