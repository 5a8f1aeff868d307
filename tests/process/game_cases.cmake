# The command line of fruitgame, run as a player's shell runs it: one ctest "game_<name>" a
# row (run_game.cmake describes the columns). The suite's environment has SDL's dummy video
# and audio drivers; a row changes them with ENV.
set(in_build [[--asset-root "$ASSETS" --save-dir "$WORK/save"]])

# --help prints every flag, the Java host's and ./run's included, and starts nothing.
game_case(help STATUS 0 ARGS "--help"
  REQUIRED "usage: fruitgame" "--seconds S" "--script FILE" "--host-config FILE" "--frames N" "--host-selftest"
           "--java" "--install \\[PREFIX\\]" "settings.json"
  FORBIDDEN "native start")

# No display: a plain message with the way to run headless, status 1, no probe noise.
game_case(no_display STATUS 1 ARGS "${in_build} --seconds 1"
  ENV -SDL_VIDEODRIVER -DISPLAY -WAYLAND_DISPLAY
  REQUIRED "there is no display to open a window on" "add --headless"
  FORBIDDEN "XDG_RUNTIME_DIR" "runner: run ended")

# Without content the game stops before a window opens or the game starts.
game_case(missing_asset_root STATUS 1 ARGS [[--asset-root "$WORK/none" --seconds 1]]
  REQUIRED "the asset root [^\n]*/none does not exist" FORBIDDEN "native start")
game_case(empty_asset_root STATUS 1 ARGS [[--headless --asset-root "$WORK" --seconds 1]]
  REQUIRED "holds none of the game's content \\(no res/LoadingLayer.csb\\)" FORBIDDEN "native start")

# Command lines that look plausible but cannot mean what they say: status 2.
game_case(script_is_a_folder STATUS 2 ARGS "--headless ${in_build} --script \"$WORK\""
  REQUIRED "is a folder, not a file" FORBIDDEN "native start")
game_case(empty_save_dir STATUS 2 ARGS [[--headless --save-dir ""]]
  REQUIRED "--save-dir needs a folder, not an empty text" FORBIDDEN "native start")
game_case(empty_asset_root_name STATUS 2 ARGS [[--headless --asset-root ""]]
  REQUIRED "--asset-root needs a folder, not an empty text" FORBIDDEN "native start")
game_case(seconds_in_hexadecimal STATUS 2 ARGS "--headless ${in_build} --seconds 0x10"
  REQUIRED "--seconds needs a number of seconds written in decimal" FORBIDDEN "native start")
game_case(seconds_with_a_blank STATUS 2 ARGS "--headless ${in_build} --seconds ' 5'"
  REQUIRED "--seconds needs a number of seconds written in decimal[^\n]*not ' 5'" FORBIDDEN "native start")

# Screenshots are written in the format their name asks for; other names are refused.
game_case(screenshot_formats STATUS 0 ARGS "--headless ${in_build} --seconds 0.2 --script script.txt --screenshot last.JPG"
  SCRIPT "wait 0.1\nscreenshot early.png\n"
  MAGIC last.JPG ffd8ff early.png 89504e470d0a1a0a)
game_case(screenshot_of_another_kind STATUS 2 ARGS "--headless ${in_build} --screenshot shot.bmp"
  REQUIRED "--screenshot needs a file name ending in .png, .jpg or .jpeg" FORBIDDEN "native start")

# No sound card: one line says that sound is silent; ALSA's own complaints stay out.
game_case(no_sound_card STATUS 0 ARGS "--headless ${in_build} --seconds 1.5"
  ENV SDL_AUDIODRIVER=alsa AUDIODEV=fruit-no-such-device
  ONCE "no audio device [^\n]*: sound is silent" FORBIDDEN "ALSA lib")

# With no host, Exit on the main menu ends the game (the menu's buttons have slid in by 4 s).
game_case(exit_without_a_host STATUS 0 ARGS "--headless ${in_build} --script script.txt"
  SCRIPT "wait 4\ntap ExitBtn\nwait 60\n"
  REQUIRED "jni:此函数不存在exitGame\\(\\)" "run ended \\(the game ended\\) after 4\\.[0-9]+ s")

# An installed game, started from another folder, finds its content without flags and has
# its menu entry and icon where the desktop looks.
game_case(installed_from_another_folder INSTALL STATUS 0
  ARGS [[--headless --seconds 1.5 --save-dir "$WORK/save" --screenshot "$WORK/shot.png"]]
  REQUIRED "run ended \\(time up\\)" FORBIDDEN "not found"
  FILES prefix/share/icons/hicolor/256x256/apps/fruitgame.png prefix/share/icons/hicolor/scalable/apps/fruitgame.svg
  MAGIC shot.png 89504e470d0a1a0a
  CONTAINS prefix/share/applications/fruitgame.desktop "\nExec=[^\n]*/prefix/games/fruitgame\n")

# Every example script runs to its end with every name it taps found.
file(GLOB examples ${SOURCE}/examples/scripts/*.txt)
foreach(example ${examples})
  get_filename_component(stem ${example} NAME_WE)
  game_case(example_${stem} STATUS 0 ARGS "--headless --seed 1 ${in_build} --script '${example}'"
    FORBIDDEN "no visible node named")
endforeach()

# A played game: --play goes straight to chapter 1 level 2 after the loading screen; the
# script taps through the help page and the goal dialog and swipes for thirty seconds. The
# run ends on the end dialog with the game-over line, and the level's help is done with.
game_case(example_play_level_1_2 STATUS 0
  ARGS "--headless --seed 3 ${in_build} --play 1 2 --script '${SOURCE}/examples/scripts/play/level_1_2.txt' --screenshot end.png --dump-store"
  REQUIRED "game over: chapter 1 level 2 score [0-9]+ stars [0-3]" "isFirstLevel_2=false"
  FORBIDDEN "no visible node named"
  MAGIC end.png 89504e470d0a1a0a playing.png 89504e470d0a1a0a)
