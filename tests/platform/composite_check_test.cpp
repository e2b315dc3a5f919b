// WC_COMPOSITECHECK: a base and the first non-spacing mark after it are
// written as their precomposed character when the page can write it.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "tests/platform/code_page_oracle.h"
#include "tests/platform/conversion_calls.h"

namespace {

const UINT PAGES[] = {1251, 866, 20866};

struct composite_case {
    const char* name;
    std::u16string text;
    // Expected bytes in 1251, 866 and KOI8-R, written out by hand.
    std::string cp1251;
    std::string cp866;
    std::string koi8r;
};

const composite_case CASES[] = {
    // é is written by best fit as "e" in every page.
    {"e_acute_by_best_fit", u"e\u0301", "e", "e", "e"},
    // Й and ё are held exactly by all three pages.
    {"short_i", u"\u0418\u0306", "\xC9", "\x89", "\xEA"},
    {"io", u"\u0435\u0308", "\xB8", "\xF1", "\xA3"},
    {"capital_io", u"\u0415\u0308", "\xA8", "\xF0", "\xB3"},
    // Only the first mark composes; the second is converted on its own.
    {"two_marks", u"\u0435\u0308\u0308", "\xB8?", "\xF1?", "\xA3?"},
    {"mark_alone", u"\u0301", "?", "?", "?"},
    {"mark_first", u"\u0301e", "?e", "?e", "?e"},
    // No character decomposes to x + acute: both go on their own.
    {"no_such_composite", u"x\u0301", "x?", "x?", "x?"},
    // The pair cut by the end of the text is not a pair.
    {"base_at_end", u"\u0418", "\xC8", "\x88", "\xE9"},
    {"ascii_around", u"a\u0418\u0306b",
     "a\xC9"
     "b",
     "a\x89"
     "b",
     "a\xEA"
     "b"},
};

class CompositeCheck : public testing::TestWithParam<composite_case> {};

TEST_P(CompositeCheck, WritesThePrecomposedCharacterWhereThePageHasOne) {
    const composite_case& c = GetParam();
    const std::string expected[] = {c.cp1251, c.cp866, c.koi8r};
    for (int page = 0; page < 3; ++page) {
        const bytes_result result = to_bytes(PAGES[page], WC_COMPOSITECHECK, c.text);
        EXPECT_EQ(result.sized, result.filled);
        EXPECT_EQ(hex_of(result.text), hex_of(expected[page])) << "cp " << PAGES[page];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositeCheck, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<composite_case>& info) { return info.param.name; });

TEST(CompositeCheck, WithoutTheFlagNothingComposes) {
    for (UINT page : PAGES) {
        EXPECT_EQ(to_bytes(page, 0, u"e\u0301").text, "e?");
        EXPECT_EQ(to_bytes(page, 0, u"\u0418\u0306").text.size(), 2u);
    }
}

// UTF-8 takes no composition flag and writes marks as they are.
TEST(CompositeCheck, Utf8WritesTheMarkAsItIs) {
    EXPECT_EQ(to_bytes(CP_UTF8, 0, u"e\u0301").text, "e\xCC\x81");
    EXPECT_EQ(to_bytes(CP_UTF8, WC_COMPOSITECHECK, u"e\u0301").error,
              static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

// Every canonical pair of the Unicode Character Database (data/, read by the
// oracle script): the pair is written as its composite's byte when the page
// writes that composite exactly or by best fit (Python's codecs and the
// best-fit facts), else as the base's byte and the mark's byte.
TEST(CompositeCheck, EveryCanonicalPairComposesExactlyWhenThePageWritesTheComposite) {
    for (UINT page : PAGES) {
        const expected_page& expected = oracle().pages.at(page);
        int mismatches = 0;
        for (const canonical_pair& pair : oracle().compositions) {
            std::string want;
            if (expected.encode[pair.composite].mapped) {
                want.push_back(static_cast<char>(expected.encode[pair.composite].byte));
            } else {
                want.push_back(static_cast<char>(expected.encode[pair.base].byte));
                want.push_back(static_cast<char>(expected.encode[pair.mark].byte));
            }
            const std::u16string text = {pair.base, pair.mark};
            const bytes_result result = to_bytes(page, WC_COMPOSITECHECK, text);
            if (result.text != want && ++mismatches <= 20) {
                ADD_FAILURE() << "cp " << page << " pair " << hex_of(text) << "gives " << hex_of(result.text)
                              << "expected " << hex_of(want);
            }
        }
        EXPECT_EQ(mismatches, 0) << "cp " << page;
    }
}

}  // namespace
