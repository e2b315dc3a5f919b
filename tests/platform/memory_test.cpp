// GlobalReAlloc: the content stays, the gained bytes are zero, a refusal
// leaves the block as it was, across the sizes the C library serves and the
// large blocks mapped by the layer.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/win32.h"

namespace {

constexpr SIZE_T KIB = 1024;
constexpr SIZE_T MIB = 1024 * KIB;

unsigned char pattern_at(SIZE_T i) {
    return static_cast<unsigned char>(1 + i * 7 % 251);
}

TEST(GlobalReAlloc, KeepsTheContentAndZeroesWhatItGains) {
    const struct {
        SIZE_T from;
        SIZE_T to;
    } cases[] = {
        {100, 5000},              // in the C library
        {64 * KIB + 1, 1 * MIB},  // from the C library to a mapped block
        {1 * MIB, 9 * MIB + 3},   // a mapped block grows
        {2 * MIB, 2 * MIB + 1},   // past a whole huge page by one byte
        {9 * MIB, 1 * MIB},       // and shrinks
        {5000, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        auto* block = static_cast<unsigned char*>(GlobalAlloc(GMEM_ZEROINIT, c.from));
        ASSERT_NE(block, nullptr);
        for (SIZE_T i = 0; i < c.from; ++i) {
            block[i] = pattern_at(i);
        }
        auto* grown = static_cast<unsigned char*>(GlobalReAlloc(block, c.to, GMEM_MOVEABLE | GMEM_ZEROINIT));
        ASSERT_NE(grown, nullptr);
        SIZE_T wrong = 0;
        for (SIZE_T i = 0; i < c.to; ++i) {
            wrong += grown[i] != (i < c.from ? pattern_at(i) : 0);
        }
        EXPECT_EQ(wrong, 0u);
        GlobalFree(grown);
    }
}

TEST(GlobalReAlloc, RefusesFixedBlocksThatMayNotMoveAndKeepsThem) {
    auto* block = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, 1 * MIB));
    ASSERT_NE(block, nullptr);
    block[0] = 42;
    EXPECT_EQ(GlobalReAlloc(block, 2 * MIB, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(block[0], 42);
    GlobalFree(block);
}

}  // namespace
