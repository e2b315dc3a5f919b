// Every byte and every UTF-16 unit of the single-byte pages, against
// the oracle: Python's codecs for the exact mappings, data/ read by the
// oracle script's own parser for the best-fit entries (make_code_page_oracle.py).
#include <gtest/gtest.h>

#include <string>

#include "codec/pages/single_byte_page.h"
#include "platform/posix/notice/message_box_text.h"
#include "platform/win32.h"
#include "tests/codec/code_page_oracle.h"
#include "tests/codec/conversion_calls.h"

namespace {

struct page_case {
    UINT code_page;  // as the caller names it
    UINT page;       // the fixed page it stands for
};

// The two aliases run through the same tests as the pages they stand for: calls are made with
// code_page and expectations are looked up by page, so CP_ACP must give exactly what 1251 gives.
const page_case PAGES[] = {{1251, 1251}, {CP_ACP, 1251}, {866, 866}, {CP_OEMCP, 866}, {20866, 20866}};

class SingleBytePage : public testing::TestWithParam<page_case> {};

// Position b holds byte b, which lets the decoded text be indexed by byte value. The counter is an
// int because a char could never reach 256. Byte 0 comes first, so the string has to be handled by
// its size and not as a C string.
std::string all_bytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST_P(SingleBytePage, EveryByteDecodesToThePublishedCharacter) {
    const expected_page& expected = oracle().pages.at(GetParam().page);
    // Both modes must give the same 256 units, so the strict flag may not reject a single byte of
    // these pages.
    for (DWORD flags : {DWORD{0}, DWORD{MB_ERR_INVALID_CHARS}}) {
        const wide_result result = to_wide(GetParam().code_page, flags, all_bytes());
        // One byte makes one unit. These are assertions because the loop below indexes the text up
        // to 255.
        ASSERT_EQ(result.sized, 256);
        ASSERT_EQ(result.filled, 256);
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(result.text[b], expected.decode[b]) << "byte " << b << " flags " << flags;
        }
    }
}

TEST_P(SingleBytePage, EveryByteEncodesBackToItself) {
    const wide_result decoded = to_wide(GetParam().code_page, MB_ERR_INVALID_CHARS, all_bytes());
    ASSERT_EQ(decoded.filled, 256);
    // The whole page goes through in one call, so a composite check that merged two neighbours
    // would leave fewer than 256 bytes.
    for (DWORD flags : {DWORD{0}, DWORD{WC_COMPOSITECHECK}}) {
        const bytes_result encoded = to_bytes(GetParam().code_page, flags, decoded.text);
        EXPECT_EQ(encoded.filled, 256);
        EXPECT_EQ(hex_of(encoded.text), hex_of(all_bytes())) << "flags " << flags;
    }
}

// One call per unit, so no unit can compose with its neighbour.
TEST_P(SingleBytePage, EveryUnitEncodesToItsExactOrBestFitByteOrTheDefault) {
    const expected_page& expected = oracle().pages.at(GetParam().page);
    int mismatches = 0;
    for (DWORD flags : {DWORD{0}, DWORD{WC_COMPOSITECHECK}}) {
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            // The length is passed as 1, so the array needs no terminator and unit 0 is converted
            // like the rest. The output has room for one byte, so a longer result fails and
            // returns 0.
            const WCHAR text[1] = {static_cast<WCHAR>(unit)};
            char byte = 0;
            const int written =
                WideCharToMultiByte(GetParam().code_page, flags, text, 1, &byte, 1, nullptr, nullptr);
            if (written != 1 || static_cast<unsigned char>(byte) != expected.encode[unit].byte) {
                // All mismatches are counted but only the first 20 are printed, since a broken
                // table could otherwise give up to 131072 messages. The final check still sees the
                // full count.
                if (++mismatches <= 20) {
                    ADD_FAILURE() << std::hex << "unit " << unit << " gives " << written << " byte "
                                  << (static_cast<unsigned>(byte) & 0xFF) << ", expected "
                                  << static_cast<unsigned>(expected.encode[unit].byte) << " flags " << flags;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A character outside the BMP is two units, and each becomes the default.
TEST_P(SingleBytePage, SurrogatesBecomeOneDefaultCharacterPerUnit) {
    // The text is seven units: a, D83D, DE00, b, D800, | and DC00. The bar keeps the last two
    // surrogates apart and also ends the hex escape before it.
    const std::u16string text = u"a\U0001F600b\xD800|\xDC00";
    const bytes_result result = to_bytes(GetParam().code_page, WC_COMPOSITECHECK, text);
    EXPECT_EQ(result.text, "a??b?|?");
}

INSTANTIATE_TEST_SUITE_P(Pages, SingleBytePage, testing::ValuesIn(PAGES),
                         [](const testing::TestParamInfo<page_case>& info) {
                             // Named by code_page because page repeats: 1251 occurs twice there,
                             // and duplicate test names are refused.
                             return "cp" + std::to_string(info.param.code_page);
                         });

// ISO-8859-5 is written by the notice only, through its own table.
TEST(NoticeIso8859_5, EveryByteAndEveryUnitAsTheOracleHasThem) {
    const expected_page& expected = oracle().pages.at(message_box_text::ISO_8859_5);
    // The decode table is read directly, while the loop below goes through the notice's encoder.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(code_pages::ISO8859_5_PAGE.decode[b], expected.decode[b]) << "byte " << b;
    }
    int mismatches = 0;
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const std::string written = message_box_text::to_code_page(
            std::u16string(1, static_cast<char16_t>(unit)), message_box_text::ISO_8859_5);
        // Comparing whole strings also catches an empty or longer result. The count rises only
        // after a mismatch, because && stops at the first false operand.
        if (written != std::string(1, static_cast<char>(expected.encode[unit].byte)) && ++mismatches <= 20) {
            ADD_FAILURE() << std::hex << "unit " << unit << " gives " << hex_of(written) << ", expected "
                          << static_cast<unsigned>(expected.encode[unit].byte);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Spot checks written out by hand from the published rules: the characters of
// Russian typography must not turn into "?".
struct best_fit_case {
    UINT code_page;
    char16_t unit;
    unsigned char byte;
};

// The same unit may differ by page: U+2014 is '-' in 866 and 20866 but 0x97 in 1251, and U+FF21 is
// 'A' in 866 but '?' in 20866.
const best_fit_case BEST_FIT_CASES[] = {
    {866, u'\u00AB', '<'},   {866, u'\u00BB', '>'},    {866, u'\u2014', '-'},   {866, u'\u2026', ':'},
    {866, u'\u263A', 0x01},  {866, u'\u00A7', 0x15},   {866, u'\u00E9', 'e'},   {866, u'\uFF21', 'A'},
    {866, u'\u00A6', 0xB3},  {866, u'\u00B5', 0xE7},   {866, u'\u20AC', '?'},   {20866, u'\u00AB', '<'},
    {20866, u'\u2014', '-'}, {20866, u'\u00A9', 0xBF}, {20866, u'\uFF21', '?'}, {20866, u'\u2192', 0x1A},
    {20866, u'\u00E9', 'e'}, {1251, u'\u00E9', 'e'},   {1251, u'\u2014', 0x97}, {1251, u'\u2192', '>'},
    {1251, u'\u0098', 0x98}, {1251, u'\u20AC', 0x88},  {1251, u'\u00C5', 'A'},  {1251, u'\u0451', 0xB8},
};

TEST(BestFit, PublishedAndDerivedSubstitutes) {
    for (const best_fit_case& c : BEST_FIT_CASES) {
        const bytes_result result = to_bytes(c.code_page, WC_COMPOSITECHECK, std::u16string(1, c.unit));
        EXPECT_EQ(hex_of(result.text), hex_of(std::string(1, static_cast<char>(c.byte))))
            << "cp " << c.code_page << " unit " << std::hex << static_cast<unsigned>(c.unit);
    }
}

}  // namespace
