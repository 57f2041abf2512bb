# cmake -DSOURCE_DIR=... -DVERSION=X.Y.Z -DOUTPUT=.../vantuo_version.h -P this
# Writes the version header, leaving the file alone when its text is the same.
set(description "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --tags
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE description OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(description "")
  endif()
endif()
string(CONCAT text "// Written by cmake/WriteVersionHeader.cmake at build time.\n#pragma once\n"
         "#define VANTUO_VERSION \"${VERSION}\"\n#define VANTUO_GIT_DESCRIPTION \"${description}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
