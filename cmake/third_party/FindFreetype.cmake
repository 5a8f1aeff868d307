# FreeType as SDL2_ttf's find_package(Freetype) sees it when FreeType is built from source in
# the same tree (cmake/FruitThirdParty.cmake).
if(TARGET Freetype::Freetype)
  set(FREETYPE_FOUND TRUE)
  set(Freetype_FOUND TRUE)
else()
  set(FREETYPE_FOUND FALSE)
  set(Freetype_FOUND FALSE)
endif()
