# Chapter backgrounds, 800 x 480 JPEG: each chapter_<n>.svg holds both pictures of its
# chapter, "game" (Bg_Game_<n>) and "level" (LevelBg_<n>); a stylesheet hides the other.
# The play background is 900 wide: the bomb shakes the game scene 50 units to each side,
# and its margins (the picture's edges mirrored) keep art in view meanwhile.
foreach(n ${FRUIT_CHAPTERS})
  foreach(kind game level)
    if(kind STREQUAL "game")
      set(name Bg_Game_${n})
      set(margin 50)
    else()
      set(name LevelBg_${n})
      set(margin 0)
    endif()
    set(svg ${ART_SRC}/backgrounds/chapter_${n}.svg)
    set(css ${ART_SRC}/backgrounds/${kind}.css)
    set(png ${ART_FRAMES}/jpeg/${name}.png)
    set(out ${FRUIT_ASSET_DIR}/res/img/Background/${name}.jpg)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ART_FRAMES}/jpeg ${FRUIT_ASSET_DIR}/res/img/Background
      COMMAND rsvg-convert -s ${css} -w 800 -h 480 -o ${png} ${svg}
      COMMAND $<TARGET_FILE:png_to_jpeg> ${png} ${out} --quality 88 --mirror-margin ${margin}
      DEPENDS ${svg} ${css} png_to_jpeg
      COMMENT "Drawing res/img/Background/${name}.jpg" VERBATIM)
    fruit_register_output(${out})
  endforeach()
endforeach()
