// The reference decoder is the oracle of the differential fuzz target, so it
// is held against the standard's own examples: each boundary of the table of
// well-formed sequences, each kind of ill-formed input, and the example of
// maximal subparts that the standard gives for U+FFFD substitution; and
// against the platform tests' table of edge cases, written apart from it.
// The reference encoder is held against the standard's examples and against
// the decoder, on every code point.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/reference_utf8.h"
#include "tests/codec/utf8_edge_cases.h"

namespace {

struct utf8_case {
    const char* what;
    std::string bytes;
    std::vector<std::uint16_t> units;  // what the bytes decode to, U+FFFD for each maximal subpart
};

bool valid(const std::vector<std::uint16_t>& units) {
    for (std::uint16_t unit : units) {
        if (unit == 0xFFFD) {
            return false;
        }
    }
    return true;
}

TEST(ReferenceUtf8, AgreesWithTheStandardOnEachBoundaryAndEachIllFormedKind) {
    const utf8_case cases[] = {
        {"empty", "", {}},
        {"nul", std::string(1, '\0'), {0}},
        {"last one-byte", "\x7F", {0x7F}},
        {"first two-byte", "\xC2\x80", {0x80}},
        {"last two-byte", "\xDF\xBF", {0x7FF}},
        {"first three-byte", "\xE0\xA0\x80", {0x800}},
        {"last before surrogates", "\xED\x9F\xBF", {0xD7FF}},
        {"first after surrogates", "\xEE\x80\x80", {0xE000}},
        {"last three-byte", "\xEF\xBF\xBF", {0xFFFF}},
        {"first four-byte", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {"last code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"overlong two-byte", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"overlong C1", "\xC1\xBF", {0xFFFD, 0xFFFD}},
        {"overlong three-byte", "\xE0\x9F\xBF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"F5 lead", "\xF5\x80", {0xFFFD, 0xFFFD}},
        {"FF", "\xFF", {0xFFFD}},
        {"lone continuation", "\x61\x80\x62", {'a', 0xFFFD, 'b'}},
        {"truncated three-byte", "\xE2\x82", {0xFFFD}},
        {"truncated four-byte then ASCII", "\xF0\x9F\x98\x61", {0xFFFD, 'a'}},
        // The standard's example (chapter 3, "U+FFFD Substitution of Maximal Subparts").
        {"standard's example",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {0x61, 0xFFFD, 0xFFFD, 0xFFFD, 0x62, 0xFFFD, 0x63, 0xFFFD, 0xFFFD, 0x64}},
    };
    for (const utf8_case& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(reference_utf8::decode_to_utf16(bytes, c.bytes.size()), c.units) << c.what;
        EXPECT_EQ(reference_utf8::is_valid(bytes, c.bytes.size()), valid(c.units)) << c.what;
    }
}

TEST(ReferenceUtf8, TellsLoneSurrogatesFromPairs) {
    const std::vector<std::uint16_t> pair = {0xD83D, 0xDE00};
    const std::vector<std::uint16_t> lone_high = {'a', 0xD83D, 'b'};
    const std::vector<std::uint16_t> lone_low = {0xDE00};
    const std::vector<std::uint16_t> reversed = {0xDE00, 0xD83D};
    EXPECT_TRUE(reference_utf8::is_well_formed_utf16(pair.data(), pair.size()));
    EXPECT_FALSE(reference_utf8::is_well_formed_utf16(lone_high.data(), lone_high.size()));
    EXPECT_FALSE(reference_utf8::is_well_formed_utf16(lone_low.data(), lone_low.size()));
    EXPECT_FALSE(reference_utf8::is_well_formed_utf16(reversed.data(), reversed.size()));
    EXPECT_FALSE(reference_utf8::is_well_formed_utf16(pair.data(), 1));
}

TEST(ReferenceUtf8, AgreesWithTheSharedTableOfEdgeCases) {
    for (const utf8_edge_case& c : utf8_edge_cases()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const std::vector<std::uint16_t> units(c.units.begin(), c.units.end());
        EXPECT_EQ(reference_utf8::decode_to_utf16(bytes, c.bytes.size()), units) << c.name;
        EXPECT_EQ(reference_utf8::is_valid(bytes, c.bytes.size()), c.valid) << c.name;
    }
}

TEST(ReferenceUtf8, EncodesTheStandardsExamplesAndLoneSurrogatesAsReplacement) {
    const struct {
        const char* what;
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {"empty", u"", ""},
        {"nul", std::u16string(1, u'\0'), std::string(1, '\0')},
        // The standard's examples of each form (chapter 3, "UTF-8").
        {"U+0041 U+2262 U+0391 U+002E", u"\u0041\u2262\u0391\u002E", "\x41\xE2\x89\xA2\xCE\x91\x2E"},
        {"U+D55C U+AD6D U+C5B4", u"\uD55C\uAD6D\uC5B4", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {"U+65E5 U+672C U+8A9E", u"\u65E5\u672C\u8A9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"U+233B4", u"\U000233B4", "\xF0\xA3\x8E\xB4"},
        {"last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"lone high", u"\xD83D", "\xEF\xBF\xBD"},
        {"lone low", u"\xDE00", "\xEF\xBF\xBD"},
        {"reversed pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"high at the end after a pair", u"\xD83D\xDE00\xD83D", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reference_utf8::encode_from_utf16(c.units), c.bytes) << c.what;
    }
}

// Every code point encoded alone decodes back to itself: the encoder and the
// decoder, written from different tables of the standard, agree everywhere.
TEST(ReferenceUtf8, EveryCodePointEncodesToWhatTheDecoderReadsBack) {
    int mismatches = 0;
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::u16string units;
        if (c < 0x10000) {
            units.push_back(static_cast<char16_t>(c));
        } else {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        const std::string bytes = reference_utf8::encode_from_utf16(units);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t expected_length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        const bool agrees = bytes.size() == expected_length && reference_utf8::is_valid(data, bytes.size()) &&
                            reference_utf8::decode_to_utf16(data, bytes.size()) ==
                                std::vector<std::uint16_t>(units.begin(), units.end());
        if (!agrees && ++mismatches <= 10) {
            ADD_FAILURE() << "code point " << std::hex << c;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
