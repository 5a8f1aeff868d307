# Runs the game under the desktop Java host for one case and checks what it printed.
# CASE names a file in cases/ that sets:
#   jvm_args   JVM options before the main class (host settings as -Dfruithost.KEY=V)
#   args       arguments after the main class (the host's own and the game's)
#   script     optional: the text of a game script (passed with --script)
#   required   regular expressions that must each match the output
#   forbidden  optional: texts that must not appear
#   terminate_after  optional: a text; once the output holds it the host gets SIGTERM
#   files      optional: files (relative to WORK) that must exist at the end
#   contains   optional: pairs of a file (relative to WORK) and a regular expression it matches
#   env        optional: VAR=VALUE settings of the environment (a locale)
#   save_dir   optional: the game's --save-dir (default WORK/save)
#   status     optional: the exit status (default 0)
# Every case also fails on a sanitizer report, a JVM crash, an uncaught Java exception or
# another exit status. The output is kept in WORK/output.txt.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(jvm_args "")
set(args "")
set(script "")
set(required "")
set(forbidden "")
set(terminate_after "")
set(files "")
set(contains "")
set(env "")
set(save_dir ${WORK}/save)
set(status 0)
include(${CASE})
if(script)
  file(WRITE ${WORK}/script.txt "${script}")
  list(APPEND args --script ${WORK}/script.txt)
endif()
set(command ${JAVA} -Djava.library.path=${LIBDIR} ${jvm_args} -cp ${JAR} ${MAIN_CLASS}
    ${args} --headless --asset-root ${ASSETS} --save-dir ${save_dir})
if(env)
  # (Not with terminate_after: the signal would reach cmake, not the JVM.)
  list(PREPEND command ${CMAKE_COMMAND} -E env ${env})
endif()
if(terminate_after)
  # In the background, until the text shows (at most a minute), then SIGTERM as a service
  # manager or `kill` sends it; the status is the host's own.
  set(sh [=[
"$@" >"$WORK/output.txt" 2>&1 &
pid=$!
tries=0
until grep -qF -- "$WAIT_FOR" "$WORK/output.txt"; do
  kill -0 "$pid" 2>/dev/null || break
  tries=$((tries + 1))
  [ "$tries" -gt 1200 ] && break
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"
]=])
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WORK=${WORK} "WAIT_FOR=${terminate_after}" sh -c "${sh}" sh ${command}
    RESULT_VARIABLE rc
    TIMEOUT 100)
  file(READ ${WORK}/output.txt all)
else()
  execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  set(all "${out}\n${err}")
  file(WRITE ${WORK}/output.txt "${all}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
set(failed "")
check_output("${all}" REQUIRED ${required} FORBIDDEN ${forbidden} "A fatal error has been detected" "Exception in thread")
if(NOT "${rc}" STREQUAL "${status}")
  string(APPEND failed "\n  exit status ${rc}, expected ${status}")
endif()
check_files(${WORK} FILES ${files} CONTAINS ${contains})
if(failed)
  get_filename_component(name ${CASE} NAME_WE)
  message(FATAL_ERROR "Java host case ${name} failed (output in ${WORK}/output.txt):${failed}\n--- output\n${all}")
endif()
