// Closes the region that begin_sse2.h, begin_ssse3.h or begin_avx2.h opened.
#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
#undef CPCONV_TARGET_SSSE3
#undef CPCONV_TARGET_AVX2
