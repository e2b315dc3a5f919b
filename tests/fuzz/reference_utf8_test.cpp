// The reference decoder is the oracle of the differential fuzz target, so it
// is held against the standard's own examples: each boundary of the table of
// well-formed sequences, each kind of ill-formed input, and the example of
// maximal subparts that the standard gives for U+FFFD substitution.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/reference_utf8.h"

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

}  // namespace
