# Helpers that turn content sources into files of the asset root. Every output is
# registered in the directory property FRUIT_ASSET_OUTPUTS of the folder that makes it;
# each content folder ends with fruit_finish_part(<name>), which makes the target
# assets_<name> over its outputs, and the `assets` target depends on every part. A
# rebuild with nothing changed does no work.
#
# Tools used: rsvg-convert (librsvg2-bin) for SVG, sox for sounds, and our own C++ tools
# in tools/ (built as targets of this project).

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

# fruit_rasterize(SVG <src.svg> OUT <relative output .png> [WIDTH w] [HEIGHT h])
function(fruit_rasterize)
  cmake_parse_arguments(A "" "SVG;OUT;WIDTH;HEIGHT" "DEPENDS" ${ARGN})
  set(out ${FRUIT_ASSET_DIR}/${A_OUT})
  set(size_args)
  if(A_WIDTH)
    list(APPEND size_args -w ${A_WIDTH})
  endif()
  if(A_HEIGHT)
    list(APPEND size_args -h ${A_HEIGHT})
  endif()
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND rsvg-convert ${size_args} -o ${out} ${A_SVG}
    DEPENDS ${A_SVG} ${A_DEPENDS}
    COMMENT "Rasterising ${A_OUT}" VERBATIM)
  fruit_register_output(${out})
endfunction()

# fruit_copy(SRC <file> OUT <relative output>)
function(fruit_copy)
  cmake_parse_arguments(A "" "SRC;OUT" "" ${ARGN})
  set(out ${FRUIT_ASSET_DIR}/${A_OUT})
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${A_SRC} ${out}
    DEPENDS ${A_SRC}
    COMMENT "Copying ${A_OUT}" VERBATIM)
  fruit_register_output(${out})
endfunction()
