// Opens the region of a file compiled for AVX2: every function from here to
// end_target.h may use its instructions. Include it after the standard
// headers and the declarations that other files share, and only in files
// whose functions are called through the operations of a level that has
// AVX2 (and POPCNT, which comes with it). No include guard: each file opens
// one region.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif
#define CPCONV_TARGET_SSSE3 1
#define CPCONV_TARGET_AVX2 1
