// Opens the region of a file compiled for SSSE3: every function from here to
// end_target.h may use its instructions. Include it after the standard
// headers and the declarations that other files share, and only in files
// whose functions are called through the operations of a level that has
// SSSE3. No include guard: each file opens one region.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif
#define CPCONV_TARGET_SSSE3 1
