#include "charset/transcode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The run's three calls in their order, as bytes: what the output file would
// hold (its terminating zero included), or nothing when a step fails.
struct transcoded {
    bool ok;
    std::string bytes;
};

transcoded transcode(code_page_id from, code_page_id to, const std::string& source) {
    // A terminated block as the run hands it over: one zero byte after the text.
    std::string input = source;
    input.push_back('\0');
    LPWSTR wide = decode_to_wide(from, input.c_str());
    if (wide == nullptr) {
        return {false, ""};
    }
    const DWORD m = encoded_size(to, wide);
    if (m == 0) {
        GlobalFree(wide);
        return {false, ""};
    }
    DWORD length = 0;
    LPSTR output = encode_from_wide(to, wide, m, &length);
    EXPECT_NE(output, nullptr);
    // The filling pass writes exactly what the sizing pass counted, and the
    // spare byte after it stays zero.
    EXPECT_EQ(length, m);
    EXPECT_EQ(output[m], '\0');
    std::string bytes(output, length);
    GlobalFree(output);
    GlobalFree(wide);
    return {true, bytes};
}

std::string z(const std::string& text) {
    return text + std::string(1, '\0');
}

struct transcode_case {
    const char* what;
    code_page_id from;
    code_page_id to;
    std::string source;
    bool ok;
    std::string expected;  // with its terminating zero
};

// Expectations are hand-written bytes of the published pages.
const transcode_case TRANSCODE_CASES[] = {
    {"empty text is one zero byte", 1, 65001, "", true, z("")},
    {"empty UTF-8 text", 65001, 65001, "", true, z("")},
    {"a zero in the middle ends the text", 1, 65001, std::string("ab\0cd", 5), true, z("ab")},
    {"866 to UTF-8", 1, 65001, "\x8F\xE0\xA8\xA2\xA5\xE2", true,
     z("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")},
    {"866 to KOI8-R", 1, 20866, "\x8F\xE0\xA8\xA2\xA5\xE2", true, z("\xF0\xD2\xC9\xD7\xC5\xD4")},
    {"866 to 1251", 1, 0, "\x8F\xE0\xA8\xA2\xA5\xE2", true, z("\xCF\xF0\xE8\xE2\xE5\xF2")},
    {"1251 to 866", 0, 1, "\xA8\xB8", true, z("\xF0\xF1")},  // Ё ё
    {"KOI8-R to UTF-8", 20866, 65001, "\xB3\xA3", true, z("\xD0\x81\xD1\x91")},
    {"UTF-8 to 1251", 65001, 0, "\xE2\x84\x96", true, z("\xB9")},  // №
    {"invalid UTF-8 fails", 65001, 1, "ab\xC3\x28", false, ""},
    {"a lone continuation byte fails", 65001, 65001, "\x80", false, ""},
    {"an overlong form fails", 65001, 0, "\xC0\xAF", false, ""},
    {"an encoded surrogate fails", 65001, 65001, "\xED\xA0\x80", false, ""},
    {"a truncated sequence fails", 65001, 65001, "\xE2\x84", false, ""},
    {"a BOM is kept through UTF-8", 65001, 65001, "\xEF\xBB\xBFx", true, z("\xEF\xBB\xBFx")},
    {"a character outside the page gets a substitute", 65001, 1,
     "a\xE4\xB8\x80"
     "b",
     true, z("a?b")},
    {"outside KOI8-R too", 65001, 20866, "\xE4\xB8\x80", true, z("?")},
    {"outside 1251 too", 65001, 0, "\xE4\xB8\x80", true, z("?")},
    {"a character above U+FFFF is one substitute per unit", 65001, 1, "\xF0\x9F\x98\x80", true, z("??")},
    {"four-byte UTF-8 survives the round trip", 65001, 65001, "\xF0\x9F\x98\x80", true,
     z("\xF0\x9F\x98\x80")},
    {"composite check joins e and an acute for 1251", 65001, 0, "e\xCC\x81", true, z("e")},
    {"UTF-8 takes no composition", 65001, 65001, "e\xCC\x81", true, z("e\xCC\x81")},
    {"line ends pass unchanged", 1, 65001, "a\r\nb\n", true, z("a\r\nb\n")},
};

TEST(Transcode, ConvertsThroughWideTextAsThePagesSay) {
    for (const transcode_case& c : TRANSCODE_CASES) {
        const transcoded result = transcode(c.from, c.to, c.source);
        EXPECT_EQ(result.ok, c.ok) << c.what;
        EXPECT_EQ(result.bytes, c.expected) << c.what;
    }
}

TEST(Transcode, DecodedBlockHasOneSpareZeroUnit) {
    LPWSTR wide = decode_to_wide(1, "\x80\x81");  // А Б
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], u'\u0410');
    EXPECT_EQ(wide[1], u'\u0411');
    EXPECT_EQ(wide[2], 0);  // the terminator the sizing counted
    EXPECT_EQ(wide[3], 0);  // the spare unit
    EXPECT_EQ(encoded_size(65001, wide), 5u);
    GlobalFree(wide);
}

// A single-byte page with itself as the destination gives every non-zero byte
// back as it was: the round trip through UTF-16 loses nothing.
TEST(Transcode, EveryByteOfASingleBytePageRoundTripsOntoItself) {
    for (code_page_id page : {0, 1, 20866}) {
        std::string all;
        for (int byte = 1; byte < 256; ++byte) {
            all.push_back(static_cast<char>(byte));
        }
        const transcoded result = transcode(page, page, all);
        EXPECT_TRUE(result.ok) << "page " << page;
        EXPECT_EQ(result.bytes, z(all)) << "page " << page;
    }
}

TEST(EncodeFlagsFor, CompositeCheckForEverySetButUtf8) {
    EXPECT_EQ(encode_flags_for(65001), 0u);
    EXPECT_EQ(encode_flags_for(0), static_cast<DWORD>(WC_COMPOSITECHECK));
    EXPECT_EQ(encode_flags_for(1), static_cast<DWORD>(WC_COMPOSITECHECK));
    EXPECT_EQ(encode_flags_for(20866), static_cast<DWORD>(WC_COMPOSITECHECK));
    EXPECT_EQ(WC_COMPOSITECHECK, 0x200);
}

}  // namespace
