// UTF-8 decoding and encoding. Oracles: the hand-written table of edge cases
// (utf8_edge_cases.h: each class of ill-formed input and each boundary code
// point), Python's UTF-8 decoder on seeded random bytes
// (make_code_page_oracle.py), and the plain reference encoder written only
// for the tests (reference_utf8.h).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/win32.h"
#include "tests/fuzz/reference_utf8.h"
#include "tests/codec/code_page_oracle.h"
#include "tests/codec/conversion_calls.h"
#include "tests/codec/utf8_edge_cases.h"

namespace {

// The plain TEST further down can share this name, because the instantiated cases are registered
// under the suite Cases/Utf8Decoding.
class Utf8Decoding : public testing::TestWithParam<utf8_edge_case> {};

// Each case after 0..31 ASCII bytes, so that it meets the eight-byte ASCII
// path at every alignment, and once more with ASCII after it.
TEST_P(Utf8Decoding, StrictRejectsIllFormedAndOtherwiseReplacesEachMaximalSubpart) {
    const utf8_edge_case& c = GetParam();
    for (int shift = 0; shift < 32; ++shift) {
        for (const char* tail : {"", "0123456789"}) {
            const std::string prefix(static_cast<std::size_t>(shift), 'x');
            const std::string bytes = prefix + c.bytes + tail;
            // The expected text is built from the same three parts as the input. Prefix and tail
            // are ASCII, so widening each char gives its unit. For truncated_3 with shift 1 and
            // the digits, E2 82 becomes one U+FFFD and the result has 12 units: the cut sequence
            // must not swallow the digit after it.
            const std::u16string units = std::u16string(prefix.begin(), prefix.end()) + c.units +
                                         std::u16string(tail, tail + std::char_traits<char>::length(tail));
            const wide_result strict = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, bytes);
            if (c.valid) {
                EXPECT_EQ(hex_of(strict.text), hex_of(units)) << "shift " << shift;
                EXPECT_EQ(strict.sized, strict.filled);
            } else {
                // One bad sequence fails the whole strict call, however much good text surrounds
                // it.
                EXPECT_EQ(strict.sized, 0) << "shift " << shift;
                EXPECT_EQ(strict.error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
            }
            // The lenient call runs for valid cases too, where it must give the same units as the
            // strict one.
            const wide_result lenient = to_wide(CP_UTF8, 0, bytes);
            EXPECT_EQ(hex_of(lenient.text), hex_of(units)) << "shift " << shift;
            EXPECT_EQ(lenient.sized, lenient.filled);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decoding, testing::ValuesIn(utf8_edge_cases()),
                         [](const testing::TestParamInfo<utf8_edge_case>& info) { return info.param.name; });

TEST(Utf8Decoding, AgreesWithPythonOnSeededRandomBytes) {
    int mismatches = 0;
    for (const utf8_vector& v : oracle().utf8) {
        const wide_result strict = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, v.bytes);
        const wide_result lenient = to_wide(CP_UTF8, 0, v.bytes);
        // For valid bytes the replaced text contains no substitutions, so it serves as the strict
        // expectation as well. For ill-formed bytes the strict call must report a size of 0.
        const bool agrees = (v.valid ? strict.text == v.replaced : strict.sized == 0) &&
                            lenient.text == v.replaced && lenient.sized == lenient.filled;
        if (!agrees && ++mismatches <= 10) {
            ADD_FAILURE() << "bytes " << hex_of(v.bytes) << "\n gives " << hex_of(lenient.text)
                          << "\n python " << hex_of(v.replaced);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

struct utf16_case {
    const char* name;
    std::u16string units;
    std::string bytes;
};

// A high and a low surrogate combine only in that order: D83D DE00 is 0x10000 + 0x3D * 0x400 +
// 0x200 = U+1F600. In two_highs_then_low the first high stands alone and becomes EF BF BD, and the
// second still pairs. The literal before "a" is split because a is a hex digit and would extend
// the escape.
const utf16_case ENCODE_CASES[] = {
    {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"lone_high", u"\xD83D", "\xEF\xBF\xBD"},
    {"lone_low", u"\xDE00", "\xEF\xBF\xBD"},
    {"reversed_pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"high_then_ascii",
     u"\xD83D"
     "a",
     "\xEF\xBF\xBD"
     "a"},
    {"two_highs_then_low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    {"byte_order_mark", u"\uFEFF", "\xEF\xBB\xBF"},
    {"u07ff_u0800", u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
};

class Utf8Encoding : public testing::TestWithParam<utf16_case> {};

TEST_P(Utf8Encoding, WritesCodePointsAndLoneSurrogatesAsReplacement) {
    // Eight shifts put the case at each offset within a block of eight units.
    for (int shift = 0; shift < 8; ++shift) {
        const std::string prefix(static_cast<std::size_t>(shift), 'x');
        const std::u16string units = std::u16string(prefix.begin(), prefix.end()) + GetParam().units;
        // Flags stay 0 because WC_ERR_INVALID_CHARS would make lone surrogates fail instead of
        // being replaced.
        const bytes_result result = to_bytes(CP_UTF8, 0, units);
        EXPECT_EQ(hex_of(result.text), hex_of(prefix + GetParam().bytes)) << "shift " << shift;
        EXPECT_EQ(result.sized, result.filled);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Encoding, testing::ValuesIn(ENCODE_CASES),
                         [](const testing::TestParamInfo<utf16_case>& info) { return info.param.name; });

TEST(Utf8Encoding, EveryBmpUnitMatchesTheReferenceAndDecodesBack) {
    std::u16string all;
    for (unsigned unit = 1; unit < 0x10000; ++unit) all.push_back(static_cast<char16_t>(unit));
    // Each unit alone: a surrogate next to another would pair.
    int mismatches = 0;
    for (char16_t unit : all) {
        const std::u16string one(1, unit);
        if (to_bytes(CP_UTF8, 0, one).text != reference_utf8::encode_from_utf16(one) && ++mismatches <= 10) {
            ADD_FAILURE() << "unit " << hex_of(one);
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Surrogates are left out because they would come back as U+FFFD and break the round trip.
    // That leaves 63487 units, which encode to 127 + 1920 * 2 + 61440 * 3 = 188287 bytes in one
    // call.
    std::u16string scalar_values;
    for (char16_t unit : all) {
        if (unit < 0xD800 || unit > 0xDFFF) scalar_values.push_back(unit);
    }
    const bytes_result encoded = to_bytes(CP_UTF8, 0, scalar_values);
    EXPECT_EQ(encoded.text, reference_utf8::encode_from_utf16(scalar_values));
    EXPECT_EQ(to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, encoded.text).text, scalar_values);
}

// Seeded random UTF-16 from a mix of ASCII runs, Cyrillic, the whole BMP,
// pairs and lone surrogates.
std::u16string random_units(std::mt19937& rng, std::size_t pieces) {
    // Pieces are joined without separators, so a lone high from one piece may pair with a low that
    // starts the next. No branch produces unit 0.
    std::u16string units;
    for (std::size_t p = 0; p < pieces; ++p) {
        switch (rng() % 5) {
            case 0:
                // The run length is 0 to 23, so a piece may add nothing and the whole text may
                // even be empty.
                for (unsigned k = rng() % 24; k > 0; --k)
                    units.push_back(static_cast<char16_t>(1 + rng() % 0x7F));
                break;
            case 1:
                units.push_back(static_cast<char16_t>(0x410 + rng() % 0x40));
                break;
            case 2:
                // The range is 1 to 0xFFFF, so this branch can produce surrogates too.
                units.push_back(static_cast<char16_t>(1 + rng() % 0xFFFF));
                break;
            case 3:
                // Any high with any low is a valid pair, covering U+10000 to U+10FFFF.
                units.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
                units.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400));
                break;
            default:
                // Either half may come up here, 0xD800 to 0xDFFF.
                units.push_back(static_cast<char16_t>(0xD800 + rng() % 0x800));
                break;
        }
    }
    return units;
}

TEST(Utf8Encoding, SeededRandomTextMatchesTheReferenceAndRoundTrips) {
    // The seed is fixed and mt19937 is fully specified by the standard, so each run draws the same
    // numbers and a failure can be repeated.
    std::mt19937 rng(65001);
    for (int round = 0; round < 2000; ++round) {
        const std::u16string units = random_units(rng, 1 + rng() % 40);
        const bytes_result encoded = to_bytes(CP_UTF8, 0, units);
        ASSERT_EQ(encoded.text, reference_utf8::encode_from_utf16(units)) << hex_of(units);
        ASSERT_EQ(encoded.sized, encoded.filled);
        // Strict decoding must succeed even when the source had lone surrogates, since they were
        // written as EF BF BD, which is well-formed.
        const wide_result decoded = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, encoded.text);
        // The bytes are compared and not the units, because a lone D83D comes back as U+FFFD.
        // Encoding that again gives the same EF BF BD.
        ASSERT_EQ(reference_utf8::encode_from_utf16(decoded.text), encoded.text);
    }
}

}  // namespace
