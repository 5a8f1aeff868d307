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
    # At density 2: 1600 x 960 with twice the margin, into the density set.
    foreach(density 1 2)
      if(density EQUAL 1)
        set(root ${FRUIT_ASSET_DIR})
        set(png ${ART_FRAMES}/jpeg/${name}.png)
      else()
        set(root ${FRUIT_DENSE_DIR})
        set(png ${ART_FRAMES2}/jpeg/${name}.png)
      endif()
      get_filename_component(pngdir ${png} DIRECTORY)
      math(EXPR w "800 * ${density}")
      math(EXPR h "480 * ${density}")
      math(EXPR m "${margin} * ${density}")
      set(out ${root}/res/img/Background/${name}.jpg)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${pngdir} ${root}/res/img/Background
        COMMAND rsvg-convert -s ${css} -w ${w} -h ${h} -o ${png} ${svg}
        COMMAND $<TARGET_FILE:png_to_jpeg> ${png} ${out} --quality 88 --mirror-margin ${m}
        DEPENDS ${svg} ${css} png_to_jpeg
        COMMENT "Drawing res/img/Background/${name}.jpg at density ${density}" VERBATIM)
      fruit_register_output(${out})
    endforeach()
  endforeach()
endforeach()
