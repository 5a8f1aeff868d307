#!/usr/bin/env bash
# Runs a build command quietly for ./run and ./test:
#   scripts/quiet-build.sh LABEL LOG COMMAND...
# The whole output goes to LOG. On a terminal, one line of stderr shows the progress
# ("LABEL: 123/447"), rewritten in place and cleared at the end. When the command fails,
# what went wrong (the output without ninja's progress lines) is printed on stderr with
# the log's name, and the status is the command's.
set -uo pipefail
label="$1"
log="$2"
shift 2
mkdir -p "$(dirname "$log")"
exec 3>"$log"
tty=0
[ -t 2 ] && tty=1
progress='^\[([0-9]+)/([0-9]+)\] '
"$@" 2>&1 | while IFS= read -r line; do
  printf '%s\n' "$line" >&3
  if [ $tty -eq 1 ] && [[ $line =~ $progress ]]; then
    printf '\r\033[K%s: %s/%s' "$label" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
  fi
done
status=${PIPESTATUS[0]}
exec 3>&-
[ $tty -eq 1 ] && printf '\r\033[K' >&2
if [ "$status" -ne 0 ]; then
  grep -Ev "$progress" "$log" >&2 || true
  echo "$label: failed (the whole log is $log)" >&2
fi
exit "$status"
