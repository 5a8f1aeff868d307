# The command line of fruitgame, run as a player's shell runs it: one ctest "game_<name>" a
# row (run_game.cmake describes the columns). The suite's environment has SDL's dummy video
# and audio drivers; a row changes them with ENV.
set(in_build [[--asset-root "$ASSETS" --save-dir "$WORK/save"]])

# --help prints every flag, the Java host's and ./run's included, and starts nothing.
game_case(help STATUS 0 ARGS "--help"
  REQUIRED "usage: fruitgame" "--seconds S" "--script FILE" "--host-config FILE" "--frames N" "--host-selftest"
           "--java" "--install \\[PREFIX\\]" "settings.json"
  FORBIDDEN "native start")

# -h is --help; --version prints the project's version alone.
game_case(short_help STATUS 0 ARGS "-h" REQUIRED "^usage: fruitgame" "--version" FORBIDDEN "native start")
game_case(version STATUS 0 ARGS "--version" REQUIRED "^fruitgame [0-9]+\\.[0-9]+[^\n]*\n\n$")

# No display: a plain message with the way to run headless in the command the player
# typed (./run says which), status 1, no probe noise.
game_case(no_display STATUS 1 ARGS "${in_build} --seconds 1"
  ENV -SDL_VIDEODRIVER -DISPLAY -WAYLAND_DISPLAY -FRUIT_COMMAND_NAME
  REQUIRED "there is no display to open a window on" "add --headless" "\n  fruitgame --headless --seconds 5"
  FORBIDDEN "XDG_RUNTIME_DIR" "runner: run ended")
game_case(no_display_through_run STATUS 1 ARGS "${in_build} --seconds 1"
  ENV -SDL_VIDEODRIVER -DISPLAY -WAYLAND_DISPLAY FRUIT_COMMAND_NAME=./run
  REQUIRED "\n  \\./run --headless --seconds 5" FORBIDDEN "fruitgame --headless")

# --quiet: no debug lines, and the run still does its work.
game_case(quiet STATUS 0 ARGS "--headless --quiet ${in_build} --seconds 0.5 --screenshot shot.png"
  FORBIDDEN "D/" MAGIC shot.png 89504e470d0a1a0a)

# Without content the game stops before a window opens or the game starts.
game_case(missing_asset_root STATUS 1 ARGS [[--asset-root "$WORK/none" --seconds 1]]
  REQUIRED "the asset root [^\n]*/none does not exist" FORBIDDEN "native start")
game_case(empty_asset_root STATUS 1 ARGS [[--headless --asset-root "$WORK" --seconds 1]]
  REQUIRED "holds none of the game's content \\(no res/LoadingLayer.csb\\)" FORBIDDEN "native start")

# An asset pack that is not one stops the game before it starts, saying why.
game_case(damaged_asset_pack STATUS 1 ARGS [[--headless --asset-pack "$WORK/script.txt" --seconds 1]]
  SCRIPT "wait 1\n" REQUIRED "the asset pack [^\n]*script.txt is refused: not an asset pack" FORBIDDEN "native start")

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
game_case(exit_without_a_host STATUS 0 ARGS "--headless --no-host ${in_build} --script script.txt"
  SCRIPT "wait 4\ntap ExitBtn\nwait 60\n"
  REQUIRED "jni:此函数不存在exitGame\\(\\)" "run ended \\(the game ended\\) after 4\\.[0-9]+ s")
# The built-in host ends the game on Exit as a host that has the method; a locked chapter
# gets its message, and the about button the privacy note.
game_case(built_in_host STATUS 0 ARGS "--headless ${in_build} --script script.txt"
  SCRIPT "wait 4\ntap 65 200\nwait 0.2\ntap StartBtn\nwait 1\ntap IsOk_btn\nwait 2\ntap LevelBtn_2\nwait 0.5\nkey back\nwait 4\ntap ExitBtn\nwait 60\n"
  REQUIRED "host: message: No adverts, nothing sent" "toastShow:0" "host: message: Locked: "
           "run ended \\(the game ended\\) after 1[0-9]\\.[0-9]+ s"
  FORBIDDEN "jni:此函数不存在")

# An installed game, started from another folder, finds its content without flags and has
# its menu entry and icon where the desktop looks.
game_case(installed_from_another_folder INSTALL STATUS 0
  ARGS [[--headless --seconds 1.5 --save-dir "$WORK/save" --screenshot "$WORK/shot.png"]]
  REQUIRED "run ended \\(time up\\)" FORBIDDEN "not found"
  FILES prefix/share/icons/hicolor/256x256/apps/fruitgame.png prefix/share/icons/hicolor/scalable/apps/fruitgame.svg
  MAGIC shot.png 89504e470d0a1a0a
  CONTAINS prefix/share/applications/fruitgame.desktop "\nExec=[^\n]*/prefix/games/fruitgame\n")

# --resolve prints plain paths, without the "games/../share" of the installed layout.
game_case(resolve_installed INSTALL STATUS 0 ARGS "--resolve res/MainScene.csb"
  REQUIRED "res/MainScene.csb -> /[^\n]*/prefix/share/games/fruitgame/res/MainScene.csb\n" FORBIDDEN "/../")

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

# A layout alone is a still picture: headless, it is shown after one frame and the run ends.
game_case(layout_preview STATUS 0 ARGS "--headless ${in_build} --layout res/MainScene.csb --screenshot out.png"
  REQUIRED "run ended \\(layout shown\\)" MAGIC out.png 89504e470d0a1a0a)

# A headless run with no end says so, and an interrupt ends it cleanly: its screenshot and
# its store dump are written and the status is the game's own.
game_case(headless_until_interrupted STATUS 0 ARGS "--headless ${in_build} --screenshot last.png"
  SIGNAL INT AFTER "grep -q 'runs until it is interrupted' output.txt"
  ONCE "runs until it is interrupted" REQUIRED "run ended \\(interrupted by SIGINT\\)"
  MAGIC last.png 89504e470d0a1a0a)
game_case(script_terminated STATUS 0 ARGS "--headless ${in_build} --script script.txt --dump-store --screenshot last.png"
  SCRIPT "wait 4\ntap MusicBtn\nwait 0.1\nscreenshot off.png\nwait 100000000\n"
  SIGNAL TERM AFTER "grep -q 'screenshot off.png' output.txt"
  REQUIRED "run ended \\(interrupted by SIGTERM\\)" "isHaveMusic=false" FORBIDDEN "runs until it is interrupted"
  MAGIC last.png 89504e470d0a1a0a)

# In a window too (SDL's dummy video driver): SIGTERM is an interrupt, not a closed window.
game_case(window_terminated STATUS 0 ARGS "${in_build} --script script.txt --screenshot last.png"
  SCRIPT "wait 0.1\nscreenshot up.png\nwait 100000000\n"
  SIGNAL TERM AFTER "grep -q 'screenshot up.png' output.txt"
  REQUIRED "run ended \\(interrupted by SIGTERM\\)" FORBIDDEN "window closed"
  MAGIC last.png 89504e470d0a1a0a)

# Past the file size limit a save fails through the store's own path (the game goes on)
# instead of SIGXFSZ killing the game.
game_case(file_size_limit STATUS 0 ARGS "--headless ${in_build} --script script.txt"
  SETUP "ulimit -f 0" SCRIPT "wait 4\ntap MusicBtn\nwait 0.5\n"
  REQUIRED "cannot save settings to [^\n]*: File too large" "run ended \\(script done\\)")

# The level report's stores live in one private temporary folder, gone on every way out: a
# SIGTERM of the parent included; without a temporary folder the report says so.
game_case(level_report_terminated STATUS 143 ARGS "${in_build} --level-report 50"
  SETUP "export TMPDIR=\"$WORK/tmp\"" EMPTY tmp
  SIGNAL TERM AFTER "ls tmp/fruit-report-*/worker-0/settings.json >/dev/null 2>&1"
  REQUIRED "the level report was stopped by SIGTERM after [0-9]+ of 2400 games")
game_case(level_report_without_tmpdir STATUS 1 ARGS "${in_build} --level-report 1"
  SETUP "export TMPDIR=\"$WORK/none\""
  ONCE "no level report: cannot make a temporary folder in [^\n]*/none \\(TMPDIR\\): No such file or directory"
  FORBIDDEN "filesystem_error" "chapter,level")

# A recording is written the store's way: links planted at its name and at the old
# temporary name are replaced or left alone, never written through. Its replay keeps its
# store in a private temporary folder that goes with it; without one it stops plainly.
set(record [["$GAME" --asset-root "$ASSETS" --save-dir "$WORK/save" --headless --seed 2 --play 1 1 --autoplay --seconds 2 --record game.rec >recorded.txt 2>&1]])
game_case(record_over_planted_links STATUS 0 ARGS [[--asset-root "$ASSETS" --replay game.rec]]
  SETUP "echo keep >victim\necho keep >victim2\nln -s \"$WORK/victim\" game.rec.tmp\nln -s \"$WORK/victim2\" game.rec\n${record}\nexport TMPDIR=\"$WORK/tmp\""
  EMPTY tmp REQUIRED "replay: the same end as recorded"
  CONTAINS victim "^keep\n$" victim2 "^keep\n$" game.rec "^fruit-replay [0-9]+\n")
game_case(replay_without_tmpdir STATUS 1 ARGS [[--asset-root "$ASSETS" --replay game.rec]]
  SETUP "${record}\nexport TMPDIR=\"$WORK/none\""
  ONCE "no folder for the replay's store: cannot make a temporary folder in [^\n]*/none \\(TMPDIR\\)")

# A game recorded at density 1 replays to the same end at density 2 (chapter 2 level 1,
# with the big fruit): the density-2 set gives every picture, frame and hit box the same
# design size. --density refuses what it does not know.
set(record_dense [["$GAME" --asset-root "$ASSETS" --save-dir "$WORK/save" --headless --seed 5 --play 2 1 --autoplay --seconds 40 --density 1 --record game.rec >recorded.txt 2>&1]])
game_case(replay_at_density_two STATUS 0 ARGS [[--asset-root "$ASSETS" --replay game.rec --density 2]]
  SETUP "${record_dense}"
  REQUIRED "pictures at density 2" "game over: chapter 2 level 1 score [0-9]+ stars [0-9]"
           "replay: the same end as recorded \\(1 game over line, the same store\\)"
  FORBIDDEN "has no picture at density 2")
game_case(density_unknown STATUS 2 ARGS "--headless ${in_build} --density 3"
  REQUIRED "--density needs 1, 2 or auto, not '3'" FORBIDDEN "native start")
