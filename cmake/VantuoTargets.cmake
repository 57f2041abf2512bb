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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so that a new module's tests or benchmarks need no edit of a shared file.
macro(vantuo_add_subdirectories)
  file(GLOB _vantuo_children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _vantuo_children)
  foreach(_vantuo_child IN LISTS _vantuo_children)
    if(IS_DIRECTORY ${_vantuo_child} AND EXISTS ${_vantuo_child}/CMakeLists.txt)
      add_subdirectory(${_vantuo_child})
    endif()
  endforeach()
endmacro()
