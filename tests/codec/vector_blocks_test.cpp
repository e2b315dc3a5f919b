// The vector blocks of the conversions meet every odd character in every
// lane: a block of 16 or 32 bytes or units converts most lanes with shuffles
// and writes the others again from the full table, the UTF-8 encoding counts
// sixteen units at a time unless a surrogate is among them, eight units with
// a three-byte character among them go through 32-bit lanes, and the UTF-8
// decoding's sizing checks 64 bytes at a time.
//
// Oracles: the code page oracle (Python's codecs and data/, and its seeded
// random UTF-8 decoded by Python), the shared table of UTF-8 edge cases, and
// for UTF-8 encoding the reference encoder written for the tests.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "codec/codec.h"
#include "platform/win32.h"
#include "tests/fuzz/reference_utf8.h"
#include "tests/codec/code_page_oracle.h"
#include "tests/codec/conversion_calls.h"
#include "tests/codec/utf8_edge_cases.h"

namespace {

const UINT PAGES[] = {1251, 866, 20866};

// Bytes that the page decodes to Russian letters, with spaces among them:
// the lanes the shuffles take.
std::string letters_of(const expected_page& page, std::size_t length) {
    std::string letters;
    for (unsigned byte = 0x80; byte < 256 && letters.size() < length; ++byte) {
        if (page.decode[byte] >= 0x0410 && page.decode[byte] <= 0x044F) {
            letters += static_cast<char>(byte);
            if (letters.size() % 7 == 6) letters += ' ';
        }
    }
    return letters.substr(0, length);
}

TEST(SingleByteBlocks, EveryByteInEveryLaneOfTextsUpTo56Bytes) {
    for (UINT code_page : PAGES) {
        const expected_page& page = oracle().pages.at(code_page);
        const std::string letters = letters_of(page, 56);
        int mismatches = 0;
        for (std::size_t length = 1; length <= letters.size(); ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (unsigned byte = 1; byte < 256; ++byte) {
                    std::string text = letters.substr(0, length);
                    text[at] = static_cast<char>(byte);
                    const wide_result result = to_wide(code_page, MB_ERR_INVALID_CHARS, text);
                    std::u16string expected;
                    for (char c : text) expected += page.decode[static_cast<unsigned char>(c)];
                    if ((result.text != expected || result.sized != result.filled) && ++mismatches <= 10) {
                        ADD_FAILURE() << "page " << code_page << " length " << length << " byte " << byte
                                      << " at " << at << ": " << hex_of(result.text);
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "page " << code_page;
    }
}

// Every unit in a lane that turns with the unit, in a text long enough for
// the blocks (runs of 256 units and more: nine blocks of 32, one of 16 and
// eight units left), and the units near the letters and the punctuation of
// Russian text (among them every unit that the encoding's slots hold) in
// every lane. Without the composite check, so each unit
// stands for itself.
// An output too large for the cache is written by the streamed blocks (at
// the levels that have them): a few units up to a line through the table,
// then whole lines from the vector lanes alone. Every byte value meets every
// lane, each of the 32 places of the buffer on a line starts the output, and
// the units around the result stay as they were.
TEST(SingleByteBlocks, AnOutputTooLargeForTheCacheHoldsEveryUnitAtEveryStart) {
    const std::size_t UNITS = code_pages::stream_from_bytes() / sizeof(WCHAR);
    constexpr WCHAR UNTOUCHED = 0xAAAA;
    std::string text(UNITS, ' ');
    for (std::size_t i = 0; i < UNITS; ++i) {
        // 1 .. 255, shifted by one lane every 255 bytes.
        text[i] = static_cast<char>(1 + (i * 151 + i / 255) % 255);
    }
    std::vector<WCHAR> buffer(UNITS + 1 + 64);
    for (UINT code_page : PAGES) {
        const expected_page& page = oracle().pages.at(code_page);
        for (std::size_t start = 1; start <= 32; ++start) {
            std::fill(buffer.begin(), buffer.end(), UNTOUCHED);
            WCHAR* const out = buffer.data() + start;
            ASSERT_EQ(MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.c_str(), -1, out,
                                          static_cast<int>(UNITS + 1)),
                      static_cast<int>(UNITS + 1));
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < UNITS; ++i) {
                if (out[i] != page.decode[static_cast<unsigned char>(text[i])] && ++wrong <= 5) {
                    ADD_FAILURE() << "page " << code_page << ", start " << start << ": unit " << i << " is "
                                  << out[i];
                }
            }
            ASSERT_EQ(wrong, 0u) << "page " << code_page << ", start " << start;
            ASSERT_EQ(out[UNITS], 0);
            ASSERT_EQ(out[-1], UNTOUCHED);
            ASSERT_EQ(out[UNITS + 1], UNTOUCHED);
        }
    }
}

// The streamed blocks ask for the text's bytes well ahead of where they
// convert. A text that ends just before memory nobody may read, given with
// its zero or with its length, converts whole, and asking for the bytes
// past its end harms nothing.
TEST(SingleByteBlocks, AStreamedTextEndsJustBeforeUnreadableMemory) {
    const std::size_t UNITS = code_pages::stream_from_bytes() / sizeof(WCHAR);
    constexpr std::size_t GUARD = std::size_t{1} << 20;
    const long page_size = sysconf(_SC_PAGESIZE);
    const std::size_t mapped = (UNITS + 1 + static_cast<std::size_t>(page_size) - 1) /
                               static_cast<std::size_t>(page_size) * static_cast<std::size_t>(page_size);
    void* region = mmap(nullptr, mapped + GUARD, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(region) + mapped, GUARD, PROT_NONE), 0);
    std::vector<WCHAR> out(UNITS + 1);
    for (UINT code_page : PAGES) {
        const expected_page& page = oracle().pages.at(code_page);
        for (const bool terminated : {true, false}) {
            // The text fills its mapping to the last byte: its zero, or its
            // last character where the length is given.
            const std::size_t units = terminated ? UNITS : UNITS + 1;
            char* const text = static_cast<char*>(region) + mapped - (terminated ? UNITS + 1 : units);
            for (std::size_t i = 0; i < units; ++i) {
                text[i] = static_cast<char>(1 + (i * 151 + i / 255) % 255);
            }
            if (terminated) {
                text[UNITS] = 0;
            }
            const int converted = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text,
                                                      terminated ? -1 : static_cast<int>(units), out.data(),
                                                      static_cast<int>(UNITS + 1));
            ASSERT_EQ(converted, static_cast<int>(UNITS + 1)) << "page " << code_page;
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < units; ++i) {
                wrong += out[i] != page.decode[static_cast<unsigned char>(text[i])];
            }
            EXPECT_EQ(wrong, 0u) << "page " << code_page
                                 << (terminated ? ", terminated" : ", with its length");
        }
    }
    munmap(region, mapped + GUARD);
}

TEST(SingleByteBlocks, EveryUnitInEveryKindOfLane) {
    constexpr std::size_t LENGTH = 9 * 32 + 16 + 8;
    for (UINT code_page : PAGES) {
        const expected_page& page = oracle().pages.at(code_page);
        const std::string some = letters_of(page, 64);
        std::u16string letters;
        while (letters.size() < LENGTH) {
            for (char c : some) letters += page.decode[static_cast<unsigned char>(c)];
        }
        letters.resize(LENGTH);
        int mismatches = 0;
        auto check = [&](unsigned unit, std::size_t at) {
            std::u16string text = letters;
            text[at] = static_cast<char16_t>(unit);
            const bytes_result result = to_bytes(code_page, 0, text);
            std::string expected;
            for (char16_t u : text) expected += static_cast<char>(page.encode[u].byte);
            if ((result.text != expected || result.sized != result.filled) && ++mismatches <= 10) {
                ADD_FAILURE() << std::hex << "page " << std::dec << code_page << " unit " << std::hex << unit
                              << std::dec << " at " << at << ": " << hex_of(result.text);
            }
        };
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            check(unit, unit % LENGTH);
        }
        for (const auto& range : {std::pair<unsigned, unsigned>{0x00A0, 0x00C0},
                                  {0x03F0, 0x0470},
                                  {0x2010, 0x2030},
                                  {0x2110, 0x2120}}) {
            for (unsigned unit = range.first; unit < range.second; ++unit) {
                for (std::size_t at = 0; at < LENGTH; ++at) check(unit, at);
            }
        }
        EXPECT_EQ(mismatches, 0) << "page " << code_page;
    }
}

struct utf8_item {
    const char* name;
    std::u16string units;
};

const utf8_item UTF8_ITEMS[] = {
    {"pair", u"\xD83D\xDE00"},
    {"lone_high", u"\xD83D"},
    {"lone_low", u"\xDE00"},
    {"high_then_pair", u"\xD83D\xD83D\xDE00"},
    {"pair_then_low", u"\xD83D\xDE00\xDE00"},
    {"em_dash", u"\u2014"},
    {"three_dashes", u"\u2014\u2014\u2014"},
    {"dash_and_pair", u"\u2014\xD83D\xDE00"},
    {"ascii", u"a"},
    {"letter", u"\u0436"},
    {"zero", std::u16string(1, u'\0')},
};

class Utf8Blocks : public testing::TestWithParam<utf8_item> {};

// In texts of Russian letters, of three-byte characters and of both, the
// item in every lane of three blocks; the sizing and the filling agree, and
// a buffer larger than the result keeps what lies past it.
TEST_P(Utf8Blocks, AnItemInEveryLane) {
    const std::u16string texts[] = {
        u"Съешь же ещё этих мягких булок, да выпей чаю. Съешь же ещё",
        u"\u4E2D\u6587\u2014\u2014\u2014\u4E2D\u6587\u2014\u2014\u2014\u4E2D\u6587\u2014\u2014\u2014\u4E2D"
        u"\u6587\u2014\u2014\u2014\u4E2D\u6587\u2014\u2014\u2014\u4E2D\u6587\u2014\u2014\u2014\u4E2D\u6587"
        u"\u2014\u2014\u2014\u4E2D\u6587\u2014\u2014\u2014\u4E2D\u6587",
        u"Съешь — ещё этих\u2014мягких булок, да выпей чаю\u2026 Съешь же «ещё» \u20AC\u2116",
    };
    for (const std::u16string& base : texts) {
        for (std::size_t at = 0; at <= 48 && at <= base.size(); ++at) {
            const std::u16string text = base.substr(0, at) + GetParam().units + base.substr(at);
            const std::string expected = reference_utf8::encode_from_utf16(text);
            const bytes_result result = to_bytes(CP_UTF8, 0, text);
            ASSERT_EQ(hex_of(result.text), hex_of(expected)) << "at " << at;
            ASSERT_EQ(result.sized, result.filled) << "at " << at;

            std::vector<char> larger(expected.size() + 48, '\x5A');
            const int filled =
                WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), larger.data(),
                                    static_cast<int>(larger.size()), nullptr, nullptr);
            ASSERT_EQ(filled, static_cast<int>(expected.size())) << "at " << at;
            ASSERT_EQ(std::string(larger.begin() + filled, larger.end()), std::string(48, '\x5A'))
                << "at " << at;
        }
    }
}

// Calls call(buffer, capacity) with buffers of the result's size and more,
// one unit short of it and half of it, each filled with untouched_unit: a
// buffer too small gives nothing but the error and keeps what lies past its
// end, a larger one keeps what lies past the result.
template <typename Unit, typename Call>
void expect_buffers_kept(std::size_t result_size, std::size_t extra, Unit untouched_unit,
                         const std::string& where, Call call) {
    for (const std::size_t capacity : {result_size + extra, result_size - 1, result_size / 2}) {
        std::vector<Unit> buffer(result_size + extra, untouched_unit);
        SetLastError(0);
        const int filled = call(buffer.data(), static_cast<int>(capacity));
        const std::size_t untouched = capacity < result_size ? capacity : result_size;
        if (capacity < result_size) {
            ASSERT_EQ(filled, 0) << where << " capacity " << capacity;
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << where;
        } else {
            ASSERT_EQ(filled, static_cast<int>(result_size)) << where;
        }
        ASSERT_EQ(
            std::basic_string<Unit>(buffer.begin() + static_cast<std::ptrdiff_t>(untouched), buffer.end()),
            std::basic_string<Unit>(buffer.size() - untouched, untouched_unit))
            << where << " capacity " << capacity;
    }
}

// Each run of one kind of unit (ASCII, two-byte letters, dashes, and
// letters with a space after every two) of each length, with item at every
// place in it, given to check with where it is; stops at the first fatal
// failure.
template <typename Check>
void for_each_uniform_run(std::initializer_list<std::size_t> lengths, const std::u16string& item,
                          Check check) {
    const std::u16string kinds[] = {u"a", u"\u0436", u"\u2014", u"\u0436\u0436 "};
    for (const std::u16string& kind : kinds) {
        for (const std::size_t length : lengths) {
            std::u16string base;
            while (base.size() < length) base += kind;
            base.resize(length);
            for (std::size_t at = 0; at <= length; ++at) {
                check(base.substr(0, at) + item + base.substr(at),
                      "kind " + std::to_string(kind[0]) + "/" + std::to_string(kind.size()) + " length " +
                          std::to_string(length) + " at " + std::to_string(at));
                if (testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Runs of one kind of unit, which the widest steps store whole (ASCII, and
// two-byte letters) or take through 32-bit lanes (dashes), and of letters
// with a space after every two, which every step packs, with the item in
// every lane and the runs of lengths about where the steps stop: the result
// is the reference's, a buffer larger than it keeps what lies past it, and a
// buffer too small (by one byte, or by half) gives nothing but the error and
// keeps what lies past its end.
TEST_P(Utf8Blocks, AnItemInEveryLaneOfUniformRuns) {
    for_each_uniform_run(
        {31, 32, 39, 40, 43, 44, 47, 63, 64, 72, 80, 97, 128, 129}, GetParam().units,
        [](const std::u16string& text, const std::string& where) {
            const std::string expected = reference_utf8::encode_from_utf16(text);
            const bytes_result result = to_bytes(CP_UTF8, 0, text);
            ASSERT_EQ(hex_of(result.text), hex_of(expected)) << where;
            ASSERT_EQ(result.sized, result.filled) << where;
            const int size = static_cast<int>(text.size());
            expect_buffers_kept<char>(expected.size(), 80, '\x5A', where, [&](char* buffer, int capacity) {
                return WideCharToMultiByte(CP_UTF8, 0, text.data(), size, buffer, capacity, nullptr, nullptr);
            });
        });
}

// The same runs decoded: ASCII, two-byte letters, dashes of three bytes and
// letters with a space after every two, with the item in every lane, a step
// that may follow any other. A step stores 32 units whatever it keeps, so a
// buffer too small (by one unit, or by half) gives nothing but the error and
// keeps what lies past its end, and a larger one keeps what lies past the
// result.
TEST_P(Utf8Blocks, AnItemInEveryLaneOfUniformRunsDecoded) {
    for_each_uniform_run(
        {31, 32, 33, 52, 53, 64, 65, 97, 128, 129}, GetParam().units,
        [](const std::u16string& units, const std::string& where) {
            const std::string text = reference_utf8::encode_from_utf16(units);
            const wide_result result = to_wide(CP_UTF8, 0, text);
            // Lone surrogates were written as U+FFFD, which decodes as such.
            const std::vector<std::uint16_t> decoded = reference_utf8::decode_to_utf16(
                reinterpret_cast<const unsigned char*>(text.data()), text.size());
            const std::u16string expected(decoded.begin(), decoded.end());
            ASSERT_EQ(hex_of(result.text), hex_of(expected)) << where;
            ASSERT_EQ(result.sized, result.filled) << where;
            const int size = static_cast<int>(text.size());
            expect_buffers_kept<char16_t>(
                expected.size(), 40, char16_t{0x5A5A}, where, [&](char16_t* buffer, int capacity) {
                    return MultiByteToWideChar(CP_UTF8, 0, text.data(), size, buffer, capacity);
                });
        });
}

// A step that holds a lead of four bytes goes one sequence at a time and
// may give a unit more than its 32 bytes (31 ASCII bytes and a pair that
// ends past it): into a buffer that ends at every unit around the pair (a
// capacity of 0 would ask for the size), the call gives the error and keeps
// what lies past the buffer's end.
TEST(Utf8Blocks, APairAfterAsciiIntoBuffersEndingAroundIt) {
    const char16_t untouched_unit = 0x5A5A;
    for (std::size_t at = 0; at <= 96; ++at) {
        const std::u16string units = std::u16string(at, u'a') + u"\xD83D\xDE00" + std::u16string(64, u'a');
        const std::string text = reference_utf8::encode_from_utf16(units);
        for (std::size_t capacity = at < 41 ? 1 : at - 40; capacity < units.size(); ++capacity) {
            std::vector<char16_t> buffer(units.size() + 8, untouched_unit);
            const int filled = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                   buffer.data(), static_cast<int>(capacity));
            ASSERT_EQ(filled, 0) << "at " << at << " capacity " << capacity;
            ASSERT_EQ(std::u16string(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end()),
                      std::u16string(buffer.size() - capacity, untouched_unit))
                << "at " << at << " capacity " << capacity;
        }
    }
}

// A text of length bytes (an "a" where it is odd, then two-byte letters)
// in both forms.
struct prefix_text {
    std::string bytes;
    std::u16string units;
};

prefix_text prefix_of(std::size_t length) {
    prefix_text prefix{std::string(length % 2, 'a'), std::u16string(length % 2, u'a')};
    for (std::size_t k = 0; k < length / 2; ++k) {
        prefix.bytes += "ж";
        prefix.units += u'ж';
    }
    return prefix;
}

const char LETTERS[] = "Съешь же ещё этих мягких булок, да выпей чаю. Съешь же ещё этих мягких булок. ";
const char16_t WIDE_LETTERS[] =
    u"Съешь же ещё этих мягких булок, да выпей чаю. Съешь же ещё этих мягких булок. ";

// Each edge case after every length of text up to two groups of 64 bytes:
// the shared table holds one of each kind of pair that the checks of 64
// bytes tell apart, and the well-formed sequences beside each.
class Utf8Forms : public testing::TestWithParam<utf8_edge_case> {};

TEST_P(Utf8Forms, AtEveryOffsetOfTwoGroups) {
    const utf8_edge_case& form = GetParam();
    for (std::size_t length = 0; length <= 130; ++length) {
        const prefix_text prefix = prefix_of(length);
        const std::string text = prefix.bytes + form.bytes + LETTERS;
        const std::u16string expected = prefix.units + form.units + WIDE_LETTERS;
        const wide_result strict = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, text);
        if (form.valid) {
            ASSERT_EQ(hex_of(strict.text), hex_of(expected)) << "after " << length << " bytes";
            ASSERT_EQ(strict.sized, strict.filled) << "after " << length << " bytes";
        } else {
            ASSERT_EQ(strict.sized, 0) << "after " << length << " bytes";
        }
        const wide_result lenient = to_wide(CP_UTF8, 0, text);
        ASSERT_EQ(hex_of(lenient.text), hex_of(expected)) << "after " << length << " bytes";
        ASSERT_EQ(lenient.sized, lenient.filled) << "after " << length << " bytes";
    }
}

// Three groups that each start with the character given and are ASCII
// after it, in both forms.
prefix_text groups_starting_with(const std::string& bytes, const std::u16string& units) {
    prefix_text groups;
    for (int group = 0; group < 3; ++group) {
        groups.bytes += bytes + std::string(64 - bytes.size(), 'a');
        groups.units += units + std::u16string(64 - bytes.size(), u'a');
    }
    return groups;
}

// The edge case at every place of the ten groups after the groups given,
// where the sizing has gone over to other checks and takes up the checks of
// two-byte forms again some groups on, so that the case meets each hand-over.
void check_at_every_offset_after(const prefix_text& groups, const utf8_edge_case& form) {
    for (std::size_t length = 0; length <= 640; ++length) {
        const prefix_text prefix = prefix_of(length);
        const std::string text = groups.bytes + prefix.bytes + form.bytes + LETTERS;
        const std::u16string expected = groups.units + prefix.units + form.units + WIDE_LETTERS;
        const wide_result strict = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, text);
        if (form.valid) {
            ASSERT_EQ(hex_of(strict.text), hex_of(expected)) << "after " << length << " bytes";
        } else {
            ASSERT_EQ(strict.sized, 0) << "after " << length << " bytes";
        }
        const wide_result lenient = to_wide(CP_UTF8, 0, text);
        ASSERT_EQ(hex_of(lenient.text), hex_of(expected)) << "after " << length << " bytes";
        ASSERT_EQ(lenient.sized, lenient.filled) << "after " << length << " bytes";
    }
}

// After groups with a dash at their start: the checks of forms up to three
// bytes.
TEST_P(Utf8Forms, AtEveryOffsetAfterGroupsWithDashes) {
    check_at_every_offset_after(groups_starting_with("\xE2\x80\x94", u"\u2014"), GetParam());
}

// After groups with a character of four bytes at their start: the checks
// of pairs.
TEST_P(Utf8Forms, AtEveryOffsetAfterGroupsWithFourByteCharacters) {
    check_at_every_offset_after(groups_starting_with("\xF0\x9F\x98\x80", u"\U0001F600"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kinds, Utf8Forms, testing::ValuesIn(utf8_edge_cases()),
                         [](const testing::TestParamInfo<utf8_edge_case>& info) { return info.param.name; });

// The decoding loop takes a step with a lead of four bytes one sequence at
// a time: each tail before two such sequences, at every place of the steps,
// against the reference. The cut sequences run into the lead, which no check
// of the bytes before it alone would see.
TEST(Utf8Blocks, TailsBeforeTwoFourByteFormsAtEveryPlace) {
    const char* const tails[] = {"a",        "\xD0\xB6",     "\xE2\x80\x94", "\xD0", "\xE2",
                                 "\xE2\x80", "\xF0\x9F\x98", "\xED\xA0\x80", "\x80"};
    const std::string pair = "\xF0\x9F\x98\x80";
    for (const char* tail : tails) {
        for (std::size_t length = 0; length <= 70; ++length) {
            const std::string text = std::string(length, 'a') + tail + pair + pair + LETTERS;
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            const std::vector<std::uint16_t> decoded = reference_utf8::decode_to_utf16(bytes, text.size());
            const std::u16string expected(decoded.begin(), decoded.end());
            const std::string where =
                hex_of(std::string(tail)) + " after " + std::to_string(length) + " bytes";
            const wide_result strict = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, text);
            if (reference_utf8::is_valid(bytes, text.size())) {
                ASSERT_EQ(hex_of(strict.text), hex_of(expected)) << where;
            } else {
                ASSERT_EQ(strict.sized, 0) << where;
            }
            const wide_result lenient = to_wide(CP_UTF8, 0, text);
            ASSERT_EQ(hex_of(lenient.text), hex_of(expected)) << where;
            ASSERT_EQ(lenient.sized, lenient.filled) << where;
        }
    }
}

// Every byte from 80 up, then every byte, then a byte that ends, goes on or
// breaks a sequence, where a step or a group of the sizing ends, after text
// that the sizing takes with the checks of two-byte forms, of forms up to
// three bytes (groups with a dash) and of pairs (groups with a character of
// four bytes): the count, or the error, is the reference decoder's.
TEST(Utf8Sizing, EveryTwoBytesAndAThirdWhereStepsAndGroupsEnd) {
    const prefix_text lead_ins[] = {{"", u""},
                                    groups_starting_with("\xE2\x80\x94", u"\u2014"),
                                    groups_starting_with("\xF0\x9F\x98\x80", u"\U0001F600")};
    const unsigned char thirds[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xD0};
    const int tail_units = static_cast<int>(std::u16string(WIDE_LETTERS).size());
    int mismatches = 0;
    for (const prefix_text& lead_in : lead_ins) {
        for (std::size_t place : {14, 15, 30, 31, 62, 63}) {
            const prefix_text prefix = prefix_of(192 + place);
            const std::string before = lead_in.bytes + prefix.bytes;
            const int before_units = static_cast<int>(lead_in.units.size() + prefix.units.size());
            for (unsigned first = 0x80; first < 256; ++first) {
                for (unsigned second = 0; second < 256; ++second) {
                    for (unsigned char third : thirds) {
                        const unsigned char middle[] = {static_cast<unsigned char>(first),
                                                        static_cast<unsigned char>(second), third};
                        const std::string text = before + std::string(middle, middle + 3) + LETTERS;
                        const int sized = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                              static_cast<int>(text.size()), nullptr, 0);
                        const DWORD error = sized == 0 ? GetLastError() : 0;
                        const bool valid = reference_utf8::is_valid(middle, 3);
                        const int expected =
                            valid ? before_units +
                                        static_cast<int>(reference_utf8::decode_to_utf16(middle, 3).size()) +
                                        tail_units
                                  : 0;
                        const DWORD expected_error = valid ? 0 : ERROR_NO_UNICODE_TRANSLATION;
                        if ((sized != expected || error != expected_error) && ++mismatches <= 10) {
                            ADD_FAILURE() << "bytes " << hex_of(std::string(middle, middle + 3)) << " at "
                                          << place << " after " << lead_in.bytes.size()
                                          << " bytes of lead-in: " << sized << ", error " << error;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Python's decoding of each seeded random byte string of the oracle, with
// the string at several offsets of a longer text, so that the checks of 64
// bytes at a time meet every kind of ill-formed byte in every lane and
// across the seams between groups.
TEST(Utf8Blocks, RandomBytesAtOffsetsOfLongText) {
    int mismatches = 0;
    std::size_t index = 0;
    for (const utf8_vector& v : oracle().utf8) {
        ++index;
        for (std::size_t length : {index % 80, (index * 37 + 5) % 80, std::size_t{61}, std::size_t{63},
                                   std::size_t{64}, std::size_t{65}}) {
            const prefix_text prefix = prefix_of(length);
            const std::string text = prefix.bytes + v.bytes + LETTERS;
            const std::u16string expected = prefix.units + v.replaced + WIDE_LETTERS;
            const wide_result strict = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, text);
            const wide_result lenient = to_wide(CP_UTF8, 0, text);
            const bool agrees =
                (v.valid ? strict.text == expected && strict.sized == strict.filled : strict.sized == 0) &&
                lenient.text == expected && lenient.sized == lenient.filled;
            if (!agrees && ++mismatches <= 10) {
                ADD_FAILURE() << "bytes " << hex_of(v.bytes) << " after " << length << " bytes\n gives "
                              << hex_of(lenient.text) << " sized " << strict.sized;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Items, Utf8Blocks, testing::ValuesIn(UTF8_ITEMS),
                         [](const testing::TestParamInfo<utf8_item>& info) { return info.param.name; });

}  // namespace
