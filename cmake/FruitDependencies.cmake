# The libraries the engine builds on, as imported targets:
#   SDL2::SDL2  SDL2_image::SDL2_image  SDL2_mixer::SDL2_mixer  SDL2_ttf::SDL2_ttf
#   PNG::PNG  JPEG::JPEG  Threads::Threads
# The SDL2 family comes from its own CMake packages (Debian ships them; an NDK build gets
# them from SDL's CMake subprojects added before this file, whose targets are then already
# defined). Where a package has no CMake files, pkg-config is the fallback, except in the
# phone-shaped builds, which never use it.

function(fruit_find_sdl_part package target pcname)
  if(TARGET ${target})
    return()
  endif()
  find_package(${package} CONFIG QUIET)
  if(TARGET ${target})
    message(STATUS "${package}: CMake package ${${package}_DIR}")
    return()
  endif()
  if(FRUIT_NO_PKG_CONFIG)
    message(FATAL_ERROR "${package} has no CMake package here (set ${package}_DIR to its folder); "
                        "this configuration does not fall back to pkg-config")
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FRUIT_PC_${package} REQUIRED IMPORTED_TARGET GLOBAL ${pcname})
  add_library(${target} ALIAS PkgConfig::FRUIT_PC_${package})
  message(STATUS "${package}: pkg-config ${pcname}")
endfunction()

fruit_find_sdl_part(SDL2 SDL2::SDL2 sdl2)
fruit_find_sdl_part(SDL2_image SDL2_image::SDL2_image SDL2_image)
fruit_find_sdl_part(SDL2_mixer SDL2_mixer::SDL2_mixer SDL2_mixer)
fruit_find_sdl_part(SDL2_ttf SDL2_ttf::SDL2_ttf SDL2_ttf)

foreach(package PNG JPEG)
  if(NOT TARGET ${package}::${package})
    find_package(${package} REQUIRED)
  endif()
endforeach()
find_package(Threads REQUIRED)
# Header-only; found in the compiler's default include path when it has no CMake package.
find_package(RapidJSON QUIET)
