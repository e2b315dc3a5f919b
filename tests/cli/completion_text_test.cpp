/*
 * Builds the completion text for a table of elapsed times and compares the whole fixed-size
 * buffer, zero padding included, with the expected bytes.
 */
#include "cli/completion_notice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct elapsed_case {
    DWORD elapsed_ms;
    const char* shown;
};

const elapsed_case ELAPSED_CASES[] = {
    {0, "0"},
    {47, "47"},
    {1000, "1000"},
    {0x7FFFFFFFu, "2147483647"},
    // The time is written as a signed 32-bit value.
    {0x80000000u, "-2147483648"},
    {0xFFFFFFFFu, "-1"},
};

TEST(CompletionText, IsThePrefixTheSignedMillisecondsAndMsThenZeros) {
    // "Время работы: " in Windows-1251, byte for byte.
    const std::string prefix = "\xC2\xF0\xE5\xEC\xFF\x20\xF0\xE0\xE1\xEE\xF2\xFB\x3A\x20";
    for (const elapsed_case& c : ELAPSED_CASES) {
        char text[COMPLETION_TEXT_BYTES];
        // Non-zero filler makes any byte that the builder leaves unwritten show up as a mismatch.
        std::memset(text, 'x', sizeof text);
        build_completion_text(c.elapsed_ms, text);
        std::string expected = prefix + c.shown + " ms.";
        expected.resize(COMPLETION_TEXT_BYTES, '\0');
        // The explicit length keeps the zeros after the text in the comparison; a plain C string
        // would stop at the first.
        EXPECT_EQ(std::string(text, sizeof text), expected) << c.elapsed_ms;
    }
}

}  // namespace
