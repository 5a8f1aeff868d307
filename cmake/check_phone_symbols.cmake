# Checks what the phone library takes from outside and what it carries:
#   cmake -DLIBRARY=libfruitgame.so -DNM=nm [-DDESKTOP_ARCHIVE=libdesktop.a] -P check_phone_symbols.cmake
# It fails when the library needs a C library or system call that a phone's runtime lacks
# or must not use (below), or when any desktop-tooling code is in it or missing from it
# (defined or undefined). With DESKTOP_ARCHIVE every strong symbol that archive defines is
# checked too, on top of the named list.
cmake_minimum_required(VERSION 3.25)
if(NOT LIBRARY OR NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "no library to check: '${LIBRARY}'")
endif()
if(NOT NM)
  set(NM nm)
endif()

# Undefined dynamic symbols (raw names, version suffix removed) the phone library must not need:
# processes (the level report's workers, shell pipes), the password database (the desktop's
# home lookup) and fontconfig (fonts ship in the asset root).
set(forbidden_undefined fork vfork popen system getpwuid getpwuid_r getpwnam getpwnam_r)
# Regular expressions over the same names.
set(forbidden_undefined_patterns "^Fc[A-Z]")

# The desktop tooling, by demangled name: the runner, scripts, autoplay, replays, the level
# report and the desktop Java host's frame loop.
set(desktop_patterns
    "_DesktopHost_native" "app::Autoplay" "app::Replay" "app::runner(Start|Frame|Finish)" "app::runLevelReport"
    "app::playReportGame" "app::LevelFigures" "app::parseScript" "app::parseReplay" "app::writeReplay")

execute_process(COMMAND ${NM} -D --undefined-only "${LIBRARY}" OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
execute_process(COMMAND ${NM} -D -C "${LIBRARY}" OUTPUT_VARIABLE demangled RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -C failed on ${LIBRARY}")
endif()

set(problems)
string(REPLACE "\n" ";" undefined "${undefined}")
foreach(line IN LISTS undefined)
  if(line MATCHES "^ *U ([^@ ]+)")
    set(name "${CMAKE_MATCH_1}")
    if(name IN_LIST forbidden_undefined)
      list(APPEND problems "needs ${name}")
    endif()
    foreach(pattern IN LISTS forbidden_undefined_patterns)
      if(name MATCHES "${pattern}")
        list(APPEND problems "needs ${name}")
      endif()
    endforeach()
  endif()
endforeach()

string(REPLACE "\n" ";" demangled "${demangled}")
foreach(line IN LISTS demangled)
  foreach(pattern IN LISTS desktop_patterns)
    if(line MATCHES "${pattern}")
      list(APPEND problems "desktop tooling: ${line}")
      break()
    endif()
  endforeach()
endforeach()

if(DESKTOP_ARCHIVE)
  execute_process(COMMAND ${NM} --defined-only "${DESKTOP_ARCHIVE}" OUTPUT_VARIABLE tooling RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${DESKTOP_ARCHIVE}")
  endif()
  execute_process(COMMAND ${NM} -D "${LIBRARY}" OUTPUT_VARIABLE raw)
  string(REPLACE "\n" ";" raw "${raw}")
  set(present)
  foreach(line IN LISTS raw)
    if(line MATCHES " [A-Za-z] ([^@ ]+)")
      list(APPEND present "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(REPLACE "\n" ";" tooling "${tooling}")
  foreach(line IN LISTS tooling)
    # Strong definitions only: inline functions and templates (weak) are shared with the game.
    if(line MATCHES " [TDBR] ([^ ]+)$" AND CMAKE_MATCH_1 IN_LIST present)
      list(APPEND problems "desktop tooling: ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

list(REMOVE_DUPLICATES problems)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${LIBRARY}:\n  ${text}")
endif()
message(STATUS "${LIBRARY}: no forbidden symbols")
