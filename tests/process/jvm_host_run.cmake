# The plain run under the Java host, as `./run --java --headless --seconds 2` starts it: the
# library loads, the main menu's host calls are answered with the host's defaults, and the
# run stops after two seconds of 60 frames each.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${JAVA} -Djava.library.path=${LIBDIR} -cp ${JAR} ${MAIN_CLASS}
          --headless --seconds 2 --asset-root ${ASSETS} --save-dir ${WORK}/save
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 100)
set(all "${out}\n${err}")
file(WRITE ${WORK}/output.txt "${all}")
set(failed "")
foreach(re "D/main: native start" "host: showAd\\(9\\): full-screen advert 9" "host: isIngame\\(false\\)"
           "host: isTesselGameCenter\\(\\) -> 0" "host: getSdkKind\\(\\) -> 0" "host: hasMore\\(\\) -> true"
           "host: getGGAD\\(\\) -> 1" "host: stopped after 120 frames")
  if(NOT all MATCHES "${re}")
    string(APPEND failed "\n  missing line: ${re}")
  endif()
endforeach()
foreach(bad "AddressSanitizer" "runtime error:" "A fatal error has been detected" "Exception in thread")
  string(FIND "${all}" "${bad}" at)
  if(NOT at EQUAL -1)
    string(APPEND failed "\n  unexpected: ${bad}")
  endif()
endforeach()
if(NOT rc EQUAL 0)
  string(APPEND failed "\n  exit status ${rc}")
endif()
if(failed)
  message(FATAL_ERROR "Java host run failed:${failed}\n--- output\n${all}")
endif()
