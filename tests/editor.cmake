# The world editor's tests, included from the top level: the program run
# on worlds in scratch folders (its saves read back in-process), in a
# pseudo-terminal, and through a fault sweep of its save.
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

add_executable(build_tests tests/build_test.cpp)
target_link_libraries(build_tests orlesk_fixture orlesk_editor GTest::gtest_main)
target_compile_definitions(build_tests PRIVATE ORLESK_BUILD="$<TARGET_FILE:orlesk-build>"
                                             ORLESK_DATA="${CMAKE_SOURCE_DIR}/data")
add_dependencies(build_tests orlesk-build)
gtest_discover_tests(build_tests NO_PRETTY_VALUES)

add_executable(build_e2e tests/build_e2e_test.cpp tests/screen.cpp)
target_link_libraries(build_e2e orlesk_fixture GTest::gtest_main util)
target_compile_definitions(build_e2e PRIVATE ORLESK_BUILD="$<TARGET_FILE:orlesk-build>")
add_dependencies(build_e2e orlesk-build)
gtest_discover_tests(build_e2e NO_PRETTY_VALUES)

# The world's files through kills and I/O errors at every call of a save; needs strace.
add_test(NAME buildsweep COMMAND bash ${CMAKE_SOURCE_DIR}/tests/buildsweep.sh $<TARGET_FILE:orlesk-build>)
set_tests_properties(buildsweep PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)

# Objects, NPCs and help, on the game's own readers, in-process and by script.
add_executable(build_things_tests tests/build_things_test.cpp)
target_link_libraries(build_things_tests orlesk_fixture orlesk_editor GTest::gtest_main)
target_compile_definitions(build_things_tests PRIVATE ORLESK_DATA="${CMAKE_SOURCE_DIR}/data"
                                                  ORLESK_BUILD="$<TARGET_FILE:orlesk-build>")
add_dependencies(build_things_tests orlesk-build)
gtest_discover_tests(build_things_tests NO_PRETTY_VALUES)

# play: both real programs in a pseudo-terminal.
add_executable(build_play_tests tests/build_play_test.cpp)
target_link_libraries(build_play_tests orlesk_fixture GTest::gtest_main util)
target_compile_definitions(build_play_tests PRIVATE ORLESK_BUILD="$<TARGET_FILE:orlesk-build>"
                                                 ORLESK_CHECK="$<TARGET_FILE:orlesk-check>")
add_dependencies(build_play_tests orlesk orlesk-build orlesk-check)
gtest_discover_tests(build_play_tests NO_PRETTY_VALUES)

# At the scale of its files: the benchmark's table on a small generated
# world, and edits made by parts beside the whole re-read they stand for.
add_test(NAME build_scale_bench COMMAND sh ${CMAKE_SOURCE_DIR}/tests/build_scale_smoke.sh ${CMAKE_SOURCE_DIR}
                                        $<TARGET_FILE:orlesk-build>)
set_tests_properties(build_scale_bench PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
add_executable(build_scale_tests tests/build_scale_test.cpp)
target_link_libraries(build_scale_tests orlesk_fixture orlesk_editor GTest::gtest_main)
target_compile_definitions(build_scale_tests PRIVATE ORLESK_DATA="${CMAKE_SOURCE_DIR}/data")
gtest_discover_tests(build_scale_tests NO_PRETTY_VALUES)

# Nothing journalled lost, nothing written outside the world: in-process
# sessions, faults and kills swept through the editor's table of file calls.
add_executable(build_trust_tests tests/build_trust_test.cpp)
target_link_libraries(build_trust_tests orlesk_fixture orlesk_editor GTest::gtest_main)
target_compile_definitions(build_trust_tests PRIVATE ORLESK_BUILD="$<TARGET_FILE:orlesk-build>")
add_dependencies(build_trust_tests orlesk-build)
gtest_discover_tests(build_trust_tests NO_PRETTY_VALUES)
