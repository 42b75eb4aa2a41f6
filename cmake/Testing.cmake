# wiramani_add_test(<name> SOURCES ... [LIBS ...] [SHARDS n] [COST seconds] [ALONE Suite.Case=seconds ...]
# [MOC]): one GoogleTest executable, offscreen, with the shared test main. Without SHARDS and COST, the program's entry in
# WIRAMANI_TEST_SHARDING below gives them. MOC runs moc over its sources: only a program that
# declares a QObject class of its own needs it (without it, such a class fails to link with an
# undefined staticMetaObject or vtable), and for the others it would be two build steps for nothing.
#
# CTest runs the program as SHARDS tests (default 1), <name>, or <name>/1of3 … <name>/3of3, each a
# process that runs its share of the cases (GoogleTest's GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX, one
# case in n in declaration order). A process pays its set-up once for all the cases it runs (a
# shared database or server, the signing kit, fonts), and `ctest -j` still spreads the shards over
# the cores. Choose SHARDS from the program's cost so that one shard takes well under a minute
# on a loaded two-core machine. COST (the program's seconds, roughly) lets ctest start the
# expensive shards first when it has no timings of its own yet (scripts/test gives a fresh build the
# timings of tests/ctest_costs.txt). ALONE runs a case (or a GoogleTest filter pattern) that costs
# minutes on its own as an entry of its own, <name>/<Suite.Case>, with its own COST, and leaves it out
# of the shards, so that no shard waits behind it and ctest starts it early.
#
# A failing shard shows its whole output (ctest --output-on-failure) and, at the end, the failed
# cases with the command that runs just them. -DWIRAMANI_TEST_PER_CASE=ON registers every case as
# a ctest test of its own instead (gtest_discover_tests), for a debugging session.
option(WIRAMANI_TEST_PER_CASE "Register every GoogleTest case as its own ctest test" OFF)
# How long one ctest entry may run before it counts as hung. A shard takes a minute or two on a quiet
# machine; with every entry at once on a machine busy with other work (three CPU hogs a core) it
# takes several times that, and a slow entry is not a failed one.
set(WIRAMANI_TEST_TIMEOUT 900 CACHE STRING "Seconds one ctest entry may run")

# Shards and cost of the programs whose wiramani_add_test call gives none, as <name>=<shards>:<seconds>.
# The seconds are one process running every case on a loaded eight-core machine; a shard should
# stay under about 30 of them.
set(WIRAMANI_TEST_SHARDING
  supabase_tests=5:135
  shell_app_tests=3:85
  pdf_teacher_reports_tests=3:60
  shell_auth_tests=2:42
  localbase_realtime_test=2:37
  localbase_rest_conformance_http_test=2:35
  localbase_http_test=1:31
  shell_theme_tests=2:45
  localbase_auth_test=1:27
  localbase_bootstrap_test=1:25
  localbase_rest_conformance_test=1:23
  localbase_storage_test=1:22
  shell_realtime_tests=1:20
  shell_screens_tests=1:20
  shell_drawer_tests=2:30
  pdf_class_reports_tests=1:15
  attendance_sheet_tests=2:50
  guru_mapel_service_tests=2:45
  permission_screens_tests=3:60
  shell_storage_image_tests=1:14
  platform_tests=1:13
  pdf_bk_reports_tests=2:40
  excel_tests=2:45
  localbase_rest_hostile_input_test=1:12)

# WIRAMANI_TEST_SCOPE=backend (the sanitized build) keeps only the tests of localbase and of the
# backend client; =app keeps all the others, for a debug build whose run leaves those to the
# sanitized build (scripts/test --sanitize), so that they are built and run once. Every test
# program joins the target `test_programs`.
set(WIRAMANI_TEST_SCOPE "all" CACHE STRING
  "all; backend: only the tests of localbase and the backend client; app: all but those")
set_property(CACHE WIRAMANI_TEST_SCOPE PROPERTY STRINGS all backend app)

# WIRAMANI_TEST_CODE_FLAGS: compile flags for the tests' own code alone (the test programs and the
# libraries that only they use), after the build type's. The sanitized build compiles that code at
# -O0: the code under test keeps its optimisation, and the tests' code, which needs none and is
# still sanitized, compiles in less than half the time. Not for a build with the precompiled
# header, which is made with the build type's flags.
set(WIRAMANI_TEST_CODE_FLAGS "" CACHE STRING "Extra compile flags for the tests' own code")

# wiramani_test_code(target): marks target as test code (see WIRAMANI_TEST_CODE_FLAGS).
function(wiramani_test_code target)
  if(WIRAMANI_TEST_CODE_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${WIRAMANI_TEST_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# Every test program runs offscreen and in the school's time zone (UTC+7) from its first
# instruction, so that a day a test keeps in a constant, computed before main() sets the zone
# itself, is the school's day at every hour of the machine's.
set(WIRAMANI_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=WIB-7")

function(wiramani_add_test name)
  cmake_parse_arguments(ARG "MOC" "SHARDS;COST" "SOURCES;LIBS;ALONE" ${ARGN})
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/(localbase|libs/supabase)(/|$)")
    set(backend_test TRUE)
  else()
    set(backend_test FALSE)
  endif()
  if((WIRAMANI_TEST_SCOPE STREQUAL "backend" AND NOT backend_test)
     OR (WIRAMANI_TEST_SCOPE STREQUAL "app" AND backend_test))
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY WIRAMANI_TEST_PROGRAMS ${name})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ${ARG_MOC})
  wiramani_use_test_pch(${name})
  wiramani_test_code(${name})
  target_link_libraries(${name} PRIVATE test_support ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/printers.h)

  if(WIRAMANI_TEST_PER_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen\;TZ=WIB-7" TIMEOUT ${WIRAMANI_TEST_TIMEOUT})
    return()
  endif()

  foreach(entry ${WIRAMANI_TEST_SHARDING})
    if(entry MATCHES "^${name}=([0-9]+):([0-9]+)$")
      if(NOT ARG_SHARDS)
        set(ARG_SHARDS ${CMAKE_MATCH_1})
      endif()
      if(NOT ARG_COST)
        set(ARG_COST ${CMAKE_MATCH_2})
      endif()
    endif()
  endforeach()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 1)
  endif()
  # The cases that run alone: one entry each, left out of the shards.
  set(alone_filters "")
  foreach(entry ${ARG_ALONE})
    if(NOT entry MATCHES "^([A-Za-z0-9_.*]+)=([0-9]+)$")
      message(FATAL_ERROR "wiramani_add_test(${name}): ALONE takes <Suite.Case>=<seconds>, not ${entry}")
    endif()
    set(filter ${CMAKE_MATCH_1})
    set(alone_cost ${CMAKE_MATCH_2})
    list(APPEND alone_filters ${filter})
    string(REPLACE "*" "" alone_name "${filter}")
    add_test(NAME ${name}/${alone_name} COMMAND ${name} --gtest_color=no --gtest_filter=${filter})
    set_tests_properties(${name}/${alone_name} PROPERTIES
      ENVIRONMENT "${WIRAMANI_TEST_ENVIRONMENT}"
      TIMEOUT ${WIRAMANI_TEST_TIMEOUT}
      COST ${alone_cost}
      LABELS ${name})
  endforeach()
  set(shard_filter "")
  if(alone_filters)
    list(JOIN alone_filters ":" joined)
    set(shard_filter "--gtest_filter=-${joined}")
  endif()

  math(EXPR last "${ARG_SHARDS} - 1")
  math(EXPR shard_cost "(${ARG_COST} + ${ARG_SHARDS} - 1) / ${ARG_SHARDS}")
  foreach(index RANGE ${last})
    if(ARG_SHARDS EQUAL 1)
      set(test_name ${name})
      set(environment "${WIRAMANI_TEST_ENVIRONMENT}")
    else()
      math(EXPR number "${index} + 1")
      set(test_name "${name}/${number}of${ARG_SHARDS}")
      set(environment "${WIRAMANI_TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    endif()
    add_test(NAME ${test_name} COMMAND ${name} --gtest_color=no ${shard_filter})
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "${environment}"
      TIMEOUT ${WIRAMANI_TEST_TIMEOUT}
      COST ${shard_cost}
      LABELS ${name})
  endforeach()
endfunction()
