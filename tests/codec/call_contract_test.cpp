// What the transcoder relies on from both calls, whatever the page: lengths,
// sizing against filling, capacity, and the calls that must fail.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/codec/conversion_calls.h"

namespace {

// CP_UTF8 is the one page treated as variable in width; the others must decode one unit per byte,
// or the round trip in SizingAndFilling fails.
const UINT ALL_PAGES[] = {CP_ACP, CP_OEMCP, 866, 1251, 20866, CP_UTF8};

// WC_COMPOSITECHECK is refused for UTF-8 with ERROR_INVALID_FLAGS, so one flag value cannot serve
// the whole list.
DWORD encode_flags(UINT code_page) {
    return code_page == CP_UTF8 ? 0 : WC_COMPOSITECHECK;
}

// "Привет, мир" and friends in each page, with a mark that composes.
std::u16string sample_text() {
    // The text holds 26 units. Each pair of base and mark can shrink to one byte, while the
    // surrogate pair near the end takes four bytes in UTF-8, so byte and unit counts differ and a
    // short buffer can end inside a character.
    return u"Привет, мир! \u00AB\u0438\u0306\u00BB \u2014 e\u0301 \U0001F600.";
}

TEST(Lengths, MinusOneStopsAtTheFirstZeroAndCountsIt) {
    for (UINT page : ALL_PAGES) {
        const bytes_result encoded = to_bytes(page, encode_flags(page), sample_text());
        // The explicit 5 keeps the leading zero; without it the constructor would stop there and
        // append nothing.
        const std::string text = encoded.text + std::string("\0tail", 5);
        const wide_result whole = to_wide(page, MB_ERR_INVALID_CHARS, text, -1);
        const wide_result exact =
            to_wide(page, MB_ERR_INVALID_CHARS, text, static_cast<int>(encoded.text.size() + 1));
        const wide_result without =
            to_wide(page, MB_ERR_INVALID_CHARS, text, static_cast<int>(encoded.text.size()));
        const wide_result through = to_wide(page, MB_ERR_INVALID_CHARS, text);
        EXPECT_EQ(whole.text, exact.text) << page;
        ASSERT_FALSE(whole.text.empty());
        EXPECT_EQ(whole.text.back(), u'\0');
        EXPECT_EQ(without.text + u'\0', whole.text);
        EXPECT_EQ(through.text, whole.text + u"tail") << "a positive length passes the zero";

        // The bytes are compared, not the sample text, because a page may have written "?" for a
        // character it lacks, and "?" decodes and encodes as itself.
        const bytes_result back = to_bytes(page, encode_flags(page), whole.text, -1);
        EXPECT_EQ(back.text, encoded.text + '\0') << page;
        const std::u16string wide_with_tail = whole.text + u"tail";
        EXPECT_EQ(to_bytes(page, encode_flags(page), wide_with_tail, -1).text, back.text);
    }
}

TEST(Lengths, TheEmptyTextIsItsTerminator) {
    for (UINT page : ALL_PAGES) {
        // The empty text converts only through -1, which counts its zero; a given length of 0 is
        // an invalid parameter, as BadArgumentsAreInvalidParameters checks.
        const wide_result decoded = to_wide(page, MB_ERR_INVALID_CHARS, "", -1);
        EXPECT_EQ(decoded.sized, 1);
        EXPECT_EQ(decoded.text, std::u16string(1, u'\0'));
        const bytes_result encoded = to_bytes(page, encode_flags(page), decoded.text, -1);
        EXPECT_EQ(encoded.sized, 1);
        EXPECT_EQ(encoded.text, std::string(1, '\0'));
    }
}

// Oracle: the sizing call of the same engine; what is checked is that the two
// calls agree on every input, here seeded random text of every kind.
TEST(SizingAndFilling, AgreeOnSeededRandomInput) {
    std::mt19937 rng(1251);
    for (int round = 0; round < 300; ++round) {
        std::u16string units;
        for (unsigned k = rng() % 200; k > 0; --k) {
            const unsigned kind = rng() % 4;
            // Four kinds in equal shares: printable ASCII 0x20 to 0x7E, Cyrillic 0x410 to 0x45F,
            // combining marks 0x300 to 0x32F, and anything from 1 to 0xFFFF, lone surrogates
            // included. Zero is never drawn.
            units.push_back(static_cast<char16_t>(kind == 0   ? 0x20 + rng() % 0x5F
                                                  : kind == 1 ? 0x410 + rng() % 0x50
                                                  : kind == 2 ? 0x300 + rng() % 0x30
                                                              : 1 + rng() % 0xFFFF));
        }
        std::string bytes;
        for (unsigned k = rng() % 200; k > 0; --k) bytes.push_back(static_cast<char>(1 + rng() % 255));
        for (UINT page : ALL_PAGES) {
            const bytes_result encoded = to_bytes(page, encode_flags(page), units);
            EXPECT_EQ(encoded.sized, encoded.filled) << page;
            // Flags are 0 because random bytes are seldom well-formed UTF-8, which
            // MB_ERR_INVALID_CHARS would refuse.
            const wide_result decoded = to_wide(page, 0, bytes);
            EXPECT_EQ(decoded.sized, decoded.filled) << page;
            if (page != CP_UTF8) {
                EXPECT_EQ(decoded.sized, static_cast<int>(bytes.size()));
                // This holds only if the page decodes the bytes 1 to 255 to different units, even
                // a byte with no character assigned, such as 0x98 in 1251.
                EXPECT_EQ(to_bytes(page, 0, decoded.text).text, bytes) << "every byte round-trips";
            }
        }
    }
}

// Every capacity short of the count: the call returns 0 with
// ERROR_INSUFFICIENT_BUFFER and leaves the guard region after the capacity
// untouched.
// Long ASCII runs too, for the paths that take several units at once.
TEST(Capacity, TooSmallFailsAndNeverWritesPastIt) {
    constexpr int GUARD = 64;
    for (const std::u16string& text :
         {sample_text(), u"Ok: 0123456789 \u0416 abcdefghijklmnopq " + sample_text()}) {
        for (UINT page : ALL_PAGES) {
            const bytes_result encoded = to_bytes(page, encode_flags(page), text);
            ASSERT_GT(encoded.sized, 0);
            // Starts at 1, since a capacity of 0 asks for the size and would succeed.
            for (int capacity = 1; capacity < encoded.sized; ++capacity) {
                // The guard lies inside the vector, so an overrun of up to 64 bytes lands in owned
                // memory and shows as a changed filler byte.
                std::vector<char> bytes(static_cast<std::size_t>(capacity + GUARD), '\x5A');
                // Clears the code left by the previous turn, which would be the same
                // ERROR_INSUFFICIENT_BUFFER and would let a call that sets no error pass.
                SetLastError(ERROR_SUCCESS);
                EXPECT_EQ(
                    WideCharToMultiByte(page, encode_flags(page), text.c_str(), static_cast<int>(text.size()),
                                        bytes.data(), capacity, nullptr, nullptr),
                    0);
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
                for (int k = capacity; k < capacity + GUARD; ++k)
                    ASSERT_EQ(bytes[k], '\x5A') << page << " " << capacity;
            }
            const std::string& source = encoded.text;
            const wide_result decoded = to_wide(page, MB_ERR_INVALID_CHARS, source);
            for (int capacity = 1; capacity < decoded.sized; ++capacity) {
                std::vector<WCHAR> units(static_cast<std::size_t>(capacity + GUARD), u'\x5A5A');
                SetLastError(ERROR_SUCCESS);
                EXPECT_EQ(MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, source.c_str(),
                                              static_cast<int>(source.size()), units.data(), capacity),
                          0);
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
                for (int k = capacity; k < capacity + GUARD; ++k)
                    ASSERT_EQ(units[k], u'\x5A5A') << page << " " << capacity;
            }
        }
    }
}

TEST(Capacity, LargerThanNeededWritesOnlyTheCount) {
    for (UINT page : ALL_PAGES) {
        std::vector<char> bytes(256, '\x5A');
        const std::u16string text = sample_text();
        const int written = WideCharToMultiByte(page, encode_flags(page), text.c_str(), -1, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, nullptr);
        // With -1 the count includes the zero, so the filler must begin right after the
        // terminator. In UTF-8 the sample takes 44 bytes and the zero makes 45, well within 256.
        EXPECT_EQ(written, to_bytes(page, encode_flags(page), text, -1).sized);
        for (std::size_t k = static_cast<std::size_t>(written); k < bytes.size(); ++k)
            ASSERT_EQ(bytes[k], '\x5A');
    }
}

// One call that must fail. The name becomes part of the gtest name, so it has to be unique and
// made of letters, digits and underscores; decode picks the direction.
struct refusal {
    const char* name;
    bool decode;
    UINT code_page;
    DWORD flags;
    DWORD error;
};

// An unknown page gives ERROR_INVALID_PARAMETER, a flag that a known page does not take gives
// ERROR_INVALID_FLAGS. In the last row 20866 accepts WC_COMPOSITECHECK on its own, so
// WC_DEFAULTCHAR is what brings the refusal.
const refusal REFUSALS[] = {
    {"decode_unknown_page", true, 437, MB_ERR_INVALID_CHARS, ERROR_INVALID_PARAMETER},
    {"decode_cp2", true, 2, 0, ERROR_INVALID_PARAMETER},
    {"encode_unknown_page", false, 28595, 0, ERROR_INVALID_PARAMETER},
    {"decode_utf8_precomposed", true, CP_UTF8, MB_PRECOMPOSED, ERROR_INVALID_FLAGS},
    {"decode_single_byte_other_flag", true, 1251, 0x10, ERROR_INVALID_FLAGS},
    {"encode_utf8_composite_check", false, CP_UTF8, WC_COMPOSITECHECK, ERROR_INVALID_FLAGS},
    {"encode_no_best_fit", false, 866, WC_NO_BEST_FIT_CHARS, ERROR_INVALID_FLAGS},
    {"encode_default_char_flag", false, 20866, WC_COMPOSITECHECK | WC_DEFAULTCHAR, ERROR_INVALID_FLAGS},
};

class Refusals : public testing::TestWithParam<refusal> {};

TEST_P(Refusals, ReturnZeroWithTheReason) {
    const refusal& r = GetParam();
    if (r.decode) {
        const wide_result result = to_wide(r.code_page, r.flags, "abc", -1);
        EXPECT_EQ(result.sized, 0);
        EXPECT_EQ(result.error, r.error);
    } else {
        const bytes_result result = to_bytes(r.code_page, r.flags, u"abc", -1);
        EXPECT_EQ(result.sized, 0);
        EXPECT_EQ(result.error, r.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusals, testing::ValuesIn(REFUSALS),
                         [](const testing::TestParamInfo<refusal>& info) { return info.param.name; });

TEST(Refusals, BadArgumentsAreInvalidParameters) {
    WCHAR wide[8];
    char bytes[8];
    BOOL used = FALSE;
    const char default_char[] = "*";
    // Both helpers hold the page and flags at accepted values, so a refusal comes from the
    // argument under test. True needs the zero return and the error code together.
    const auto decode_fails = [&](LPCCH in, int length, LPWSTR out, int capacity) {
        SetLastError(ERROR_SUCCESS);
        return MultiByteToWideChar(1251, 0, in, length, out, capacity) == 0 &&
               GetLastError() == static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    };
    const auto encode_fails = [&](LPCWCH in, int length, LPSTR out, int capacity, LPCCH dflt, LPBOOL flag) {
        SetLastError(ERROR_SUCCESS);
        return WideCharToMultiByte(866, 0, in, length, out, capacity, dflt, flag) == 0 &&
               GetLastError() == static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    };
    EXPECT_TRUE(decode_fails(nullptr, -1, wide, 8));
    EXPECT_TRUE(decode_fails("abc", 0, wide, 8));
    EXPECT_TRUE(decode_fails("abc", -2, wide, 8));
    EXPECT_TRUE(decode_fails("abc", 3, wide, -1));
    // A null output goes with capacity 0, the sizing call; with a capacity above 0 it is refused.
    EXPECT_TRUE(decode_fails("abc", 3, nullptr, 8));
    EXPECT_TRUE(encode_fails(nullptr, -1, bytes, 8, nullptr, nullptr));
    EXPECT_TRUE(encode_fails(u"abc", 0, bytes, 8, nullptr, nullptr));
    EXPECT_TRUE(encode_fails(u"abc", 3, nullptr, 8, nullptr, nullptr));
    EXPECT_TRUE(encode_fails(u"abc", 3, bytes, -1, nullptr, nullptr));
    // A default character and a used flag are refused even as valid pointers and for a single-byte
    // page, so callers have to pass null for both.
    EXPECT_TRUE(encode_fails(u"abc", 3, bytes, 8, default_char, nullptr));
    EXPECT_TRUE(encode_fails(u"abc", 3, bytes, 8, nullptr, &used));
}

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_INVALID_FLAGS);
    DWORD seen_by_other = 0;
    // The join ends the thread before its result is read, so there is no race. A new thread starts
    // at ERROR_SUCCESS instead of seeing the code set above.
    std::thread([&] { seen_by_other = GetLastError(); }).join();
    EXPECT_EQ(seen_by_other, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
