# Runs the game under the Java host with a settings file and a system property, and checks
# that the main menu's host calls got the answers they name (a system property wins over
# the file; a value that is not a number keeps its default with a log line).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${JAVA} -Djava.library.path=${LIBDIR} -Dfruithost.sdkKind=0 -cp ${JAR} ${MAIN_CLASS}
          --host-config ${SETTINGS} --frames 90 --headless --asset-root ${ASSETS} --save-dir ${WORK}/save
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 100)
set(all "${out}\n${err}")
file(WRITE ${WORK}/output.txt "${all}")
set(failed "")
foreach(re "host: getSdkKind\\(\\) -> 0" "host: hasMore\\(\\) -> false" "func2 return = 0"
           "host: setting ggad=not-a-number is not a whole number; using 1" "host: getGGAD\\(\\) -> 1"
           "host: stopped after 90 frames")
  if(NOT all MATCHES "${re}")
    string(APPEND failed "\n  missing line: ${re}")
  endif()
endforeach()
if(NOT rc EQUAL 0)
  string(APPEND failed "\n  exit status ${rc}")
endif()
if(failed)
  message(FATAL_ERROR "Java host settings test failed:${failed}\n--- output\n${all}")
endif()
