# The engine's libraries built from their sources (android/fetch-sources.sh puts them in
# FRUIT_THIRD_PARTY_DIR), for a phone, where nothing is installed to find: the same imported
# targets that FruitDependencies.cmake names, defined before it runs, so that it finds them
# defined and looks no further.
#
# SDL2 is a shared library of its own (libSDL2.so: its JNI_OnLoad binds SDL's activity,
# and the game library has its own); everything else is static inside libfruitgame.so.
# Only what the game uses is switched on: PNG and JPEG through libpng and libjpeg (the
# engine's own decoder), WAVE, MP3 and Ogg Vorbis through the mixer's built-in decoders,
# TrueType through FreeType without its optional codecs.
set(_tp ${FRUIT_THIRD_PARTY_DIR})
foreach(name SDL2 SDL2_image SDL2_mixer SDL2_ttf freetype libpng libjpeg rapidjson)
  if(NOT EXISTS ${_tp}/${name}/CMakeLists.txt)
    message(FATAL_ERROR "FRUIT_THIRD_PARTY_DIR has no ${name} (${_tp}/${name}); run android/fetch-sources.sh")
  endif()
endforeach()
set(_bin ${CMAKE_BINARY_DIR}/third_party)
# Options of the subprojects are cache entries of theirs; these values win over their defaults.
macro(_fruit_set var value)
  set(${var} "${value}" CACHE INTERNAL "set by FruitThirdParty.cmake" FORCE)
endmacro()
set(_shared_libs ${BUILD_SHARED_LIBS})
_fruit_set(BUILD_SHARED_LIBS OFF)

# SDL2, shared.
_fruit_set(SDL_SHARED ON)
_fruit_set(SDL_STATIC OFF)
_fruit_set(SDL_TEST OFF)
add_subdirectory(${_tp}/SDL2 ${_bin}/SDL2 EXCLUDE_FROM_ALL)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 ALIAS SDL2)
endif()
# The static add-ons ask for a static SDL2 by name; they get the shared one.
add_library(SDL2::SDL2-static ALIAS SDL2)

# zlib comes with the platform (the NDK's sysroot has it).
find_package(ZLIB REQUIRED)

# libpng, static.
_fruit_set(PNG_SHARED OFF)
_fruit_set(PNG_STATIC ON)
_fruit_set(PNG_EXECUTABLES OFF)
_fruit_set(PNG_TESTS OFF)
_fruit_set(SKIP_INSTALL_ALL ON)
add_subdirectory(${_tp}/libpng ${_bin}/libpng EXCLUDE_FROM_ALL)
target_include_directories(png_static PUBLIC $<BUILD_INTERFACE:${_tp}/libpng> $<BUILD_INTERFACE:${_bin}/libpng>)
add_library(PNG::PNG ALIAS png_static)

# libjpeg (libjpeg-turbo's libjpeg API), static, without the SIMD code that would need an
# assembler for some ABIs. Its CMake project cannot be a subproject (it installs and makes
# targets as the top project), so it is built beside the tree with the same toolchain.
include(ExternalProject)
set(_jpeg ${_bin}/libjpeg)
set(_jpeg_args -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
               -DWITH_SIMD=OFF -DWITH_JAVA=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
foreach(var CMAKE_TOOLCHAIN_FILE ANDROID_ABI ANDROID_PLATFORM ANDROID_STL CMAKE_C_COMPILER)
  if(${var})
    list(APPEND _jpeg_args -D${var}=${${var}})
  endif()
endforeach()
# Used from its build folder: the library, and jconfig.h beside it.
ExternalProject_Add(fruit_libjpeg_build SOURCE_DIR ${_tp}/libjpeg BINARY_DIR ${_jpeg} CMAKE_ARGS ${_jpeg_args}
                    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target jpeg-static INSTALL_COMMAND ""
                    BUILD_BYPRODUCTS ${_jpeg}/libjpeg.a EXCLUDE_FROM_ALL TRUE)
file(MAKE_DIRECTORY ${_jpeg})
add_library(fruit_libjpeg STATIC IMPORTED GLOBAL)
set_target_properties(fruit_libjpeg PROPERTIES IMPORTED_LOCATION ${_jpeg}/libjpeg.a
                      INTERFACE_INCLUDE_DIRECTORIES "${_tp}/libjpeg;${_jpeg}")
add_dependencies(fruit_libjpeg fruit_libjpeg_build)
add_library(JPEG::JPEG ALIAS fruit_libjpeg)

# FreeType, static, for the text labels.
foreach(codec ZLIB BZIP2 PNG HARFBUZZ BROTLI)
  _fruit_set(FT_DISABLE_${codec} ON)
endforeach()
add_subdirectory(${_tp}/freetype ${_bin}/freetype EXCLUDE_FROM_ALL)
if(NOT TARGET Freetype::Freetype)
  add_library(Freetype::Freetype ALIAS freetype)
endif()

# The add-ons find SDL2 and FreeType as packages: cmake/third_party has finders that take
# the targets above.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake/third_party)
set(SDL2_DIR ${CMAKE_SOURCE_DIR}/cmake/third_party)

_fruit_set(SDL2IMAGE_VENDORED OFF)
_fruit_set(SDL2IMAGE_SAMPLES OFF)
_fruit_set(SDL2IMAGE_INSTALL OFF)
_fruit_set(SDL2IMAGE_DEPS_SHARED OFF)
_fruit_set(SDL2IMAGE_BACKEND_STB ON)  # no outside decoders; the engine decodes the game's pictures itself
add_subdirectory(${_tp}/SDL2_image ${_bin}/SDL2_image EXCLUDE_FROM_ALL)

_fruit_set(SDL2MIXER_VENDORED OFF)
_fruit_set(SDL2MIXER_SAMPLES OFF)
_fruit_set(SDL2MIXER_INSTALL OFF)
_fruit_set(SDL2MIXER_DEPS_SHARED OFF)
foreach(format FLAC MOD MIDI OPUS)
  _fruit_set(SDL2MIXER_${format} OFF)
endforeach()
_fruit_set(SDL2MIXER_MP3 ON)
_fruit_set(SDL2MIXER_MP3_DRMP3 ON)
_fruit_set(SDL2MIXER_MP3_MPG123 OFF)
_fruit_set(SDL2MIXER_VORBIS STB)
add_subdirectory(${_tp}/SDL2_mixer ${_bin}/SDL2_mixer EXCLUDE_FROM_ALL)

_fruit_set(SDL2TTF_VENDORED OFF)
_fruit_set(SDL2TTF_SAMPLES OFF)
_fruit_set(SDL2TTF_INSTALL OFF)
_fruit_set(SDL2TTF_HARFBUZZ OFF)
add_subdirectory(${_tp}/SDL2_ttf ${_bin}/SDL2_ttf EXCLUDE_FROM_ALL)

foreach(part image mixer ttf)
  if(NOT TARGET SDL2_${part}::SDL2_${part})
    add_library(SDL2_${part}::SDL2_${part} ALIAS SDL2_${part})
  endif()
endforeach()

# RapidJSON is header-only.
set(RapidJSON_INCLUDE_DIRS ${_tp}/rapidjson/include)
include_directories(SYSTEM ${_tp}/rapidjson/include)
_fruit_set(BUILD_SHARED_LIBS "${_shared_libs}")
