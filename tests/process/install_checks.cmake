# An install as a package stages it (DESTDIR, an absolute prefix), checked as Debian's
# tools check one, then removed again by scripts/uninstall.cmake:
#   - the desktop entry passes desktop-file-validate, the AppStream metainfo
#     `appstreamcli validate --no-net`, both without a remark;
#   - the icon is there in every hicolor size, each PNG as large as its folder says;
#   - the manual page names every flag that --help lists, the licence and credits are in
#     the documentation folder and the fonts' licences beside the fonts;
#   - the uninstall removes every file the install made, and nothing else (a file of
#     another program in a shared folder stays).
# Called with -DGAME -DBUILD -DSOURCE -DWORK -DVALIDATE_DESKTOP -DVALIDATE_APPSTREAM.
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
set(failed "")
set(prefix /opt/fruit)
set(stage ${WORK}/stage)
set(root ${stage}${prefix})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(run_out "${out}${err}" PARENT_SCOPE)
  if(NOT rc EQUAL 0)
    set(failed "${failed}\n  ${what}: status ${rc}\n${out}${err}" PARENT_SCOPE)
  endif()
endfunction()

run("install" ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
if(failed)
  message(FATAL_ERROR "install checks:${failed}")
endif()

set(entry ${root}/share/applications/fruitgame.desktop)
run("desktop-file-validate" ${VALIDATE_DESKTOP} ${entry})
if(NOT run_out STREQUAL "")
  string(APPEND failed "\n  desktop-file-validate remarks:\n${run_out}")
endif()
set(metainfo ${root}/share/metainfo/org.fruitslice.fruitgame.metainfo.xml)
run("appstreamcli validate" ${VALIDATE_APPSTREAM} validate --no-net --pedantic ${metainfo})
if(NOT run_out MATCHES "^[^\n]*Validation was successful\\.?\n?$")
  string(APPEND failed "\n  appstreamcli remarks:\n${run_out}")
endif()
check_files(${root} CONTAINS share/applications/fruitgame.desktop "\nExec=${prefix}/games/fruitgame\n"
            share/metainfo/org.fruitslice.fruitgame.metainfo.xml "<launchable type=\"desktop-id\">fruitgame.desktop<")

# A PNG's width and height are the two big-endian words after "IHDR" (bytes 16 to 23).
foreach(size 16 22 24 32 48 64 128 256 512)
  set(png ${root}/share/icons/hicolor/${size}x${size}/apps/fruitgame.png)
  if(NOT EXISTS ${png})
    string(APPEND failed "\n  no icon ${size}x${size}")
    continue()
  endif()
  file(READ ${png} head OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${head}" 0 8 w)
  string(SUBSTRING "${head}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT w EQUAL size OR NOT h EQUAL size)
    string(APPEND failed "\n  icon ${size}x${size} is ${w} x ${h}")
  endif()
endforeach()
check_files(${root} FILES share/icons/hicolor/scalable/apps/fruitgame.svg share/doc/fruitgame/LICENSE
            share/doc/fruitgame/CREDITS.md share/games/fruitgame/fonts/LICENSE-fonts-dejavu-core.txt
            share/games/fruitgame/fonts/LICENSE-fonts-dosis.txt)

# Every flag of the help is an entry of the manual page (".B \-\-flag" or ".BI \"\-\-flag ").
execute_process(COMMAND ${GAME} --help OUTPUT_VARIABLE help)
file(READ ${root}/share/man/man6/fruitgame.6 man)
string(REGEX MATCHALL "\n  --[a-z-]+" help_flags "${help}")
list(LENGTH help_flags n)
if(n LESS 20)
  string(APPEND failed "\n  only ${n} flags found in --help")
endif()
foreach(f IN LISTS help_flags)
  string(STRIP "${f}" f)
  string(REPLACE "-" "\\\\-" escaped "${f}")
  if(NOT man MATCHES "\n\\.BI? \"?${escaped}[ \"\n]")
    string(APPEND failed "\n  the manual page lacks ${f}")
  endif()
endforeach()
if(NOT man MATCHES "^\\.TH FRUITGAME 6 ")
  string(APPEND failed "\n  the manual page is not in section 6")
endif()

# Uninstall: a file of another program in a shared folder stays, everything else goes.
file(WRITE ${root}/share/applications/other.desktop "")
run("uninstall" ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} -DBUILD=${BUILD} -DPREFIX=${prefix}
    -P ${SOURCE}/scripts/uninstall.cmake)
file(GLOB_RECURSE left RELATIVE ${root} ${root}/*)
if(NOT left STREQUAL "share/applications/other.desktop")
  string(APPEND failed "\n  after the uninstall, left: ${left}")
endif()
if(EXISTS ${root}/share/games/fruitgame)
  string(APPEND failed "\n  after the uninstall, share/games/fruitgame is still there")
endif()

if(failed)
  message(FATAL_ERROR "install checks:${failed}")
endif()
