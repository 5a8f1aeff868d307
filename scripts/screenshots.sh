#!/usr/bin/env bash
# Makes the README's screenshots (docs/screenshots/*.jpg) from the game's own headless
# screenshots, seeded so that the same build gives the same pictures:
#   scripts/screenshots.sh
# Needs a built release tree (./run builds one).
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build/release"
out="$PWD/docs/screenshots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game() { (cd "$work" && "$build/fruitgame" --asset-root "$build/assets" --headless --quiet "$@" >/dev/null); }

game --save-dir menu --seconds 5 --screenshot menu.png
printf 'wait 4\ntap StartBtn\nwait 1\ntap IsOk_btn\nwait 2\n' >"$work/chapters.txt"
game --save-dir chapters --script chapters.txt --screenshot chapters.png
game --save-dir playing --seed 3 --play 1 2 --autoplay --seconds 20 --screenshot playing.png
game --save-dir end --seed 3 --play 1 2 --script "$PWD/examples/scripts/play/level_1_2.txt" --screenshot end.png

mkdir -p "$out"
for shot in menu chapters playing end; do
  "$build/tools/png_to_jpeg" "$work/$shot.png" "$out/$shot.jpg" --quality 70
done
ls -l "$out"
