// A plain UTF-8 decoder and encoder written only for the tests, straight from
// the Unicode standard: the decoder from the table of well-formed byte
// sequences (chapter 3, table "Well-Formed UTF-8 Byte Sequences"), the
// encoder from the table of bit distributions ("UTF-8 Bit Distribution").
// They are slow and obvious on purpose: they are the oracles the code page
// services are compared with, so they share no code, table or trick with
// them, nor with each other.
#ifndef CPCONV_TESTS_FUZZ_REFERENCE_UTF8_H
#define CPCONV_TESTS_FUZZ_REFERENCE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace reference_utf8 {

// Length of the well-formed sequence that starts at bytes[0], or 0 when none
// does. *prefix is then the length of the longest start of a well-formed
// sequence (the "maximal subpart"), at least 1 when n > 0.
std::size_t well_formed_length(const unsigned char* bytes, std::size_t n, std::size_t* prefix);

// True when all n bytes are a sequence of well-formed UTF-8 sequences.
bool is_valid(const unsigned char* bytes, std::size_t n);

// The UTF-16 code units of the n bytes. Each maximal ill-formed subpart
// becomes one U+FFFD, the practice the Unicode standard recommends.
std::vector<std::uint16_t> decode_to_utf16(const unsigned char* bytes, std::size_t n);

// True when the units hold no lone surrogate.
bool is_well_formed_utf16(const std::uint16_t* units, std::size_t n);

// The UTF-8 of the units, one code point at a time: a high surrogate
// followed by a low one is one code point, and any other surrogate becomes
// U+FFFD, as the conversion to UTF-8 writes them.
std::string encode_from_utf16(const std::u16string& units);

}  // namespace reference_utf8

#endif
