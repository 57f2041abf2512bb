# The programs' version: the project version and, built from a checkout, the
# git description. The header is rewritten at every build but only changes
# when the description does, so a build without a new commit rebuilds nothing.
set(VANTUO_VERSION_HEADER ${PROJECT_BINARY_DIR}/generated/vantuo_version.h)
add_custom_target(vantuo_version_header
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${VANTUO_VERSION_HEADER} -P ${PROJECT_SOURCE_DIR}/cmake/WriteVersionHeader.cmake
  BYPRODUCTS ${VANTUO_VERSION_HEADER}
  COMMENT "" VERBATIM)
