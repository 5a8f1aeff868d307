# SDL2 as the add-ons' find_package(SDL2) sees it when SDL2 is built from source in the same
# tree (cmake/FruitThirdParty.cmake): its targets already exist.
if(NOT TARGET SDL2::SDL2)
  set(SDL2_FOUND FALSE)
  return()
endif()
set(SDL2_FOUND TRUE)
set(SDL2_VERSION 2.26.5)
