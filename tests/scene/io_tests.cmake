# The scene reading, rewriting and replacing tests, and the X3D XML scanner's.
add_executable(scene_io_tests
  ${CMAKE_CURRENT_LIST_DIR}/io_source_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_rewrite_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_replace_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_link_edit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x3d_xml_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_hostile_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_utf16_test.cpp)
target_link_libraries(scene_io_tests PRIVATE ovix_scene GTest::gtest_main)
target_include_directories(scene_io_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_definitions(scene_io_tests PRIVATE
  OVIX_SCENE_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
gtest_discover_tests(scene_io_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)

# ovix-cli --in-place through its failures, as a user meets them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME scene_in_place
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/io_in_place_test.py
          $<TARGET_FILE:ovix-cli> ${CMAKE_CURRENT_LIST_DIR}/data)

# ovix-cli --in-place beside another writer and under signals, with strace holding a call back.
add_test(NAME scene_writers
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/io_writers_test.py $<TARGET_FILE:ovix-cli>)
set_tests_properties(scene_writers PROPERTIES TIMEOUT 600)

# ovix-cli on X3D XML in UTF-16 (listed, aimed, added to and drawn, each byte order) and Latin-1.
add_test(NAME scene_encodings_cli
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/io_encodings_cli_test.py $<TARGET_FILE:ovix-cli>)
if(NOT OVIX_RENDER)
  set_tests_properties(scene_encodings_cli PROPERTIES ENVIRONMENT OVIX_TEST_NO_RENDERER=1)
endif()
