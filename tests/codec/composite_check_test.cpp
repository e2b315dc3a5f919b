// WC_COMPOSITECHECK: a base and the first non-spacing mark after it are
// written as their precomposed character when the page can write it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/code_pages.h"
#include "codec/codec.h"
#include "platform/win32.h"
#include "tests/codec/code_page_oracle.h"
#include "tests/codec/conversion_calls.h"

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

// Long texts with their length given: while filling, the search for marks
// runs ENCODE_CHUNK_UNITS ahead of the encoding, and the first search ends
// at unit CHUNK + 1, the next at 2 CHUNK + 1 (each run stops one unit short
// of where its search ended). Each case above is put into a text of ж with
// its first unit about those limits: the mark before the limit, at it, past
// it, a pair split across it.
constexpr std::size_t CHUNK = code_pages::ENCODE_CHUNK_UNITS;
const std::size_t PLACES[] = {0,         CHUNK - 2, CHUNK - 1,     CHUNK,         CHUNK + 1,
                              CHUNK + 2, 2 * CHUNK, 2 * CHUNK - 1, 2 * CHUNK + 1, 3 * CHUNK + 7};
const std::size_t LONG_TEXT = 3 * CHUNK + 40;
// ж in 1251, 866 and KOI8-R.
const char ZHE[] = {'\xE6', '\xA6', '\xD6'};

// The bytes of page (an index into PAGES) for a case put at place in the
// long text of ж.
std::string long_expected(const composite_case& c, int page, std::size_t place) {
    const std::string expected[] = {c.cp1251, c.cp866, c.koi8r};
    return std::string(place, ZHE[page]) + expected[page] + std::string(LONG_TEXT - place, ZHE[page]);
}

std::u16string long_text(const composite_case& c, std::size_t place) {
    return std::u16string(place, u'ж') + c.text + std::u16string(LONG_TEXT - place, u'ж');
}

TEST_P(CompositeCheck, AboutTheLimitsOfTheSearchAheadOfTheEncoding) {
    const composite_case& c = GetParam();
    for (std::size_t place : PLACES) {
        const std::u16string text = long_text(c, place);
        for (int page = 0; page < 3; ++page) {
            const std::string expected = long_expected(c, page, place);
            const bytes_result result = to_bytes(PAGES[page], WC_COMPOSITECHECK, text);
            ASSERT_EQ(result.sized, static_cast<int>(expected.size()))
                << "cp " << PAGES[page] << " at " << place;
            ASSERT_EQ(result.text, expected) << "cp " << PAGES[page] << " at " << place;
        }
    }
}

// A buffer too small, by one byte or ending just before, at and after the
// end of a run that the search ahead stopped: the call fails and writes
// nothing past the buffer, and the kernel beneath it writes exactly the
// bytes that fit.
TEST_P(CompositeCheck, ABufferTooSmallAboutTheLimitsOfTheSearch) {
    const composite_case& c = GetParam();
    constexpr char UNTOUCHED = '\x5A';
    for (std::size_t place : {CHUNK - 1, CHUNK, CHUNK + 1}) {
        const std::u16string text = long_text(c, place);
        for (int page = 0; page < 3; ++page) {
            const std::string expected = long_expected(c, page, place);
            const code_pages::single_byte_page* single = nullptr;
            ASSERT_TRUE(code_pages::resolve_code_page(PAGES[page], &single));
            for (std::size_t capacity :
                 {expected.size() - 1, CHUNK - 1, CHUNK, CHUNK + 1, place, place + 1}) {
                const std::string where = "cp " + std::to_string(PAGES[page]) + " at " +
                                          std::to_string(place) + " capacity " + std::to_string(capacity);
                std::vector<char> buffer(expected.size() + 16, UNTOUCHED);
                SetLastError(0);
                EXPECT_EQ(WideCharToMultiByte(PAGES[page], WC_COMPOSITECHECK, text.data(),
                                              static_cast<int>(text.size()), buffer.data(),
                                              static_cast<int>(capacity), nullptr, nullptr),
                          0)
                    << where;
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << where;
                ASSERT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end()),
                          std::string(buffer.size() - capacity, UNTOUCHED))
                    << where;

                std::vector<unsigned char> out(expected.size() + 16, UNTOUCHED);
                const code_pages::conversion_result kernel = code_pages::encode_single_byte(
                    *single, text.data(), text.size(), out.data(), capacity, true);
                ASSERT_EQ(kernel.status, code_pages::conversion_status::insufficient_buffer) << where;
                ASSERT_EQ(kernel.count, capacity) << where;
                ASSERT_EQ(std::string(out.begin(), out.end()),
                          expected.substr(0, capacity) + std::string(out.size() - capacity, UNTOUCHED))
                    << where;
            }
        }
    }
}

// Long runs are converted in vector blocks, and a block holding a unit of
// the page's range of marks (U+0300 .. U+0328 for all three pages) unit by
// unit, its pairs written with the bytes before them. A base and a mark at
// every place of the first blocks, with the first and last marks of that
// range, against the same item converted on its own (too short for the
// blocks).
TEST(CompositeCheck, MarksInEveryLaneOfTheBlocks) {
    const std::u16string items[] = {u"e\u0300",      u"e\u0328",      u"x\u0300",      u"x\u0328",
                                    u"\u0435\u0308", u"\u0418\u0306", u"e\u0301\u0301"};
    constexpr std::size_t LENGTH = 400;
    for (const std::u16string& item : items) {
        for (int page = 0; page < 3; ++page) {
            const std::string alone = to_bytes(PAGES[page], WC_COMPOSITECHECK, item).text;
            for (std::size_t place = 0; place < 300; ++place) {
                const std::u16string text =
                    std::u16string(place, u'ж') + item + std::u16string(LENGTH - place, u'ж');
                const std::string expected =
                    std::string(place, ZHE[page]) + alone + std::string(LENGTH - place, ZHE[page]);
                const bytes_result result = to_bytes(PAGES[page], WC_COMPOSITECHECK, text);
                ASSERT_EQ(result.sized, result.filled) << "cp " << PAGES[page] << " at " << place;
                ASSERT_EQ(hex_of(result.text), hex_of(expected))
                    << "cp " << PAGES[page] << " item " << hex_of(item) << " at " << place;
            }
        }
    }
}

// Several pairs in one block, a pair whose base ends the block before, and
// marks that follow a pair: each item at every place of the first blocks,
// filled into a buffer of every size from a block short of the whole to one
// byte short. The kernel writes exactly the bytes that fit and nothing past
// them; the whole text gives the items converted on their own.
TEST(CompositeCheck, DensePairsAboutTheBlocksWithEveryShortBuffer) {
    // The last with units that the blocks' small tables leave to the page's
    // full table (™ € U+00A6) between the pairs.
    const std::u16string items[] = {u"\u0435\u0308\u0435\u0308\u0435\u0308", u"e\u0301\u0301\u0435\u0308",
                                    u"\u0418\u0306x\u0301\u0415\u0308", u"\u0308\u0435\u0308\u0308\u0308",
                                    u"\u2122e\u0301\u20AC\u0435\u0308\u00A6"};
    constexpr std::size_t LENGTH = 300;
    constexpr unsigned char UNTOUCHED = 0x5A;
    for (const std::u16string& item : items) {
        for (int page = 0; page < 3; ++page) {
            const code_pages::single_byte_page* single = nullptr;
            ASSERT_TRUE(code_pages::resolve_code_page(PAGES[page], &single));
            const std::string alone = to_bytes(PAGES[page], WC_COMPOSITECHECK, item).text;
            for (std::size_t place = 0; place < 80; ++place) {
                const std::u16string text =
                    std::u16string(place, u'ж') + item + item + std::u16string(LENGTH - place, u'ж');
                const std::string expected =
                    std::string(place, ZHE[page]) + alone + alone + std::string(LENGTH - place, ZHE[page]);
                const std::string where = "cp " + std::to_string(PAGES[page]) + " item " + hex_of(item) +
                                          " at " + std::to_string(place);
                const bytes_result result = to_bytes(PAGES[page], WC_COMPOSITECHECK, text);
                ASSERT_EQ(result.sized, static_cast<int>(expected.size())) << where;
                ASSERT_EQ(hex_of(result.text), hex_of(expected)) << where;
                for (std::size_t capacity = expected.size() - 33; capacity < expected.size(); ++capacity) {
                    std::vector<unsigned char> out(expected.size() + 16, UNTOUCHED);
                    const code_pages::conversion_result kernel = code_pages::encode_single_byte(
                        *single, text.data(), text.size(), out.data(), capacity, true);
                    ASSERT_EQ(kernel.status, code_pages::conversion_status::insufficient_buffer) << where;
                    ASSERT_EQ(kernel.count, capacity) << where;
                    ASSERT_EQ(std::string(out.begin(), out.end()),
                              expected.substr(0, capacity) +
                                  std::string(out.size() - capacity, static_cast<char>(UNTOUCHED)))
                        << where << " capacity " << capacity;
                }
            }
        }
    }
}

// A block's units outside the blocks' small tables are written after the
// next block is encoded, and the last block's after the others: such a unit
// (™, or a surrogate pair that a block may cut) at every place of the first
// and last blocks of a text that ends on a whole block and of one that ends
// in a shorter block and single units, with a pair (or the mark alone,
// without the flag) in the same block, the one before or the one after,
// or none. Each text is filled with its length given and up to its zero.
TEST(CompositeCheck, UnitsLeftToTheFullTableAboutTheBlockAfterThem) {
    const std::u16string others[] = {u"\u2122", u"\U0001F600"};
    const std::u16string pair = u"e\u0301";
    const std::ptrdiff_t NO_PAIR = -1000;
    const std::ptrdiff_t pair_offsets[] = {NO_PAIR, -33, -32, -31, -2, 1, 2, 31, 32, 33};
    for (const DWORD flags : {static_cast<DWORD>(WC_COMPOSITECHECK), static_cast<DWORD>(0)}) {
        for (int page = 0; page < 3; ++page) {
            const std::string pair_alone = to_bytes(PAGES[page], flags, pair).text;
            for (const std::u16string& other : others) {
                const std::string other_alone = to_bytes(PAGES[page], flags, other).text;
                for (const std::size_t length : {std::size_t{256}, std::size_t{279}}) {
                    for (std::size_t place = 0; place + other.size() <= length; ++place) {
                        if (place == 72) {
                            place = length - 72;
                        }
                        for (const std::ptrdiff_t offset : pair_offsets) {
                            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(place) + offset;
                            const bool with_pair = offset != NO_PAIR;
                            if (with_pair && (at < 0 || static_cast<std::size_t>(at) + pair.size() > length ||
                                              (at + 2 > static_cast<std::ptrdiff_t>(place) &&
                                               static_cast<std::size_t>(at) < place + other.size()))) {
                                continue;
                            }
                            std::u16string text(length, u'ж');
                            text.replace(place, other.size(), other);
                            if (with_pair) {
                                text.replace(static_cast<std::size_t>(at), pair.size(), pair);
                            }
                            // The items in order, with ж between them.
                            std::string expected;
                            std::size_t next = 0;
                            const auto put = [&](std::size_t from, std::size_t units,
                                                 const std::string& bytes) {
                                expected += std::string(from - next, ZHE[page]) + bytes;
                                next = from + units;
                            };
                            if (with_pair && static_cast<std::size_t>(at) < place) {
                                put(static_cast<std::size_t>(at), pair.size(), pair_alone);
                            }
                            put(place, other.size(), other_alone);
                            if (with_pair && static_cast<std::size_t>(at) > place) {
                                put(static_cast<std::size_t>(at), pair.size(), pair_alone);
                            }
                            expected += std::string(length - next, ZHE[page]);
                            const bytes_result given = to_bytes(PAGES[page], flags, text);
                            const bytes_result terminated = to_bytes(PAGES[page], flags, text, -1);
                            if (given.sized != static_cast<int>(expected.size()) || given.text != expected ||
                                terminated.sized != static_cast<int>(expected.size()) + 1 ||
                                terminated.text != expected + std::string(1, '\0')) {
                                FAIL() << "cp " << PAGES[page] << " flags " << flags << " " << hex_of(other)
                                       << "at " << place << " of " << length << " pair at "
                                       << (with_pair ? at : -1) << ": sized " << given.sized << " and "
                                       << terminated.sized << ", gives " << hex_of(given.text)
                                       << "and up to the zero " << hex_of(terminated.text) << "expected "
                                       << hex_of(expected);
                            }
                        }
                    }
                }
            }
        }
    }
}

// Every unit through the composing blocks, at place unit % LENGTH of a text
// of ж long enough for them (nine blocks of 32, one of 16 and eight units),
// after a base that composes with many marks (a, or the Cyrillic е, in
// turn): the base and the unit give what the two give on their own (too
// short for the blocks), whether the unit is a mark that composes, one that
// does not, or a unit the blocks leave to the page's full table. With its
// length given, and up to its zero for every unit but the zero itself.
TEST(CompositeCheck, EveryUnitAfterABaseThroughTheBlocks) {
    constexpr std::size_t LENGTH = 9 * 32 + 16 + 8;
    for (int page = 0; page < 3; ++page) {
        int mismatches = 0;
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            const std::size_t at = unit % LENGTH;
            std::u16string text(LENGTH, u'ж');
            text[at] = static_cast<char16_t>(unit);
            if (at > 0) {
                text[at - 1] = unit % 2 == 0 ? u'a' : u'е';
            }
            const std::string alone =
                at == 0 ? to_bytes(PAGES[page], WC_COMPOSITECHECK, text.substr(0, 1)).text
                        : to_bytes(PAGES[page], WC_COMPOSITECHECK, text.substr(at - 1, 2)).text;
            const std::size_t before = at == 0 ? 0 : at - 1;
            const std::string expected =
                std::string(before, ZHE[page]) + alone + std::string(LENGTH - at - 1, ZHE[page]);
            const bytes_result given = to_bytes(PAGES[page], WC_COMPOSITECHECK, text);
            bool right = given.sized == static_cast<int>(expected.size()) && given.text == expected;
            if (unit != 0) {
                const bytes_result terminated = to_bytes(PAGES[page], WC_COMPOSITECHECK, text, -1);
                right = right && terminated.sized == static_cast<int>(expected.size()) + 1 &&
                        terminated.text == expected + std::string(1, '\0');
            }
            if (!right && ++mismatches <= 10) {
                ADD_FAILURE() << "cp " << PAGES[page] << " unit " << std::hex << unit << std::dec << " at "
                              << at << ": " << hex_of(given.text) << "expected " << hex_of(expected);
            }
        }
        EXPECT_EQ(mismatches, 0) << "cp " << PAGES[page];
    }
}

// Every case several times in one text of several chunks, with runs of ж of
// many lengths between them, against the same text written item by item.
TEST(CompositeCheck, ATextOfSeveralChunksAgreesItemByItem) {
    std::u16string text;
    std::string expected[3];
    std::uint32_t state = 866;
    while (text.size() < 5 * CHUNK) {
        for (const composite_case& c : CASES) {
            state = state * 1664525u + 1013904223u;
            // Mostly short runs, now and then one of a chunk or more.
            const std::size_t run = state >> 28 == 0 ? CHUNK + (state >> 8) % 64 : (state >> 8) % 700;
            text += std::u16string(run, u'ж') + c.text;
            const std::string bytes[] = {c.cp1251, c.cp866, c.koi8r};
            for (int page = 0; page < 3; ++page) {
                expected[page] += std::string(run, ZHE[page]) + bytes[page];
            }
        }
    }
    for (int page = 0; page < 3; ++page) {
        const bytes_result result = to_bytes(PAGES[page], WC_COMPOSITECHECK, text);
        EXPECT_EQ(result.sized, result.filled) << "cp " << PAGES[page];
        ASSERT_EQ(result.text, expected[page]) << "cp " << PAGES[page];
    }
}

// Sizing a text that ends at its zero finds the zero and the marks in the
// same turns of 64 units, aligned to 128 bytes: the text starting at every
// place of a turn, its zero at every place of the first turns, a pair whose
// mark starts a turn (its base ending the turn before) and a pair just
// before the zero; pairs past the zero, in the turn that holds it, count
// for nothing.
TEST(CompositeCheck, SizingATerminatedTextAboutTheTurnsOfItsSearch) {
    constexpr std::size_t TURN = 64;
    constexpr std::size_t LONGEST = 4 * TURN + 5;
    const std::u16string pair = u"\u0435\u0308";
    // Room to align the buffer, to start anywhere in a turn and to hold a
    // whole turn past the longest text.
    std::vector<char16_t> buffer(2 * TURN + LONGEST + 2 * TURN);
    const auto misalign = reinterpret_cast<std::uintptr_t>(buffer.data()) % (2 * TURN);
    char16_t* const aligned = buffer.data() + (misalign == 0 ? 0 : (2 * TURN - misalign) / 2);
    for (UINT page : PAGES) {
        for (std::size_t start = 0; start < TURN; ++start) {
            char16_t* const text = aligned + start;
            for (std::size_t length = 0; length <= LONGEST; ++length) {
                for (std::size_t k = 0; k < buffer.size(); ++k) {
                    buffer[k] = pair[k % 2];
                }
                std::fill(text, text + length, u'\u0436');
                text[length] = 0;
                std::size_t pairs = 0;
                // The mark at the first unit of the second turn.
                const std::size_t turn_mark = TURN - start;
                if (turn_mark < length) {
                    text[turn_mark - 1] = pair[0];
                    text[turn_mark] = pair[1];
                    ++pairs;
                }
                if (length >= 2 && (turn_mark >= length || length - 2 > turn_mark)) {
                    text[length - 2] = pair[0];
                    text[length - 1] = pair[1];
                    ++pairs;
                }
                ASSERT_EQ(
                    WideCharToMultiByte(page, WC_COMPOSITECHECK, text, -1, nullptr, 0, nullptr, nullptr),
                    static_cast<int>(length + 1 - pairs))
                    << "cp " << page << " start " << start << " length " << length;
            }
        }
    }
}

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
