# The whole game from an asset pack with no asset folder on disk: the loading screen, the
# main menu, the chapter screen, the level grid and a played game to its end dialog, under
# the content guard (content_guard.c), which fails and writes down every open or stat of a
# content path. Passes when the run reaches the end dialog and the guard wrote nothing. A
# first run with the real asset root and its audio folder guarded shows that the guard
# catches the game's reads at all.
#
# Called with -DGAME -DPACKER -DGUARD -DPRELOAD_FIRST (the sanitizer runtime, or "") -DASSETS
# -DSOURCE -DWORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/save)
set(preload "${GUARD}")
if(PRELOAD_FIRST)
  set(preload "${PRELOAD_FIRST}:${GUARD}")
endif()

function(guarded_run log deny allow)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_PRELOAD=${preload} FRUIT_GUARD_DENY=${deny}
                          FRUIT_GUARD_ALLOW=${allow} FRUIT_GUARD_LOG=${log} ${GAME} ${ARGN}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The guard works: the audio folder of a real asset root is out of reach.
guarded_run(${WORK}/control.log ${ASSETS}/audio "${WORK}:${ASSETS}" --headless --asset-root ${ASSETS} --save-dir ${WORK}/save
            --seconds 1.5)
if(NOT EXISTS ${WORK}/control.log)
  message(FATAL_ERROR "the guard caught nothing with the audio folder guarded (status ${status}):\n${out}")
endif()
file(READ ${WORK}/control.log control)
if(NOT control MATCHES "/audio/mainmenu\\.mp3")
  message(FATAL_ERROR "the guard did not catch the menu music:\n${control}")
endif()

# The content goes into one pack; the folder it came from is removed.
file(COPY ${ASSETS}/ DESTINATION ${WORK}/assets)
execute_process(COMMAND ${PACKER} ${WORK}/game.pack ${WORK}/assets RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "asset_pack failed: ${packed}")
endif()
file(REMOVE_RECURSE ${WORK}/assets)

# A player past the welcome gift and the first lessons, so the grid's first level starts on
# its goal dialog; then swipes across the middle of the screen until the clock runs out.
file(WRITE ${WORK}/save/settings.json
     [[{"format":"fruit-store","version":1,"values":{"isFirstGame":false,"isFirstLevel_1":false,"isFirstLevel_2":false}}]])
set(script "wait 4\nscreenshot ${WORK}/menu.png\ntap StartBtn\nwait 1\nscreenshot ${WORK}/chapters.png\n")
string(APPEND script "tap LevelBtn_1\nwait 0.5\nscreenshot ${WORK}/grid.png\ntap Level_1\nwait 2\ntap Start_btn\nwait 1.5\n")
foreach(i RANGE 35)
  string(APPEND script "swipe 80 140 720 380 0.45\nwait 0.5\nswipe 720 180 80 350 0.45\nwait 0.5\n")
endforeach()
string(APPEND script "wait 3\n")
file(WRITE ${WORK}/script.txt "${script}")

guarded_run(${WORK}/guard.log "${WORK}/assets:${ASSETS}:${SOURCE}/content" ${WORK} --headless --seed 1
            --asset-pack ${WORK}/game.pack --save-dir ${WORK}/save --script ${WORK}/script.txt
            --screenshot ${WORK}/end.png --dump-store)
file(WRITE ${WORK}/output.txt "${out}")
if(EXISTS ${WORK}/guard.log)
  file(READ ${WORK}/guard.log refused)
  message(FATAL_ERROR "the game reached for content on disk:\n${refused}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "status ${status}:\n${out}")
endif()
foreach(line "game over: chapter 1 level 1 score [0-9]+ stars [0-3]" "run ended \\(script done\\)" "Star_1_1=")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "no line matching '${line}':\n${out}")
  endif()
endforeach()
foreach(bad "ERROR: AddressSanitizer" "runtime error:" "not found" "is in none of the search folders" "font")
  string(FIND "${out}" "${bad}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "'${bad}' in the output:\n${out}")
  endif()
endforeach()
foreach(shot menu chapters grid end)
  if(NOT EXISTS ${WORK}/${shot}.png)
    message(FATAL_ERROR "${shot}.png was not saved")
  endif()
endforeach()
