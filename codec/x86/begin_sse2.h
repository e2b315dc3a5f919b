// Opens the region of a file compiled for SSE2: every function from here to
// end_target.h may use its instructions. SSE2 is the baseline of every x86-64
// build, so the region only says so. Include it after the standard headers
// and the declarations that other files share. No include guard: each file
// opens one region.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif
