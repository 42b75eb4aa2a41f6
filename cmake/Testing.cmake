# wiramani_add_test(<name> SOURCES ... [LIBS ...]): one GoogleTest executable whose cases CTest runs
# one by one (so ctest -j spreads them over the cores), offscreen, with the shared test main.
# WIRAMANI_TEST_SCOPE=backend (the sanitized build) keeps only the tests of localbase and of the
# backend client. Every test program joins the target `test_programs`.
set(WIRAMANI_TEST_SCOPE "all" CACHE STRING "all, or backend: only the tests of localbase and the backend client")
function(wiramani_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(WIRAMANI_TEST_SCOPE STREQUAL "backend"
     AND NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/(localbase|libs/supabase)(/|$)")
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY WIRAMANI_TEST_PROGRAMS ${name})
  add_executable(${name} ${ARG_SOURCES})
  wiramani_use_pch(${name})
  target_link_libraries(${name} PRIVATE test_support ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/printers.h)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
