add_executable(platform_core_tests
  ${CMAKE_CURRENT_LIST_DIR}/PrivateProfileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileIntTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramFileTest.cpp
)
target_include_directories(platform_core_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(platform_core_tests PRIVATE farrowick_core farrowick_test_support GTest::gtest_main)
gtest_discover_tests(platform_core_tests)
