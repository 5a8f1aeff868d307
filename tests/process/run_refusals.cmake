# ./run refuses a command line it cannot mean before it installs or builds anything: status
# 2 and why. A row is shell words, then what ./run must say. DESTDIR keeps a faulty ./run
# from installing anywhere but WORK. Called with -DRUN=<the run script> -DWORK=<folder>.
set(failed "")
file(MAKE_DIRECTORY ${WORK})
foreach(row
    "--install --help|--install takes a folder, not the flag '--help'"
    "--install /tmp/x extra|--install takes one folder, not '/tmp/x extra'"
    "--install ''|--install needs a folder, not an empty text"
    "--uninstall -x|--uninstall takes a folder, not the flag '-x'")
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 words)
  list(GET parts 1 want)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env RUN=${RUN} DESTDIR=${WORK}/stage sh -c "exec \"$RUN\" ${words}"
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  string(FIND "${err}" "run: ${want}\n" at)
  if(NOT rc EQUAL 2 OR at EQUAL -1 OR NOT out STREQUAL "")
    string(APPEND failed "\n  ./run ${words}: status ${rc}, printed\n${out}${err}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "./run refusals:${failed}")
endif()
