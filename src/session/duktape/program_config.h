/* This program's Duktape configuration, put in place of the override marker
 * of the packaged duk_config.h when the build configures Duktape (see
 * cmake/Duktape.cmake). C, read by duktape.c and by page_script.cpp. */

/* The language's own answers, not Duktape's extensions. Two of Duktape's
 * "non-standard" behaviours are what the language says since ES2015 and stay
 * on: splice(start) deleting to the end, and function statements in blocks
 * (the annex for web browsers). */
#undef DUK_USE_NONSTD_FUNC_CALLER_PROPERTY
#undef DUK_USE_NONSTD_FUNC_SOURCE_PROPERTY
#undef DUK_USE_NONSTD_GETTER_KEY_ARGUMENT
#undef DUK_USE_NONSTD_JSON_ESC_U2028_U2029
#undef DUK_USE_NONSTD_SETTER_KEY_ARGUMENT
#undef DUK_USE_NONSTD_STRING_FROMCHARCODE_32BIT

/* The globals a browser lacks (Duktape, CBOR) are in the packaged built-in
 * tables, which only Duktape's own tooling regenerates: page_script.cpp
 * deletes them from every fresh global environment instead. */

/* Bounds of an evaluation, kept by page_script.cpp: the bytecode executor
 * asks at every interrupt whether the evaluation's time is up (udata is the
 * heap's), and every call, compiler and regular-expression recursion asks
 * whether the thread's C stack is near its end. The built-ins' own loops run
 * no bytecode: the build puts DUK_USE_NATIVE_TIME_CHECK (not one of
 * Duktape's options) in every sort comparison, property read and property
 * test, which asks the clock every so often and throws the executor's
 * RangeError once the time is up. */
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) vantuo_duk_time_is_up(udata)
#define DUK_USE_NATIVE_STACK_CHECK() vantuo_duk_stack_is_low()
#define DUK_USE_NATIVE_TIME_CHECK(thr)                                        \
  do {                                                                        \
    if (vantuo_duk_native_time_is_up((thr)->heap->heap_udata)) {              \
      DUK_ERROR_RANGE((thr), "execution timeout");                            \
    }                                                                         \
  } while (0)
#if defined(__cplusplus)
extern "C" {
#endif
int vantuo_duk_time_is_up(void *udata);
int vantuo_duk_native_time_is_up(void *udata);
int vantuo_duk_stack_is_low(void);
#if defined(__cplusplus)
}
#endif
