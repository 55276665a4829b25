include(GoogleTest)

# brimel_add_test(NAME <exe> LABEL unit|gui|e2e SOURCES ... [LIBS ...] [TIMEOUT s])
# One GoogleTest program per area; each case becomes its own ctest test with the area's label.
# Discovery runs at test time so that GUI programs are only started under the X server.
function(brimel_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_property(GLOBAL APPEND PROPERTY BRIMEL_TEST_PROGRAMS_${T_LABEL} ${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE
    BRIMEL_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    BRIMEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()
