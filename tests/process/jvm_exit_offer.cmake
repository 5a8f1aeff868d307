# The main menu's exit at advert level 2 under the Java host: the exit offer opens, its gift
# button asks for the rewarded advert of kind 1, the host's reward callback comes back
# between frames, and the granted dialog gives the prize the host's random number chose
# (1: one xgsy item), written to the store.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The loading screen (1 s), the menu's enter animation, then Exit and the gift button of the
# offer; the advert lasts 30 frames, the grant follows one second after the report.
file(WRITE ${WORK}/exit.txt "wait 4\ntap ExitBtn\nwait 0.5\ntap 290 110\nwait 2.5\n")
execute_process(
  COMMAND ${JAVA} -Djava.library.path=${LIBDIR} -Dfruithost.ggad=2 -Dfruithost.random=1 -cp ${JAR} ${MAIN_CLASS}
          --headless --asset-root ${ASSETS} --save-dir ${WORK}/save --script ${WORK}/exit.txt --dump-store
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 100)
set(all "${out}\n${err}")
file(WRITE ${WORK}/output.txt "${all}")
set(failed "")
foreach(re "host: getGGAD\\(\\) -> 2" "D/FreeGift: buttonState4" "host: freeGiftKind\\(1\\)"
           "host: callback freeGift" "D/FreeGift: buttonState6" "xgsyNum=2")
  if(NOT all MATCHES "${re}")
    string(APPEND failed "\n  missing line: ${re}")
  endif()
endforeach()
if(all MATCHES "host: exitGame")
  string(APPEND failed "\n  the game asked the host to end instead of offering the gift")
endif()
if(NOT rc EQUAL 0)
  string(APPEND failed "\n  exit status ${rc}")
endif()
if(failed)
  message(FATAL_ERROR "Java host exit offer test failed:${failed}\n--- output\n${all}")
endif()
