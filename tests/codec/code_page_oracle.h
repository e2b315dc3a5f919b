// What the tests expect of the code page engine, loaded from the file that
// make_code_page_oracle.py writes at build time from Python's codecs and
// from data/ (never from the generated tables).
#ifndef CPCONV_TESTS_PLATFORM_CODE_PAGE_ORACLE_H
#define CPCONV_TESTS_PLATFORM_CODE_PAGE_ORACLE_H

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"

struct expected_byte {
    unsigned char byte;
    bool mapped;  // false: the default character "?"
};

struct expected_page {
    std::array<WCHAR, 256> decode;
    std::vector<expected_byte> encode;  // 65,536 entries, one per UTF-16 unit
};

struct canonical_pair {
    WCHAR composite;
    WCHAR base;
    WCHAR mark;
};

struct utf8_vector {
    std::string bytes;
    bool valid;
    std::u16string replaced;  // one U+FFFD per maximal ill-formed subpart
};

struct code_page_oracle {
    std::map<UINT, expected_page> pages;  // by fixed code page: 1251, 866, 20866, 28595
    std::vector<canonical_pair> compositions;
    std::vector<utf8_vector> utf8;
};

// Loaded once; the test fails loudly if the file is missing or malformed.
const code_page_oracle& oracle();

#endif
