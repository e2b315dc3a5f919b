#include "charset/code_page_names.h"

#include <gtest/gtest.h>

namespace {

struct name_case {
    const char* name;
    code_page_id expected;
};

const name_case NAME_CASES[] = {
    // The four names, in every case mix that folding must accept.
    {"DOS", 1},
    {"dos", 1},
    {"Dos", 1},
    {"dOs", 1},
    {"KOI8", 20866},
    {"koi8", 20866},
    {"Koi8", 20866},
    {"UTF8", 65001},
    {"utf8", 65001},
    {"Utf8", 65001},
    {"CP_1251", 0},
    {"cp_1251", 0},
    {"Cp_1251", 0},
    // Near misses: the names are whole words, not patterns.
    {"UTF-8", CODE_PAGE_UNKNOWN},
    {"utf-8", CODE_PAGE_UNKNOWN},
    {"KOI8-R", CODE_PAGE_UNKNOWN},
    {"KOI8R", CODE_PAGE_UNKNOWN},
    {"CP1251", CODE_PAGE_UNKNOWN},
    {"1251", CODE_PAGE_UNKNOWN},
    {"CP-1251", CODE_PAGE_UNKNOWN},
    {"866", CODE_PAGE_UNKNOWN},
    {"OEM", CODE_PAGE_UNKNOWN},
    // No trimming and no prefix match.
    {" DOS", CODE_PAGE_UNKNOWN},
    {"DOS ", CODE_PAGE_UNKNOWN},
    {"DO", CODE_PAGE_UNKNOWN},
    {"DOSS", CODE_PAGE_UNKNOWN},
    {"UTF", CODE_PAGE_UNKNOWN},
    {"CP_12510", CODE_PAGE_UNKNOWN},
    {"", CODE_PAGE_UNKNOWN},
    // Only A..Z fold: '_' + 0x20 is DEL (octal 177), which must not match,
    // and a byte from 0x80 up is compared as it stands, whatever a locale
    // would say.
    {"CP\1771251", CODE_PAGE_UNKNOWN},
    {"\xC4\xCE\xD1", CODE_PAGE_UNKNOWN},  // "ДОС" in 1251
    {"DOS\x80", CODE_PAGE_UNKNOWN},
    {"\xD5TF8", CODE_PAGE_UNKNOWN},
    {"utf8\xFF", CODE_PAGE_UNKNOWN},
};

TEST(CodePageByName, ResolvesExactlyTheFourNamesWithAsciiCaseFolding) {
    for (const name_case& c : NAME_CASES) {
        EXPECT_EQ(code_page_by_name(c.name), c.expected) << "name \"" << c.name << "\"";
    }
}

TEST(CodePageByName, NoNameIsUnknown) {
    EXPECT_EQ(code_page_by_name(nullptr), CODE_PAGE_UNKNOWN);
}

// Every single byte in place of each letter of each name: only the letter
// itself and its other ASCII case may match.
TEST(CodePageByName, EveryByteInEveryPositionMatchesOnlyItsOwnLetter) {
    const name_case names[] = {{"DOS", 1}, {"KOI8", 20866}, {"UTF8", 65001}, {"CP_1251", 0}};
    for (const name_case& row : names) {
        const std::string name = row.name;
        for (std::size_t at = 0; at < name.size(); ++at) {
            for (int byte = 1; byte < 256; ++byte) {
                std::string probe = name;
                probe[at] = static_cast<char>(byte);
                const char letter = name[at];
                const bool same = byte == static_cast<unsigned char>(letter) ||
                                  (letter >= 'A' && letter <= 'Z' && byte == letter + 0x20);
                EXPECT_EQ(code_page_by_name(probe.c_str()), same ? row.expected : CODE_PAGE_UNKNOWN)
                    << row.name << " with byte " << byte << " at " << at;
            }
        }
    }
}

}  // namespace
