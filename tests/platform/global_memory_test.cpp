// GlobalAlloc's large blocks with each choice of page size: a block is
// zero-filled when asked, holds what was written into it while other blocks
// come and go, and reuses the block given back last (cut, or grown with the
// old pages in front); each choice gives the pages it says, and a block of
// both sizes moves whole when it grows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/memory/page_size_choice.h"
#include "platform/win32.h"

namespace {

using page_size_choice::pages;

const std::size_t MIB = std::size_t{1} << 20;

// The KiB of huge pages that back the mappings lying in [base, base + bytes).
std::size_t huge_kib_in(const void* base, std::size_t bytes) {
    const auto low = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t high = low + bytes;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    std::size_t kib = 0;
    while (std::getline(smaps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start >= low && end <= high;
        } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
            kib += std::stoul(line.substr(std::strlen("AnonHugePages:")));
        }
    }
    return kib;
}

bool huge_pages_available() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

bool all_bytes_are(const unsigned char* bytes, std::size_t size, unsigned char value) {
    for (std::size_t at = 0; at < size; ++at) {
        if (bytes[at] != value) {
            return false;
        }
    }
    return true;
}

unsigned char* take(std::size_t bytes, bool zeroed) {
    return static_cast<unsigned char*>(GlobalAlloc(zeroed ? GMEM_ZEROINIT : GMEM_FIXED, bytes));
}

class LargeBlocks : public testing::TestWithParam<pages> {
  protected:
    void SetUp() override { page_size_choice::force(GetParam()); }
    void TearDown() override { page_size_choice::force(pages::MEASURED); }
};

TEST_P(LargeBlocks, ReusedBlocksAreZeroFilledWhenAskedAndKeepTheirPagesOtherwise) {
    // Each step gives back a block full of its tag and takes the next size:
    // the same size, one cut, one grown by fresh pages, whole and odd sizes.
    const std::size_t sizes[] = {8 * MIB, 8 * MIB, 3 * MIB + 5, 12 * MIB + 4097, 20 * MIB, MIB / 2};
    for (const bool zeroed : {true, false}) {
        unsigned char* block = take(sizes[0], true);
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(all_bytes_are(block, sizes[0], 0));
        for (std::size_t step = 1; step < sizeof sizes / sizeof sizes[0]; ++step) {
            const unsigned char tag = static_cast<unsigned char>(0xA0 + step);
            std::memset(block, tag, sizes[step - 1]);
            GlobalFree(block);
            block = take(sizes[step], zeroed);
            ASSERT_NE(block, nullptr) << sizes[step];
            if (zeroed) {
                EXPECT_TRUE(all_bytes_are(block, sizes[step], 0)) << "size " << sizes[step];
            } else {
                // The pages of the block given back, in front.
                const std::size_t kept = sizes[step] < sizes[step - 1] ? sizes[step] : sizes[step - 1];
                EXPECT_TRUE(all_bytes_are(block, kept, tag)) << "size " << sizes[step];
            }
        }
        GlobalFree(block);
    }
}

// A zero-filled block reused from a larger one, then grown a little within
// the pages it already has: the bytes it gains are zero too, not what the
// larger block held there.
TEST_P(LargeBlocks, ReusedBlocksGrowWithZeroBytes) {
    const std::size_t sizes[][2] = {
        {8 * MIB + 1, 8 * MIB + 4000},
        {8 * MIB + 1, 8 * MIB + MIB},
        {3 * MIB + 5, 4 * MIB},
        {MIB, 2 * MIB},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " grown to " << size[1]);
        unsigned char* large = take(16 * MIB, false);
        ASSERT_NE(large, nullptr);
        std::memset(large, 0x77, 16 * MIB);
        GlobalFree(large);
        unsigned char* block = take(size[0], true);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x12, size[0]);
        block = static_cast<unsigned char*>(GlobalReAlloc(block, size[1], GMEM_MOVEABLE | GMEM_ZEROINIT));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(all_bytes_are(block, size[0], 0x12));
        EXPECT_TRUE(all_bytes_are(block + size[0], size[1] - size[0], 0));
        GlobalFree(block);
    }
}

TEST_P(LargeBlocks, BlocksHoldTheirContentWhileOthersComeAndGo) {
    unsigned char* first = take(6 * MIB, true);
    unsigned char* second = take(4 * MIB + 1, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::memset(first, 0x11, 6 * MIB);
    std::memset(second, 0x22, 4 * MIB + 1);
    GlobalFree(second);
    unsigned char* third = take(10 * MIB, true);  // grows the block just given back
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(all_bytes_are(third, 10 * MIB, 0));
    std::memset(third, 0x33, 10 * MIB);
    EXPECT_TRUE(all_bytes_are(first, 6 * MIB, 0x11));
    GlobalFree(first);
    GlobalFree(third);
}

TEST_P(LargeBlocks, EachChoiceGivesItsPages) {
    // The first block may be the one given back last, with the pages it had.
    unsigned char* reused = take(16 * MIB, true);
    unsigned char* fresh = take(16 * MIB, true);
    ASSERT_NE(reused, nullptr);
    ASSERT_NE(fresh, nullptr);
    const std::size_t huge_kib = huge_kib_in(fresh, 16 * MIB);
    if (GetParam() == pages::SMALL_PAGES) {
        EXPECT_EQ(huge_kib, 0u);
    } else if (GetParam() == pages::HUGE_PAGES && huge_pages_available()) {
        EXPECT_GT(huge_kib, 0u);
    }
    GlobalFree(reused);
    GlobalFree(fresh);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, LargeBlocks,
                         testing::Values(pages::MEASURED, pages::HUGE_PAGES, pages::SMALL_PAGES),
                         [](const testing::TestParamInfo<pages>& info) {
                             return info.param == pages::MEASURED     ? std::string("Measured")
                                    : info.param == pages::HUGE_PAGES ? std::string("Huge")
                                                                      : std::string("Small");
                         });

// The rule that turns a run to 4 KiB pages, fed piece costs as large_blocks
// reports them: a dear first huge page decides at once, a stray dear piece
// among cheap ones does not, two in a row do, and once decided it stays.
TEST(PageSizeChoice, FollowsWhatHugePagesCost) {
    const std::size_t whole = page_size_choice::PIECE;
    struct piece {
        double ms;
        std::size_t bytes;
    };
    struct choice_case {
        const char* what;
        std::vector<piece> pieces;
        bool huge_after;
    };
    const choice_case cases[] = {
        {"nothing measured yet", {}, true},
        {"cheap pieces", {{0.2, whole}, {0.3, whole}, {0.1, whole}}, true},
        {"a dear first piece", {{2.5, whole}}, false},
        {"a dear first piece, then cheap ones", {{2.5, whole}, {0.1, whole}, {0.1, whole}}, false},
        {"one stray among cheap ones", {{0.2, whole}, {2.5, whole}, {0.2, whole}}, true},
        {"a stray as the last piece", {{0.2, whole}, {0.2, whole}, {2.5, whole}}, true},
        {"strays apart",
         {{0.2, whole}, {2.5, whole}, {0.2, whole}, {2.5, whole}, {0.2, whole}, {2.5, whole}},
         true},
        {"two dear in a row after cheap ones", {{0.2, whole}, {2.5, whole}, {2.5, whole}}, false},
        {"two in a row, then cheap ones", {{0.2, whole}, {2.5, whole}, {2.5, whole}, {0.1, whole}}, false},
        {"a slow piece short of a huge page", {{2.5, 4096}, {2.5, whole / 2}}, true},
        {"just under the break-even", {{0.89, whole}}, true},
        {"just over the break-even", {{0.91, whole}}, false},
    };
    for (const choice_case& c : cases) {
        page_size_choice::force(pages::MEASURED);
        for (const piece& p : c.pieces) {
            page_size_choice::note_huge_piece(static_cast<std::int64_t>(p.ms * 1e6), p.bytes);
        }
        EXPECT_EQ(page_size_choice::huge_next(), c.huge_after) << c.what;
    }
    page_size_choice::force(pages::MEASURED);
}

// A block of an odd size taken in huge pages is huge pages to its end, but
// for a last part of less than a quarter of one (its terminator's page, say),
// which is 4 KiB pages. Grown into a larger block, as the input block grows
// into the output block, it grows by huge pages all the same: the huge page
// around its old end included, its content kept and the rest zero.
TEST(LargeBlocksOfOddSizes, GrowByHugePagesWhileThoseAreTheChoice) {
    if (!huge_pages_available()) {
        GTEST_SKIP() << "no transparent huge pages";
    }
    struct growth {
        std::size_t first;
        std::size_t grown;
        std::size_t huge_kib;  // of the grown block's mapping
    };
    const growth cases[] = {
        {8 * MIB + 1, 16 * MIB + 1, 16 * 1024},
        {8 * MIB + 4096, 16 * MIB + 1, 16 * 1024},
        {8 * MIB + MIB / 2 - 1, 16 * MIB + 1, 16 * 1024},
        {8 * MIB + 1, 16 * MIB + MIB / 2, 18 * 1024},
        {8 * MIB + MIB / 2, 16 * MIB + 1, 16 * 1024},
        {8 * MIB + MIB / 2, 16 * MIB + MIB, 18 * 1024},
        {2 * MIB + 4, 3 * MIB, 4 * 1024},
        {8 * MIB, 8 * MIB + 1, 8 * 1024},
    };
    for (const growth& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " grown to " << c.grown);
        page_size_choice::force(pages::HUGE_PAGES);
        unsigned char* block = take(c.first, true);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x66, c.first);
        GlobalFree(block);
        block = take(c.grown, false);
        page_size_choice::force(pages::MEASURED);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(all_bytes_are(block, c.first, 0x66));
        EXPECT_TRUE(all_bytes_are(block + c.first, c.grown - c.first, 0));
        EXPECT_EQ(huge_kib_in(block, c.grown + 2 * MIB), c.huge_kib);
        GlobalFree(block);
    }
}

// A block of huge pages grown while small pages are the choice has both
// sizes; grown again it moves whole, its huge pages still in front and its
// content where it was.
TEST(LargeBlocksOfBothSizes, GrowWithTheirContentAndTheirPages) {
    page_size_choice::force(pages::HUGE_PAGES);
    unsigned char* block = take(8 * MIB, false);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x44, 8 * MIB);
    GlobalFree(block);
    page_size_choice::force(pages::SMALL_PAGES);
    block = take(16 * MIB, false);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(all_bytes_are(block, 8 * MIB, 0x44));
    std::memset(block + 8 * MIB, 0x55, 8 * MIB);
    GlobalFree(block);
    page_size_choice::force(pages::HUGE_PAGES);
    block = take(24 * MIB, false);
    page_size_choice::force(pages::MEASURED);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(all_bytes_are(block, 8 * MIB, 0x44));
    EXPECT_TRUE(all_bytes_are(block + 8 * MIB, 8 * MIB, 0x55));
    EXPECT_TRUE(all_bytes_are(block + 16 * MIB, 8 * MIB, 0));
    // Grown after its 4 KiB pages, it grows by 4 KiB pages.
    EXPECT_EQ(huge_kib_in(block + 8 * MIB, 16 * MIB), 0u);
    if (huge_pages_available()) {
        EXPECT_GT(huge_kib_in(block, 8 * MIB), 0u);
    }
    GlobalFree(block);
}

}  // namespace
