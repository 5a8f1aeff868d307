# Runs the game executable for one case of game_cases.cmake and checks what it did.
# A case is one call
#   game_case(<name> STATUS <exit status> ARGS "<shell words>" [SCRIPT "<script text>"]
#             [ENV VAR=VALUE|-VAR ...] [REQUIRED <regex> ...] [ONCE <regex> ...]
#             [FORBIDDEN <text> ...] [FILES <path> ...] [MAGIC <path> <hex> ...]
#             [CONTAINS <path> <regex> ...] [INSTALL])
# ARGS is read by sh in the case's own folder WORK, where $ASSETS is the build's asset root,
# $WORK the folder itself and $SOURCE the source tree; SCRIPT is written to script.txt
# there. ENV sets (or, with a leading '-', unsets) variables for the game. REQUIRED must
# each match the output, ONCE exactly once; FORBIDDEN may not appear. FILES must exist
# (paths relative to WORK), MAGIC files start with those bytes, CONTAINS files match.
# INSTALL first installs the build into WORK/prefix and runs the installed executable
# from WORK/elsewhere (paths stay relative to WORK).
# Every case also fails on a sanitizer report. The output is kept in WORK/output.txt.
#
# Called with -DGAME -DBUILD -DASSETS -DSOURCE -DWORK -DCASES -DCASE.
set(case_keys STATUS ARGS SCRIPT ENV REQUIRED ONCE FORBIDDEN FILES MAGIC CONTAINS INSTALL)
function(game_case name)
  if(NOT "${name}" STREQUAL "${CASE}")
    return()
  endif()
  cmake_parse_arguments(C "INSTALL" "STATUS;ARGS;SCRIPT" "ENV;REQUIRED;ONCE;FORBIDDEN;FILES;MAGIC;CONTAINS"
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
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env} sh -c "exec \"$GAME\" ${C_ARGS}"
  WORKING_DIRECTORY ${cwd}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 100)
set(all "${out}\n${err}")
file(WRITE ${WORK}/output.txt "${all}")

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
set(failed "")
if(NOT "${rc}" STREQUAL "${C_STATUS}")
  string(APPEND failed "\n  exit status ${rc}, expected ${C_STATUS}")
endif()
check_output("${all}" REQUIRED ${C_REQUIRED} ONCE ${C_ONCE} FORBIDDEN ${C_FORBIDDEN})
check_files(${WORK} FILES ${C_FILES} MAGIC ${C_MAGIC} CONTAINS ${C_CONTAINS})
if(failed)
  message(FATAL_ERROR "game case ${CASE} failed (output in ${WORK}/output.txt):${failed}\n--- output\n${all}")
endif()
