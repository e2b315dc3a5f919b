// Long texts, where the conversion takes its fast paths: sixteen bytes or
// eight units per step in UTF-8, sixteen units per step into a single-byte
// page, and texts of length -1 converted a piece of 32 Ki units at a time.
// Each case puts one awkward character (or ill-formed byte) at every position
// of a window of ordinary text, so that it meets every step at every offset,
// and at the seams between pieces.
//
// Oracles: the compiler's own UTF-8 and UTF-16 for the same literal text,
// the shared table of UTF-8 edge cases, the bytes of each item to encode
// written out by hand from the published tables, and for length -1 the same
// call with the length given.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/terminated_text.h"
#include "platform/win32.h"
#include "tests/fuzz/reference_utf8.h"
#include "tests/codec/conversion_calls.h"
#include "tests/codec/utf8_edge_cases.h"

namespace {

// One sentence twice over, in both forms; every character below U+0800.
const char16_t WIDE_SENTENCE[] =
    u"Съешь же ещё этих мягких французских булок, да выпей чаю. The quick brown fox jumps over 13 lazy "
    u"dogs. ";
const char UTF8_SENTENCE[] =
    "Съешь же ещё этих мягких французских булок, да выпей чаю. The quick brown fox jumps over 13 lazy dogs. ";

std::u16string wide_text(std::size_t repeats) {
    std::u16string text;
    for (std::size_t i = 0; i < repeats; ++i) {
        text += WIDE_SENTENCE;
    }
    return text;
}

std::string utf8_text(std::size_t repeats) {
    std::string text;
    for (std::size_t i = 0; i < repeats; ++i) {
        text += UTF8_SENTENCE;
    }
    return text;
}

// Byte offset of character `chars` of a UTF-8 text.
std::size_t utf8_offset(const std::string& text, std::size_t chars) {
    std::size_t offset = 0;
    for (std::size_t seen = 0; offset < text.size(); ++offset) {
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80 && seen++ == chars) {
            break;
        }
    }
    return offset;
}

class LongUtf8Decoding : public testing::TestWithParam<utf8_edge_case> {};

TEST_P(LongUtf8Decoding, AnItemAtEveryPositionOfAWindow) {
    const utf8_edge_case& item = GetParam();
    const std::string bytes = utf8_text(3);
    const std::u16string units = wide_text(3);
    for (std::size_t at = 0; at < 120; ++at) {
        const std::size_t offset = utf8_offset(bytes, at);
        const std::string text = bytes.substr(0, offset) + item.bytes + bytes.substr(offset);
        const std::u16string expected = units.substr(0, at) + item.units + units.substr(at);
        for (int length : {-2, -1}) {
            const wide_result strict = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, text, length);
            const wide_result lenient = to_wide(CP_UTF8, 0, text, length);
            const std::u16string terminator(length == -1 ? 1 : 0, u'\0');
            if (item.valid) {
                ASSERT_EQ(hex_of(strict.text), hex_of(expected + terminator))
                    << "at " << at << ", length " << length;
            } else {
                ASSERT_EQ(strict.sized, 0) << "at " << at;
                ASSERT_EQ(strict.error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
            }
            ASSERT_EQ(hex_of(lenient.text), hex_of(expected + terminator))
                << "at " << at << ", length " << length;
            ASSERT_EQ(lenient.sized, lenient.filled);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Items, LongUtf8Decoding, testing::ValuesIn(utf8_edge_cases()),
                         [](const testing::TestParamInfo<utf8_edge_case>& info) { return info.param.name; });

struct encode_item {
    const char* name;
    std::u16string units;
    std::string utf8;
    // The bytes of 1251, 866 and KOI8-R, from their published tables and
    // the project's rules for what a page lacks.
    std::string cp1251;
    std::string cp866;
    std::string koi8r;
};

const encode_item ENCODE_ITEMS[] = {
    {"u0080", u"\u0080", "\xC2\x80", "?", "?", "?"},
    {"u07ff", u"\u07FF", "\xDF\xBF", "?", "?", "?"},
    {"u0800", u"\u0800", "\xE0\xA0\x80", "?", "?", "?"},
    {"em_dash", u"\u2014", "\xE2\x80\x94", "\x97", "-", "-"},
    {"guillemet", u"\u00AB", "\xC2\xAB", "\xAB", "<", "<"},
    {"yo_composed", u"\u0451", "\xD1\x91", "\xB8", "\xF1", "\xA3"},
    {"yo_decomposed", u"\u0435\u0308", "\xD0\xB5\xCC\x88", "\xB8", "\xF1", "\xA3"},
    {"e_acute_decomposed", u"e\u0301", "e\xCC\x81", "e", "e", "e"},
    {"outside_bmp", u"\U0001F600", "\xF0\x9F\x98\x80", "??", "??", "??"},
    {"lone_high_surrogate", u"\xD83D", "\xEF\xBF\xBD", "?", "?", "?"},
    {"lone_low_surrogate", u"\xDE00", "\xEF\xBF\xBD", "?", "?", "?"},
    {"uffff", u"\uFFFF", "\xEF\xBF\xBF", "?", "?", "?"},
};

// The sentence in each single-byte page, from its published table: ASCII,
// the small letters а..я, ё, and the one capital, С.
std::string sentence_in(UINT code_page) {
    // KOI8-R orders the small letters by the Latin alphabet.
    static const unsigned char KOI8R_SMALL[32] = {
        0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xD6, 0xDA, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0,
        0xD2, 0xD3, 0xD4, 0xD5, 0xC6, 0xC8, 0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1};
    const std::u16string sentence = WIDE_SENTENCE;
    std::string bytes;
    for (char16_t unit : sentence) {
        unsigned byte = unit;
        if (unit == u'ё') {
            byte = code_page == 1251 ? 0xB8 : code_page == 866 ? 0xF1 : 0xA3;
        } else if (unit == u'С') {
            byte = code_page == 1251 ? 0xD1 : code_page == 866 ? 0x91 : 0xF3;
        } else if (unit >= u'а' && unit <= u'я') {
            const unsigned letter = unit - 0x0430u;
            byte = code_page == 1251  ? 0xE0 + letter
                   : code_page == 866 ? (letter < 16 ? 0xA0 + letter : 0xE0 + letter - 16)
                                      : KOI8R_SMALL[letter];
        }
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

class LongEncoding : public testing::TestWithParam<encode_item> {};

TEST_P(LongEncoding, AnItemAtEveryPositionOfAWindow) {
    const encode_item& item = GetParam();
    const std::u16string units = wide_text(2);
    const std::size_t sentence = std::u16string(WIDE_SENTENCE).size();
    const struct {
        UINT code_page;
        DWORD flags;
        std::string text;
        const std::string& item;
    } pages[] = {{CP_UTF8, 0, utf8_text(2), item.utf8},
                 {1251, WC_COMPOSITECHECK, sentence_in(1251) + sentence_in(1251), item.cp1251},
                 {866, WC_COMPOSITECHECK, sentence_in(866) + sentence_in(866), item.cp866},
                 {20866, WC_COMPOSITECHECK, sentence_in(20866) + sentence_in(20866), item.koi8r}};
    for (const auto& page : pages) {
        for (std::size_t at = 0; at < sentence; ++at) {
            const std::u16string text = units.substr(0, at) + item.units + units.substr(at);
            const std::size_t offset = page.code_page == CP_UTF8 ? utf8_offset(page.text, at) : at;
            const std::string expected = page.text.substr(0, offset) + page.item + page.text.substr(offset);
            for (int length : {-2, -1}) {
                const bytes_result result = to_bytes(page.code_page, page.flags, text, length);
                const std::string terminator(length == -1 ? 1 : 0, '\0');
                ASSERT_EQ(hex_of(result.text), hex_of(expected + terminator))
                    << "page " << page.code_page << ", at " << at << ", length " << length;
                ASSERT_EQ(result.sized, result.filled);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Items, LongEncoding, testing::ValuesIn(ENCODE_ITEMS),
                         [](const testing::TestParamInfo<encode_item>& info) { return info.param.name; });

// The fast steps store sixteen units or bytes at a time, more than they keep;
// a buffer larger than the result must still keep every byte past it.
TEST(LongText, ABufferLargerThanTheResultKeepsWhatLiesPastIt) {
    for (std::size_t chars = 1; chars < 200; ++chars) {
        const std::u16string units = wide_text(2).substr(0, chars);
        const std::string bytes = utf8_text(2).substr(0, utf8_offset(utf8_text(2), chars));
        const int length_in_bytes = static_cast<int>(bytes.size());

        std::u16string wide(chars + 64, u'\xA5A5');
        const int decoded = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length_in_bytes,
                                                &wide[0], chars + 64);
        ASSERT_EQ(decoded, static_cast<int>(chars));
        ASSERT_EQ(hex_of(wide), hex_of(units + std::u16string(64, u'\xA5A5'))) << chars << " characters";

        std::string narrow(bytes.size() + 64, '\xA5');
        const int encoded = WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(chars), &narrow[0],
                                                length_in_bytes + 64, nullptr, nullptr);
        ASSERT_EQ(encoded, length_in_bytes);
        ASSERT_EQ(hex_of(narrow), hex_of(bytes + std::string(64, '\xA5'))) << chars << " characters";
    }
}

// Pieces of a text of length -1 hold 32 Ki units; the cut must never split
// what belongs together, and the terminator may fall on either side of it.
constexpr std::size_t PIECE = code_pages::PIECE_UNITS;

TEST(TerminatedText, DecodingAcrossTheCutBetweenPieces) {
    const std::string filler(PIECE + 64, 'a');
    const char* const items[] = {"\xD0\x96", "\xE2\x80\x94", "\xF0\x9F\x98\x80",
                                 "\xE2\x82", "\x80\x80",     "\xD0"};
    for (const char* item : items) {
        for (std::size_t at = PIECE - 6; at <= PIECE + 2; ++at) {
            const std::string text = filler.substr(0, at) + item + filler.substr(at);
            for (DWORD flags : {DWORD{0}, DWORD{MB_ERR_INVALID_CHARS}}) {
                for (UINT code_page : {UINT{CP_UTF8}, UINT{1251}}) {
                    const wide_result whole =
                        to_wide(code_page, flags, text.c_str(), static_cast<int>(text.size()) + 1);
                    const wide_result pieces = to_wide(code_page, flags, text, -1);
                    ASSERT_EQ(pieces.sized, whole.sized) << hex_of(std::string(item)) << " at " << at;
                    ASSERT_EQ(hex_of(pieces.text), hex_of(whole.text))
                        << hex_of(std::string(item)) << " at " << at;
                }
            }
        }
    }
}

TEST(TerminatedText, EncodingAcrossTheCutBetweenPieces) {
    const std::u16string filler(PIECE + 200, u'ж');
    const std::u16string items[] = {u"\U0001F600", u"e\u0301", u"\u0435\u0308", u"\xD83D", u"\u0301",
                                    // More marks in a row than the cut looks back over.
                                    u"e" + std::u16string(code_pages::CUT_SEARCH + 36, u'\u0301')};
    for (const std::u16string& item : items) {
        for (std::size_t at = PIECE - 6; at <= PIECE + 2; ++at) {
            const std::u16string text = filler.substr(0, at) + item + filler.substr(at);
            for (UINT code_page : {UINT{CP_UTF8}, UINT{1251}, UINT{866}, UINT{20866}}) {
                const DWORD flags = code_page == CP_UTF8 ? 0 : WC_COMPOSITECHECK;
                const bytes_result whole =
                    to_bytes(code_page, flags, text + u'\0', static_cast<int>(text.size()) + 1);
                const bytes_result pieces = to_bytes(code_page, flags, text, -1);
                ASSERT_EQ(pieces.sized, whole.sized)
                    << hex_of(item) << " at " << at << ", page " << code_page;
                ASSERT_EQ(hex_of(pieces.text), hex_of(whole.text)) << hex_of(item) << " at " << at;
            }
        }
    }
}

// The search for the zero unit reads aligned blocks and turns of many units:
// a zero at every place of them, from every start up to past a turn's
// alignment, with the limit before, at and after the zero, against the same
// search unit by unit.
TEST(TerminatedText, TheZeroUnitAtEveryPlaceOfTheSearchSteps) {
    constexpr std::size_t STARTS = 80;  // units: more than a 128-byte alignment and a 32-byte block
    constexpr std::size_t SPAN = 3 * 64 + 16;
    alignas(128) char16_t units[STARTS + SPAN + 64];
    for (char16_t& unit : units) {
        unit = u'ж';
    }
    auto unit_by_unit = [](const char16_t* text, std::size_t limit) {
        std::size_t i = 0;
        while (i < limit && text[i] != 0) {
            ++i;
        }
        return i;
    };
    for (std::size_t start = 0; start < STARTS; ++start) {
        for (std::size_t zero = 0; zero <= SPAN; ++zero) {
            // zero == SPAN: no zero among the units searched.
            if (zero < SPAN) {
                units[start + zero] = 0;
            }
            for (std::size_t limit : {zero, zero + 1, zero + 17, std::size_t{SPAN}}) {
                ASSERT_EQ(code_pages::units_before_zero(units + start, limit),
                          unit_by_unit(units + start, limit))
                    << "start " << start << ", zero at " << zero << ", limit " << limit;
            }
            units[start + zero] = u'ж';
        }
    }
}

// The UTF-8 sizing of a terminated text counts in aligned turns of 64
// units and finds surrogate pairs by lanes, one turn to the next: each item
// at every place of three turns, from every start up to past a turn's
// alignment, with the zero right after it or at the end, against the
// reference.
TEST(TerminatedText, Utf8SizingOfEachItemAtEveryPlaceOfTheTurns) {
    constexpr std::size_t STARTS = 72;
    constexpr std::size_t SPAN = 3 * 64 + 8;
    const std::u16string items[] = {u"\U0001F600",         u"\xD83D",   u"\xDE00",       u"\xDE00\xD83D",
                                    u"\xD83D\xD83D\xDE00", u"\x7F\x80", u"\u07FF\u0800", u"\uFFFF"};
    alignas(128) char16_t units[STARTS + SPAN + 16];
    for (const std::u16string& item : items) {
        for (std::size_t start = 0; start < STARTS; ++start) {
            for (std::size_t at = 0; at + item.size() <= SPAN; ++at) {
                for (const bool zero_after : {true, false}) {
                    std::u16string text = std::u16string(at, u'ж') + item;
                    if (!zero_after) {
                        text += std::u16string(SPAN - text.size(), u'a');
                    }
                    std::copy(text.begin(), text.end(), units + start);
                    units[start + text.size()] = 0;
                    const int sized =
                        WideCharToMultiByte(CP_UTF8, 0, units + start, -1, nullptr, 0, nullptr, nullptr);
                    ASSERT_EQ(sized, static_cast<int>(reference_utf8::encode_from_utf16(text).size() + 1))
                        << hex_of(item) << " at " << at << ", start " << start
                        << (zero_after ? ", zero after" : "");
                }
            }
        }
    }
}

// Each 16-bit lane of the sum gives up at most 8 a turn of 64 units: texts
// long enough for many sums, of ASCII (the most it gives up), with pairs
// between, sized as with their length.
TEST(TerminatedText, Utf8SizingOfTextsOfManySums) {
    for (const std::u16string& every :
         {std::u16string(u"a"), std::u16string(u"aaaaaaa\U0001F600"), std::u16string(u"\u0416a")}) {
        std::u16string text;
        while (text.size() < (std::size_t{1} << 20)) {
            text += every;
        }
        const int sized = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        ASSERT_EQ(sized, static_cast<int>(reference_utf8::encode_from_utf16(text).size() + 1))
            << hex_of(every);
    }
}

// The UTF-8 steps ask for the units one piece ahead of those they read, so
// near the end of a long text they ask for memory past it. The texts below
// are of several pieces, with their zero the last unit before a long
// unmapped region, at the end of a readable mapping of them.
struct guarded_end {
    void* mapping;
    std::size_t length;
    char* end;  // the first byte nobody may read
};

guarded_end map_before_guard(std::size_t usable_bytes, std::size_t guard_bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t usable = (usable_bytes + page - 1) / page * page;
    const std::size_t guard = (guard_bytes + page - 1) / page * page;
    void* mapping = mmap(nullptr, usable + guard, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED || mprotect(static_cast<char*>(mapping) + usable, guard, PROT_NONE) != 0) {
        return {nullptr, 0, nullptr};
    }
    return {mapping, usable + guard, static_cast<char*>(mapping) + usable};
}

// Encoding converts like the same text given with its length, sized and
// filled, whether it ends in ASCII, letters or dashes, at every place of a
// step of 32 units.
TEST(TerminatedText, ALongTextRightBeforeUnmappedMemory) {
    const guarded_end guarded = map_before_guard(4 * PIECE * sizeof(char16_t), 2 * PIECE * sizeof(char16_t));
    ASSERT_NE(guarded.mapping, nullptr);
    char16_t* const end = reinterpret_cast<char16_t*>(guarded.end);
    const std::u16string sentence = WIDE_SENTENCE;
    for (const char16_t last : {u'a', u'ж', u'\u2014'}) {
        for (std::size_t tail = 1; tail <= 33; ++tail) {
            std::u16string text;
            while (text.size() < 3 * PIECE) {
                text += sentence;
            }
            text += std::u16string(tail, last);
            char16_t* const start = end - text.size() - 1;
            text.copy(start, text.size());
            end[-1] = 0;
            const std::string expected = reference_utf8::encode_from_utf16(text) + '\0';
            const int sized = WideCharToMultiByte(CP_UTF8, 0, start, -1, nullptr, 0, nullptr, nullptr);
            ASSERT_EQ(sized, static_cast<int>(expected.size()))
                << "last " << hex_of(std::u16string(1, last)) << ", tail " << tail;
            std::string filled(expected.size(), '\x5A');
            ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, start, -1, filled.data(), sized, nullptr, nullptr),
                      sized);
            ASSERT_EQ(filled, expected) << "last " << hex_of(std::u16string(1, last)) << ", tail " << tail;
        }
    }
    munmap(guarded.mapping, guarded.length);
}

std::u16string reference_decoding(const std::string& bytes) {
    const std::vector<std::uint16_t> units =
        reference_utf8::decode_to_utf16(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return std::u16string(units.begin(), units.end());
}

// Decoding, strict and lenient, sizes and fills as the reference decodes,
// with a form of each length or an ill-formed sequence ending at every place
// of a group of 64 bytes before the zero, the bytes after it letters and
// ASCII.
TEST(TerminatedText, ALongUtf8TextRightBeforeUnmappedMemory) {
    constexpr std::size_t GROUP = 64;
    const guarded_end guarded = map_before_guard(4 * PIECE, 2 * PIECE);
    ASSERT_NE(guarded.mapping, nullptr);
    std::string filler;
    while (filler.size() < 3 * PIECE) {
        filler += UTF8_SENTENCE;
    }
    const std::u16string filler_units = reference_decoding(filler);
    const std::string sentences = utf8_text(2);
    const char* const items[] = {"\xD0\x96", "\xE2\x80\x94", "\xF0\x9F\x98\x80",
                                 // A lead alone, a lone continuation, a form cut short,
                                 // a surrogate, an overlong form.
                                 "\xD0", "\x80", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF"};
    for (const char* item : items) {
        for (std::size_t after = 0; after <= GROUP; ++after) {
            // Whole characters of the sentences, as close to `after` bytes as
            // they come.
            const std::string tail = sentences.substr(0, utf8_offset(sentences, after));
            const std::string rest = item + tail;
            const std::string text = filler + rest;
            char* const start = guarded.end - text.size() - 1;
            text.copy(start, text.size());
            guarded.end[-1] = 0;
            const std::u16string expected = filler_units + reference_decoding(rest) + u'\0';
            const bool valid =
                reference_utf8::is_valid(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
            for (const DWORD flags : {DWORD{MB_ERR_INVALID_CHARS}, DWORD{0}}) {
                const int sized = MultiByteToWideChar(CP_UTF8, flags, start, -1, nullptr, 0);
                if (flags != 0 && !valid) {
                    ASSERT_EQ(sized, 0) << hex_of(std::string(item)) << ", " << tail.size() << " after";
                    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
                    continue;
                }
                ASSERT_EQ(sized, static_cast<int>(expected.size()))
                    << hex_of(std::string(item)) << ", " << tail.size() << " after, flags " << flags;
                std::u16string filled(expected.size(), u'\x5A5A');
                ASSERT_EQ(MultiByteToWideChar(CP_UTF8, flags, start, -1, &filled[0], sized), sized);
                // Compared whole, the place of the first difference shown:
                // hex strings of 96 KiB per case would take seconds.
                const auto differ = std::mismatch(filled.begin(), filled.end(), expected.begin());
                ASSERT_TRUE(differ.first == filled.end())
                    << hex_of(std::string(item)) << ", " << tail.size() << " after, flags " << flags
                    << ": unit " << (differ.first - filled.begin()) << " is "
                    << hex_of(std::u16string(1, *differ.first)) << ", not "
                    << hex_of(std::u16string(1, *differ.second));
            }
        }
    }
    munmap(guarded.mapping, guarded.length);
}

TEST(TerminatedText, TheTerminatorNextToTheCut) {
    for (std::size_t length = PIECE - 3; length <= PIECE + 3; ++length) {
        const std::string bytes(length, 'b');
        const std::u16string units(length, u'ж');
        ASSERT_EQ(to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, -1).text.size(), length + 1);
        ASSERT_EQ(to_wide(866, 0, bytes, -1).text.size(), length + 1);
        ASSERT_EQ(to_bytes(CP_UTF8, 0, units, -1).text.size(), 2 * length + 1);
        ASSERT_EQ(to_bytes(1251, WC_COMPOSITECHECK, units, -1).text.size(), length + 1);
    }
}

}  // namespace
