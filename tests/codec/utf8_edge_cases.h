// The one table of UTF-8 edge cases that the decoding tests share: each
// boundary code point of the table of well-formed byte sequences, each class
// of ill-formed input, and a few ordinary characters beside them. Written by
// hand from the Unicode standard (chapter 3, "Well-Formed UTF-8 Byte
// Sequences" and "U+FFFD Substitution of Maximal Subparts"), so that it is an
// oracle of its own, not derived from the code under test.
//
// Every case holds in any context that the tests give it: after nothing,
// ASCII or a whole character, and before nothing, ASCII or the lead byte of a
// character. No case holds a zero byte, so each one may also end a text of
// length -1.
#ifndef CPCONV_TESTS_PLATFORM_UTF8_EDGE_CASES_H
#define CPCONV_TESTS_PLATFORM_UTF8_EDGE_CASES_H

#include <string>
#include <vector>

struct utf8_edge_case {
    const char* name;
    std::string bytes;
    bool valid;
    // The strict result when valid; else the lenient one, one U+FFFD per
    // maximal ill-formed subpart.
    std::u16string units;
};

const std::vector<utf8_edge_case>& utf8_edge_cases();

#endif
