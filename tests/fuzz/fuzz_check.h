// How a fuzz target reports a broken property: it names the property and the
// place, then aborts, so that libFuzzer saves the input as a reproducer and
// the replay runner fails its test.
#ifndef CPCONV_TESTS_FUZZ_FUZZ_CHECK_H
#define CPCONV_TESTS_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                         \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

#endif
