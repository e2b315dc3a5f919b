#include "charset/block_size.h"

#include <gtest/gtest.h>

namespace {

struct size_case {
    DWORD count;
    DWORD unit_bytes;
    bool fits;
    std::uint64_t bytes;
};

const size_case SIZE_CASES[] = {
    {0, 1, true, 1},
    {0, 2, true, 2},
    {47, 2, true, 96},
    {0xFFFFFFFEu, 1, true, 0xFFFFFFFFu},
    // count + 1 itself wraps to 0 in 32 bits.
    {0xFFFFFFFFu, 1, false, 0},
    {0x7FFFFFFEu, 2, true, 0xFFFFFFFEu},
    // 2n + 2 for n near 2^31 wraps to a tiny block in 32-bit arithmetic.
    {0x7FFFFFFFu, 2, false, 0},
    {0x80000000u, 2, false, 0},
    {0xFFFFFFFFu, 2, false, 0},
};

TEST(TerminatedBlockBytes, GivesCountPlusOneUnitsAndRefusesWhatWraps) {
    for (const size_case& c : SIZE_CASES) {
        SIZE_T bytes = 12345;
        EXPECT_EQ(terminated_block_bytes(c.count, c.unit_bytes, &bytes), c.fits)
            << c.count << " units of " << c.unit_bytes;
        if (c.fits) {
            EXPECT_EQ(static_cast<std::uint64_t>(bytes), c.bytes) << c.count << " units of " << c.unit_bytes;
        }
    }
}

}  // namespace
