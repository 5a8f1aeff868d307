#!/bin/sh
# Runs a command on an X server of its own (Xvfb at 1280 x 1024, no window manager), then
# stops the server:  with-xvfb.sh COMMAND [ARG]...
# The status is the command's; 1 when the server does not start.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# Xvfb writes its display number once it accepts clients; EOF without one: it failed.
read -r number <"$dir/display" || number=""
if [ -z "$number" ]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
