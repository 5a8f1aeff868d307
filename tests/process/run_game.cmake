# Runs the game executable for one case of game_cases.cmake and checks what it did.
# A case is one call
#   game_case(<name> STATUS <exit status> ARGS "<shell words>" [SCRIPT "<script text>"]
#             [ENV VAR=VALUE|-VAR ...] [REQUIRED <regex> ...] [ONCE <regex> ...]
#             [FORBIDDEN <text> ...] [FILES <path> ...] [MAGIC <path> <hex> ...]
#             [CONTAINS <path> <regex> ...] [EMPTY <folder> ...] [SETUP "<shell>"]
#             [SIGNAL <INT|TERM> AFTER "<shell condition>"] [INSTALL])
# ARGS is read by sh in the case's own folder WORK, where $ASSETS is the build's asset root,
# $WORK the folder itself and $SOURCE the source tree; SCRIPT is written to script.txt
# there. SETUP runs in the same shell just before the game (limits, planted files, exported
# variables; lines apart by \n, as a ';' would split the CMake list). SIGNAL sends that
# signal to the game once AFTER, tried every 50 ms, holds (at most a minute); the game runs
# in the background with SIGINT not ignored, as a terminal starts it. ENV sets (or, with a leading '-', unsets) variables for the game. REQUIRED must
# each match the output, ONCE exactly once; FORBIDDEN may not appear. FILES must exist
# (paths relative to WORK), MAGIC files start with those bytes, CONTAINS files match.
# INSTALL first installs the build into WORK/prefix and runs the installed executable
# from WORK/elsewhere (paths stay relative to WORK).
# Every case also fails on a sanitizer report. The output is kept in WORK/output.txt.
#
# Called with -DGAME -DBUILD -DASSETS -DSOURCE -DWORK -DCASES -DCASE.
set(case_keys STATUS ARGS SCRIPT ENV REQUIRED ONCE FORBIDDEN FILES MAGIC CONTAINS EMPTY SETUP SIGNAL AFTER INSTALL)
function(game_case name)
  if(NOT "${name}" STREQUAL "${CASE}")
    return()
  endif()
  cmake_parse_arguments(C "INSTALL" "STATUS;ARGS;SCRIPT;SETUP;SIGNAL;AFTER"
                        "ENV;REQUIRED;ONCE;FORBIDDEN;FILES;MAGIC;CONTAINS;EMPTY"
                        ${ARGN})
  foreach(key IN LISTS case_keys)
    set(C_${key} "${C_${key}}" PARENT_SCOPE)
  endforeach()
  set(found TRUE PARENT_SCOPE)
endfunction()
set(found FALSE)
include(${CASES})
if(NOT found)
  message(FATAL_ERROR "no case named ${CASE} in ${CASES}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(NOT C_SCRIPT STREQUAL "")
  file(WRITE ${WORK}/script.txt "${C_SCRIPT}")
endif()
set(game ${GAME})
set(cwd ${WORK})
if(C_INSTALL)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
  endif()
  set(game ${WORK}/prefix/games/fruitgame)
  set(cwd ${WORK}/elsewhere)
  file(MAKE_DIRECTORY ${cwd})
endif()

set(env ASSETS=${ASSETS} WORK=${WORK} SOURCE=${SOURCE} GAME=${game})
foreach(e IN LISTS C_ENV)
  if(e MATCHES "^-(.*)")
    list(APPEND env --unset=${CMAKE_MATCH_1})
  else()
    list(APPEND env ${e})
  endif()
endforeach()
foreach(dir IN LISTS C_EMPTY)
  file(MAKE_DIRECTORY ${WORK}/${dir})
endforeach()
set(setup "")
if(NOT C_SETUP STREQUAL "")
  set(setup "${C_SETUP}\n")
endif()
if(C_SIGNAL)
  # In the background until AFTER holds, then the signal, as a terminal or `kill` sends it;
  # the status is the game's own.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env} sh -c "${setup}env --default-signal=INT \"$GAME\" ${C_ARGS} >\"$WORK/output.txt\" 2>&1 &
pid=$!
tries=0
until ${C_AFTER}; do
  kill -0 $pid 2>/dev/null || break
  tries=$((tries + 1))
  [ $tries -gt 1200 ] && break
  sleep 0.05
done
kill -${C_SIGNAL} $pid 2>/dev/null
wait $pid"
    WORKING_DIRECTORY ${cwd}
    RESULT_VARIABLE rc
    TIMEOUT 100)
  file(READ ${WORK}/output.txt all)
else()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env} sh -c "${setup}exec \"$GAME\" ${C_ARGS}"
    WORKING_DIRECTORY ${cwd}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 100)
  set(all "${out}\n${err}")
  file(WRITE ${WORK}/output.txt "${all}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
set(failed "")
if(NOT "${rc}" STREQUAL "${C_STATUS}")
  string(APPEND failed "\n  exit status ${rc}, expected ${C_STATUS}")
endif()
check_output("${all}" REQUIRED ${C_REQUIRED} ONCE ${C_ONCE} FORBIDDEN ${C_FORBIDDEN})
check_files(${WORK} FILES ${C_FILES} MAGIC ${C_MAGIC} CONTAINS ${C_CONTAINS})
foreach(dir IN LISTS C_EMPTY)
  file(GLOB left RELATIVE ${WORK} ${WORK}/${dir}/*)
  if(left)
    string(APPEND failed "\n  left behind: ${left}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "game case ${CASE} failed (output in ${WORK}/output.txt):${failed}\n--- output\n${all}")
endif()
