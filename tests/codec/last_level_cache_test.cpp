// The size of the last-level cache as the codec reads it from the machine:
// the forms of /sys's sizes, and a size that streams only outputs that no
// cache of this machine holds.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "codec/codec.h"
#include "codec/last_level_cache.h"

namespace {

TEST(LastLevelCache, SizesAreReadInTheFormsTheSystemWritesAndNothingElse) {
    const struct {
        const char* text;
        std::size_t bytes;
    } cases[] = {
        {"32768K", std::size_t{32} << 20},
        {"512K", std::size_t{512} << 10},
        {"1M", std::size_t{1} << 20},
        {"4096", 4096},
        {"", 0},
        {"K", 0},
        {"0K", 0},
        {"32768KB", 0},
        {"-1K", 0},
        {"12G", 0},
        {"99999999999999999999999K", 0},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(code_pages::parse_cache_size(one.text), one.bytes) << '"' << one.text << '"';
    }
}

TEST(LastLevelCache, OutputsStreamFromTheSizeOfACacheAndOnlyThen) {
    const std::size_t bytes = code_pages::last_level_cache_bytes();
    EXPECT_GE(bytes, std::size_t{256} << 10);
    EXPECT_EQ(code_pages::stream_from_bytes(), bytes);
    EXPECT_EQ(code_pages::last_level_cache_bytes(), bytes);
}

}  // namespace
