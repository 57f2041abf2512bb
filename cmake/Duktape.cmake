# Duktape, the page-script engine, compiled into the program from the source
# distribution Debian's duktape-dev installs, with this program's
# configuration: the packaged duk_config.h with the defines of
# src/session/duktape/program_config.h put at its override marker, and
# duktape.c with a lower regular-expression step limit (a plain define there,
# not a configuration option). The configured copy is made in the build folder
# and compiled as one C library, vantuo_duktape; nothing of Duktape is kept in
# the repository.

set(VANTUO_DUKTAPE_DIST /usr/share/duktape CACHE PATH "The Duktape source distribution (duktape.c, duktape.h, duk_config.h)")
set(_vantuo_duk_config_overrides ${PROJECT_SOURCE_DIR}/src/session/duktape/program_config.h)
set(_vantuo_duk_out ${CMAKE_BINARY_DIR}/duktape)

foreach(_vantuo_duk_file duktape.c duktape.h duk_config.h)
  if(NOT EXISTS ${VANTUO_DUKTAPE_DIST}/${_vantuo_duk_file})
    message(FATAL_ERROR "Duktape source not found: ${VANTUO_DUKTAPE_DIST}/${_vantuo_duk_file} "
                        "(install duktape-dev, as scripts/install-deps does)")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${VANTUO_DUKTAPE_DIST}/duktape.c ${VANTUO_DUKTAPE_DIST}/duk_config.h
             ${VANTUO_DUKTAPE_DIST}/duktape.h ${_vantuo_duk_config_overrides})

# Writes source as out with each "from" text (one occurrence each) replaced
# by its "to" text, touching out only when its text changes. The texts are
# given by the names of the variables that hold them, pair after pair (C
# holds semicolons, which CMake would take for list separators). A
# distribution without one of them stops the configuration: the program's
# bounds must not be lost quietly.
function(_vantuo_duk_configure source out)
  file(READ ${source} _text)
  set(_names ${ARGN})
  while(_names)
    list(POP_FRONT _names _from_name _to_name)
    string(FIND "${_text}" "${${_from_name}}" _first)
    string(FIND "${_text}" "${${_from_name}}" _final REVERSE)
    if(_first EQUAL -1 OR NOT _first EQUAL _final)
      message(FATAL_ERROR "${source} does not hold \"${${_from_name}}\" once: "
                          "this Duktape cannot be configured for the program")
    endif()
    string(REPLACE "${${_from_name}}" "${${_to_name}}" _text "${_text}")
  endwhile()
  file(WRITE ${out}.new "${_text}")
  configure_file(${out}.new ${out} COPYONLY)
  file(REMOVE ${out}.new)
endfunction()

set(_vantuo_duk_marker "/* __OVERRIDE_DEFINES__ */")
file(READ ${_vantuo_duk_config_overrides} _vantuo_duk_overrides)
_vantuo_duk_configure(${VANTUO_DUKTAPE_DIST}/duk_config.h ${_vantuo_duk_out}/duk_config.h
                      _vantuo_duk_marker _vantuo_duk_overrides)
# In duktape.c:
# - 1e9 regular-expression steps let one catastrophic pattern (/(a+)+b/ on 26
#   characters) run for seconds, out of reach of the time-out check, which
#   only the bytecode executor makes; 1e7 are some 50 ms, and far more than a
#   page's patterns take.
# - The built-ins' own loops run in C and meet none of the executor's checks
#   either: sort on a million elements, join, indexOf, reverse or forEach
#   over a length of 2^32 - 1 ran for seconds to minutes past the bound.
#   Every sort comparison and every property read or test (what those loops
#   do at each index) asks too (DUK_USE_NATIVE_TIME_CHECK, program_config.h).
set(_vantuo_duk_check "\n\tDUK_USE_NATIVE_TIME_CHECK(thr);\n")
set(_vantuo_duk_steps "#define DUK_RE_EXECUTE_STEPS_LIMIT 1000000000L /* 1e9 */")
set(_vantuo_duk_fewer_steps "#define DUK_RE_EXECUTE_STEPS_LIMIT 10000000L /* 1e7 */")
set(_vantuo_duk_sort "\tduk_hstring *h1, *h2;\n\n\t/* Fast exit if indices are identical.")
set(_vantuo_duk_sort_checked "\tduk_hstring *h1, *h2;\n${_vantuo_duk_check}\n\t/* Fast exit if indices are identical.")
set(_vantuo_duk_getprop "\tduk_uint_t sanity;\n\n\tDUK_DDD(DUK_DDDPRINT(\"getprop:")
set(_vantuo_duk_getprop_checked "\tduk_uint_t sanity;\n${_vantuo_duk_check}\n\tDUK_DDD(DUK_DDDPRINT(\"getprop:")
set(_vantuo_duk_hasprop "\tduk_propdesc desc;\n\n\tDUK_DDD(DUK_DDDPRINT(\"hasprop:")
set(_vantuo_duk_hasprop_checked "\tduk_propdesc desc;\n${_vantuo_duk_check}\n\tDUK_DDD(DUK_DDDPRINT(\"hasprop:")
_vantuo_duk_configure(${VANTUO_DUKTAPE_DIST}/duktape.c ${_vantuo_duk_out}/duktape.c
                      _vantuo_duk_steps _vantuo_duk_fewer_steps _vantuo_duk_sort _vantuo_duk_sort_checked
                      _vantuo_duk_getprop _vantuo_duk_getprop_checked _vantuo_duk_hasprop _vantuo_duk_hasprop_checked)
configure_file(${VANTUO_DUKTAPE_DIST}/duktape.h ${_vantuo_duk_out}/duktape.h COPYONLY)

add_library(vantuo_duktape STATIC ${_vantuo_duk_out}/duktape.c)
# The configured headers come before the packaged ones in /usr/include.
target_include_directories(vantuo_duktape BEFORE PUBLIC ${_vantuo_duk_out})
# Not this program's code: its warnings are not ours to fix. UBSan stops at
# pointer tricks Duktape makes on purpose; AddressSanitizer stays. -O3: every
# evaluation builds a fresh set of built-ins, a tight decoding loop that runs
# some 10 % faster for it (bench/acc_token).
target_compile_options(vantuo_duktape PRIVATE -w -O3 $<$<BOOL:${VANTUO_SANITIZE}>:-fno-sanitize=undefined>)
target_link_libraries(vantuo_duktape PRIVATE m)
