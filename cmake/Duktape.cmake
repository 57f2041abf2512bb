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

# Writes source with the one occurrence of from replaced by to as out, touching
# out only when its text changes. A distribution without from stops the
# configuration: the program's bounds must not be lost quietly.
function(_vantuo_duk_configure source out from to)
  file(READ ${source} _text)
  string(FIND "${_text}" "${from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${source} does not hold \"${from}\": this Duktape cannot be configured for the program")
  endif()
  string(REPLACE "${from}" "${to}" _text "${_text}")
  file(WRITE ${out}.new "${_text}")
  configure_file(${out}.new ${out} COPYONLY)
  file(REMOVE ${out}.new)
endfunction()

file(READ ${_vantuo_duk_config_overrides} _vantuo_duk_overrides)
_vantuo_duk_configure(${VANTUO_DUKTAPE_DIST}/duk_config.h ${_vantuo_duk_out}/duk_config.h
                      "/* __OVERRIDE_DEFINES__ */" "${_vantuo_duk_overrides}")
# 1e9 steps let one catastrophic pattern (/(a+)+b/ on 26 characters) run for
# seconds, out of reach of the time-out check, which only the bytecode
# executor makes; 1e7 are some 50 ms, and far more than a page's patterns take.
_vantuo_duk_configure(${VANTUO_DUKTAPE_DIST}/duktape.c ${_vantuo_duk_out}/duktape.duk_re.c
                      "#define DUK_RE_EXECUTE_STEPS_LIMIT 1000000000L /* 1e9 */"
                      "#define DUK_RE_EXECUTE_STEPS_LIMIT 10000000L /* 1e7 */")
# Array.prototype.sort without a comparator runs in C from start to end: on
# a million elements some seconds past the time-out, which only bytecode
# meets. Each of its comparisons asks the time-out check too.
_vantuo_duk_configure(${_vantuo_duk_out}/duktape.duk_re.c ${_vantuo_duk_out}/duktape.c
                      "\tduk_hstring *h1, *h2;\n\n\t/* Fast exit if indices are identical."
                      "\tduk_hstring *h1, *h2;\n\n\tif (DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {\n\t\tDUK_ERROR_RANGE(thr, \"execution timeout\");\n\t\tDUK_WO_NORETURN(return 0;);\n\t}\n\n\t/* Fast exit if indices are identical.")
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
