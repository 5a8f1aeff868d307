# Runs the game under the Java host with its self-test and checks the lines that show the
# bridge at work: the VM and class loader captured at load, host methods found and
# answered, host exceptions cleared with the fallback used, callbacks applied on the loop
# thread (one sent from another thread held back), and exitGame ending the run.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${JAVA} -Djava.library.path=${LIBDIR} -cp ${JAR} ${MAIN_CLASS}
          --host-selftest --frames 600 --headless --asset-root ${ASSETS} --save-dir ${WORK}/save
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 100)
set(all "${out}\n${err}")
file(WRITE ${WORK}/output.txt "${all}")

set(required
  "JNI_OnLoad: host class [A-Za-z0-9_/]+/TestJni, class loader found"
  "D/main: native start"
  # The main menu's own host calls, answered by the host.
  "host: getSdkKind\\(\\) -> 0"
  "call int showAd\\(int a, int b\\) succeed"
  "host selftest: queries answered and exceptions mended"
  "host method getGGAD threw java.lang.IllegalStateException[^\n]*cleared, using the fallback"
  "host method toastShow threw"
  "host: callback freeAdDouble at frame"
  "host selftest: every callback reached the game"
  "callback freepayresult arrived off the game-loop thread; held for the next frame"
  "host selftest: [0-9]+ callbacks delivered on the game-loop thread, 1 from another thread"
  "host: exitGame\\(\\): ending the application"
  "host selftest: ok \\([0-9]+ checks\\)")
set(failed "")
foreach(re IN LISTS required)
  if(NOT all MATCHES "${re}")
    string(APPEND failed "\n  missing line: ${re}")
  endif()
endforeach()
foreach(bad "FAILED" "AddressSanitizer" "runtime error:" "A fatal error has been detected" "Exception in thread")
  string(FIND "${all}" "${bad}" at)
  if(NOT at EQUAL -1)
    string(APPEND failed "\n  unexpected: ${bad}")
  endif()
endforeach()
if(NOT rc EQUAL 0)
  string(APPEND failed "\n  exit status ${rc}")
endif()
if(failed)
  message(FATAL_ERROR "Java host self-test failed (full output in ${WORK}/output.txt):${failed}\n--- output\n${all}")
endif()
message(STATUS "Java host self-test passed")
