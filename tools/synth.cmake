# Sound synthesiser: a text recipe -> WAV (docs/content.md, "Sounds"). content/audio runs it for
# every sound of the game, so it is optimised even in Debug builds.
add_library(fruit_synth STATIC synth.cpp)
target_include_directories(fruit_synth PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(fruit_synth PRIVATE -O2)

add_executable(synth synth_main.cpp)
target_link_libraries(synth PRIVATE fruit_synth)

if(FRUIT_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(synth_tests synth_test.cpp)
  target_link_libraries(synth_tests PRIVATE fruit_synth GTest::gtest_main)
  gtest_discover_tests(synth_tests DISCOVERY_MODE PRE_TEST)
endif()
