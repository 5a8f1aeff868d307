#!/usr/bin/env bash
# Plays a new player's whole session headless and tiles its screenshots into one labelled
# picture, to look at every screen of a build at once:
#   scripts/contact-sheet.sh [--density 1|2] [--every FRAMES] [--seed N] [--out DIR]
#                            [--columns N] [--tile-width W]
# From the loading scene through the main menu, the free gift, the chapters and the level
# grid to level 1-1 (its help pages, play, the pause dialog, its end dialog), then level 1-2
# (the goals page, the goal dialog, play, the end dialog) and the grid again; the games are
# autoplayed with a fixed seed, so a build gives the same sheet every time. One screenshot
# at each screen, labelled with its name and frame; --every adds one every FRAMES frames.
# --density is handed to the game as it is (the game says when it takes no such flag).
# Writes DIR/contact-sheet[-density-D].png and keeps its shots beside it in
# DIR/shots[-density-D]/ (DIR: build/contact-sheet). Needs a built release tree (./run
# builds one); nothing it writes is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build/release"
out="$PWD/build/contact-sheet"
density="" every=0 seed=7 columns=4 tile=400
usage() {
  echo "usage: scripts/contact-sheet.sh [--density 1|2] [--every FRAMES] [--seed N] [--out DIR] [--columns N] [--tile-width W]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --density) density=$2 ;;
    --every) every=$2 ;;
    --seed) seed=$2 ;;
    --out) out=$2 ;;
    --columns) columns=$2 ;;
    --tile-width) tile=$2 ;;
    *) usage ;;
  esac
  shift 2
done
case "$density" in "" | 1 | 2) ;; *)
  echo "contact-sheet: --density takes 1 or 2, not '$density'" >&2
  exit 2
  ;;
esac
[[ "$every" =~ ^[0-9]+$ ]] || usage
for tool in "$build/fruitgame" "$build/tools/contact_sheet"; do
  if [ ! -x "$tool" ]; then
    echo "contact-sheet: no $tool; build the release tree first (cmake --preset release && cmake --build --preset release)" >&2
    exit 1
  fi
done
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || {
  echo "contact-sheet: no $font (scripts/ensure-deps.sh play installs it)" >&2
  exit 1
}

suffix=${density:+-density-$density}
shots="$out/shots$suffix"
mkdir -p "$out"
rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each screen is waited for by a node it shows, standing still (a dialog has popped in),
# and shot before the bot presses anything on it (it waits longer); the end dialogs hold
# the bot until their stars have come in, and the goals page of the help and the goal dialog
# beneath it (shown, so waited for, all along) hold it for their shots. A shot is named
# NN_screen-name_FRAME.png, the periodic ones f_FRAME.png, in the shots folder where the
# game runs (a script's words cannot hold the blanks a path may have).
{
  [ "$every" -eq 0 ] || echo "screenshots $every f_{frame}.png"
  cat <<EOF
wait 0.3
screenshot 01_loading_{frame}.png
waitfor StartBtn 15
wait 2
screenshot 02_main-menu_{frame}.png
tap StartBtn
waitfor IsOk_btn 10
screenshot 03_free-gift_{frame}.png
tap IsOk_btn
waitfor LevelBtn_1 10
screenshot 04_chapters_{frame}.png
tap LevelBtn_1
waitfor Level_1 10
screenshot 05_levels_{frame}.png
tap Level_1
waitfor OK1_btn|Ok2_btn 10
screenshot 06_1-1-help_{frame}.png
wait 8
screenshot 07_1-1-play_{frame}.png
tap BackBtn
waitfor ContinueBtn 5
screenshot 08_pause_{frame}.png
wait 5
screenshot 09_1-1-play_{frame}.png
waitfor GO_Close_Btn|GW_Confirm 120
autoplay off
wait 2
screenshot 10_1-1-end_{frame}.png
autoplay on
waitfor Level_2 10
screenshot 11_levels_{frame}.png
tap Level_2
waitfor OK1_btn|Ok2_btn 10
autoplay off
wait 0.5
screenshot 12_1-2-goals-page_{frame}.png
autoplay on
wait 0.15
autoplay off
wait 0.6
screenshot 13_1-2-goal-dialog_{frame}.png
autoplay on
wait 6
screenshot 14_1-2-play_{frame}.png
waitfor GO_Close_Btn|GW_Confirm 120
autoplay off
wait 2
screenshot 15_1-2-end_{frame}.png
autoplay on
waitfor Level_3 10
screenshot 16_levels_{frame}.png
EOF
} >"$work/session.txt"

flags=(--headless --quiet --save-dir "$work/save" --seed "$seed" --autoplay --script "$work/session.txt")
[ -z "$density" ] || flags+=(--density "$density")
if ! (cd "$shots" && "$build/fruitgame" --asset-root "$build/assets" "${flags[@]}") >"$work/game.log" 2>&1; then
  echo "contact-sheet: the game run failed (fruitgame ${flags[*]}):" >&2
  sed 's/^/  /' "$work/game.log" >&2
  exit 1
fi

# Tiles in the order they were taken, labelled "screen name · frame F" or "frame F".
args=()
while IFS= read -r shot; do
  name=$(basename "$shot" .png)
  frame=$((10#${name##*_}))
  if [[ "$name" == f_* ]]; then
    label="frame $frame"
  else
    screen=${name#*_}
    label="${screen%_*} · frame $frame"
  fi
  args+=("$shot" "$label")
done < <(find "$shots" -name '*.png' | awk -F_ '{print $NF "\t" $0}' | sort | cut -f2-)

sheet="$out/contact-sheet$suffix.png"
title="A new player's session, seed $seed, density ${density:-as the game chooses}"
"$build/tools/contact_sheet" "$sheet" --font "$font" --title "$title" --columns "$columns" \
  --tile-width "$tile" "${args[@]}"
echo "$sheet ($((${#args[@]} / 2)) shots in $shots)"
