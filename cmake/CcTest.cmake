# cc_test(NAME n SOURCES a.cpp ... [LIBS l ...] [LABELS x ...] [TIMEOUT s])
# One GoogleTest executable registered as one CTest test, run in a network
# namespace of its own (tests/support/in_netns.sh).
find_package(GTest REQUIRED)

# cc_test_program(TARGET): a GoogleTest program, put in tests/ of the build.
# Its own files are compiled without optimisation: GoogleTest's macros make
# them slow to optimise, and the code under test keeps the build's flags.
function(cc_test_program target)
  target_compile_options(${target} PRIVATE -O0)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

function(cc_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  cc_test_program(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/in_netns.sh $<TARGET_FILE:${T_NAME}>)
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "CC_SOURCE_DIR=${CMAKE_SOURCE_DIR};CC_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_TIMEOUT)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()
