# Runs the game under the desktop Java host for one case and checks what it printed.
# CASE names a file in cases/ that sets:
#   jvm_args   JVM options before the main class (host settings as -Dfruithost.KEY=V)
#   args       arguments after the main class (the host's own and the game's)
#   script     optional: the text of a game script (passed with --script)
#   required   regular expressions that must each match the output
#   forbidden  optional: texts that must not appear
# Every case also fails on a sanitizer report, a JVM crash, an uncaught Java exception or
# a non-zero exit status. The output is kept in WORK/output.txt.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(jvm_args "")
set(args "")
set(script "")
set(required "")
set(forbidden "")
include(${CASE})
if(script)
  file(WRITE ${WORK}/script.txt "${script}")
  list(APPEND args --script ${WORK}/script.txt)
endif()
execute_process(
  COMMAND ${JAVA} -Djava.library.path=${LIBDIR} ${jvm_args} -cp ${JAR} ${MAIN_CLASS}
          ${args} --headless --asset-root ${ASSETS} --save-dir ${WORK}/save
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 100)
set(all "${out}\n${err}")
file(WRITE ${WORK}/output.txt "${all}")
set(failed "")
foreach(re IN LISTS required)
  if(NOT all MATCHES "${re}")
    string(APPEND failed "\n  missing line: ${re}")
  endif()
endforeach()
foreach(bad IN LISTS forbidden ITEMS "AddressSanitizer" "runtime error:" "A fatal error has been detected"
        "Exception in thread")
  string(FIND "${all}" "${bad}" at)
  if(NOT at EQUAL -1)
    string(APPEND failed "\n  unexpected: ${bad}")
  endif()
endforeach()
if(NOT rc EQUAL 0)
  string(APPEND failed "\n  exit status ${rc}")
endif()
if(failed)
  get_filename_component(name ${CASE} NAME_WE)
  message(FATAL_ERROR "Java host case ${name} failed (output in ${WORK}/output.txt):${failed}\n--- output\n${all}")
endif()
