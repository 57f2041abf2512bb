# Small helpers so that every module declares itself the same way.

# vantuo_library(NAME SOURCES ... DEPS ...): a static engine library whose
# headers are included as "module/unit.h" from src/.
function(vantuo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vantuo_test(NAME SOURCES ... DEPS ...): one GoogleTest executable, its cases
# registered with CTest one by one.
function(vantuo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vantuo_test_support ${ARG_DEPS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
