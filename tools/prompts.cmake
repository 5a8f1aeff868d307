# Tools of the interface pictures (content/ui): the goal-description drawer and the frame
# cutter that lets a picture show the very fruit the game throws.
if(NOT TARGET prompt_picture)
  add_executable(prompt_picture ${CMAKE_CURRENT_LIST_DIR}/prompt_picture.cpp)
  set_target_properties(prompt_picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

  add_executable(frame_crop ${CMAKE_CURRENT_LIST_DIR}/frame_crop.cpp)
  target_link_libraries(frame_crop PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
  set_target_properties(frame_crop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endif()
