# Helpers that turn content sources into files of the asset root. Every output is
# registered in the directory property FRUIT_ASSET_OUTPUTS of the folder that makes it;
# each content folder ends with fruit_finish_part(<name>), which makes the target
# assets_<name> over its outputs, and the `assets` target depends on every part. A
# rebuild with nothing changed does no work.
#
# Every picture is drawn twice from its vector source: at density 1 into the asset root and
# at density 2 (twice the pixels each way, the same size in design units) into the same
# path under FRUIT_DENSE_DIR, the folder "2x" of the asset root (docs/formats.md, "Density
# sets"). A density-2 picture is never made from a density-1 one.
#
# Tools used: rsvg-convert (librsvg2-bin) for SVG, sox for sounds, and our own C++ tools
# in tools/ (built as targets of this project).

set(FRUIT_DENSE_DIR ${FRUIT_ASSET_DIR}/2x CACHE INTERNAL "the density-2 set of the asset root")

function(fruit_register_output out)
  set_property(DIRECTORY APPEND PROPERTY FRUIT_ASSET_OUTPUTS ${out})
endfunction()

# Call once at the end of a content folder's CMakeLists.txt.
function(fruit_finish_part name)
  get_property(outputs DIRECTORY PROPERTY FRUIT_ASSET_OUTPUTS)
  add_custom_target(assets_${name} ALL DEPENDS ${outputs})
  set_property(GLOBAL APPEND PROPERTY FRUIT_ASSET_PARTS assets_${name})
endfunction()

# fruit_pack_pictures(<sheet> <asset path>...): these pictures of the asset root are also
# packed into the sprite sheet <sheet> (content/sheets), which the game then draws them
# from. Each stays a file of its own too, under the same name.
function(fruit_pack_pictures sheet)
  set_property(GLOBAL APPEND PROPERTY FRUIT_PACKED_${sheet} ${ARGN})
endfunction()

# fruit_rsvg_size(<var> <density> [WIDTH w] [HEIGHT h]): the rsvg-convert arguments that
# draw a picture at that density: the given sizes times it, or a zoom.
function(fruit_rsvg_size var density)
  cmake_parse_arguments(A "" "WIDTH;HEIGHT" "" ${ARGN})
  set(args)
  if(A_WIDTH)
    math(EXPR w "${A_WIDTH} * ${density}")
    list(APPEND args -w ${w})
  endif()
  if(A_HEIGHT)
    math(EXPR h "${A_HEIGHT} * ${density}")
    list(APPEND args -h ${h})
  endif()
  if(NOT args AND density GREATER 1)
    set(args -z ${density})
  endif()
  set(${var} ${args} PARENT_SCOPE)
endfunction()

# fruit_rasterize(SVG <src.svg> OUT <relative output .png> [WIDTH w] [HEIGHT h]
#                 [SVG2 <src.svg for density 2>] [DEPENDS <file>...])
# Draws the picture at density 1 into the asset root and at density 2 into the density set.
# SVG2 names the source of the density-2 picture when it differs (one that shows
# density-2 frames); DEPENDS are files the sources refer to.
function(fruit_rasterize)
  cmake_parse_arguments(A "" "SVG;OUT;WIDTH;HEIGHT;SVG2" "DEPENDS" ${ARGN})
  if(NOT A_SVG2)
    set(A_SVG2 ${A_SVG})
  endif()
  foreach(density 1 2)
    if(density EQUAL 1)
      set(out ${FRUIT_ASSET_DIR}/${A_OUT})
      set(svg ${A_SVG})
    else()
      set(out ${FRUIT_DENSE_DIR}/${A_OUT})
      set(svg ${A_SVG2})
    endif()
    fruit_rsvg_size(size_args ${density} WIDTH "${A_WIDTH}" HEIGHT "${A_HEIGHT}")
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND rsvg-convert ${size_args} -o ${out} ${svg}
      DEPENDS ${svg} ${A_DEPENDS}
      COMMENT "Rasterising ${A_OUT} at density ${density}" VERBATIM)
    fruit_register_output(${out})
  endforeach()
endfunction()

# fruit_copy(SRC <file> OUT <relative output> [SRC2 <the file at density 2>]): SRC2 goes
# to the same path in the density set.
function(fruit_copy)
  cmake_parse_arguments(A "" "SRC;OUT;SRC2" "" ${ARGN})
  set(pairs ${A_SRC} ${FRUIT_ASSET_DIR}/${A_OUT})
  if(A_SRC2)
    list(APPEND pairs ${A_SRC2} ${FRUIT_DENSE_DIR}/${A_OUT})
  endif()
  while(pairs)
    list(POP_FRONT pairs src out)
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}
      DEPENDS ${src}
      COMMENT "Copying ${out}" VERBATIM)
    fruit_register_output(${out})
  endwhile()
endfunction()
