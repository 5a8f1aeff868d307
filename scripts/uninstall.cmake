# Removes what `cmake --install BUILD --prefix PREFIX` puts in place (./run --uninstall):
#   cmake -DBUILD=<build folder> -DPREFIX=<prefix> -P scripts/uninstall.cmake
# DESTDIR, when set, is honoured as the install honours it. The list of files is the
# build's own: it installs into a scratch folder and removes the same paths under the
# prefix, then the game's folders that are left empty. Files that are not the game's stay.
if(NOT BUILD OR NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -DBUILD=<build folder> -DPREFIX=<prefix> -P uninstall.cmake")
endif()
if(NOT IS_ABSOLUTE "${PREFIX}")
  message(FATAL_ERROR "uninstall: the prefix must be an absolute path, not '${PREFIX}'")
endif()
set(target "$ENV{DESTDIR}${PREFIX}")
set(scratch "${BUILD}/uninstall-list")
file(REMOVE_RECURSE "${scratch}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${scratch}" ${CMAKE_COMMAND} --install "${BUILD}"
                        --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${scratch}")
  message(FATAL_ERROR "uninstall: cannot list what the build installs:\n${err}")
endif()
file(GLOB_RECURSE files RELATIVE "${scratch}${PREFIX}" LIST_DIRECTORIES false "${scratch}${PREFIX}/*")
file(GLOB_RECURSE folders RELATIVE "${scratch}${PREFIX}" LIST_DIRECTORIES true "${scratch}${PREFIX}/*")
file(REMOVE_RECURSE "${scratch}")
set(removed 0)
foreach(f IN LISTS files)
  if(EXISTS "${target}/${f}" OR IS_SYMLINK "${target}/${f}")
    file(REMOVE "${target}/${f}")
    math(EXPR removed "${removed} + 1")
  endif()
endforeach()
# The game's own folders (share/games/fruitgame, share/doc/fruitgame and theirs), deepest
# first, once they are empty; shared ones such as share/applications always stay.
list(REMOVE_ITEM folders ${files})
list(FILTER folders INCLUDE REGEX "(^|/)fruitgame(/|$)")
list(SORT folders ORDER DESCENDING)
foreach(d IN LISTS folders)
  if(IS_DIRECTORY "${target}/${d}")
    file(GLOB left "${target}/${d}/*" "${target}/${d}/.*")
    if(NOT left)
      file(REMOVE_RECURSE "${target}/${d}")
    endif()
  endif()
endforeach()
message(STATUS "uninstall: removed ${removed} files from ${target}")
