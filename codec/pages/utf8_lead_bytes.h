// What a lead byte of UTF-8 asks of the bytes after it, as the Unicode
// standard's table of well-formed byte sequences gives it: the sequence's
// length and the range of its second byte. For the loops of decode.cpp and
// the steps that the vector blocks take one sequence at a time; internal
// linkage, so that a file compiled for AVX2 never lends its copy to a file of
// a lower level.
#ifndef CPCONV_CODEC_PAGES_UTF8_LEAD_BYTES_H
#define CPCONV_CODEC_PAGES_UTF8_LEAD_BYTES_H

namespace code_pages {
namespace {

// Length of the sequence that lead byte b starts, and the range its second
// byte must lie in; 0 for a byte that cannot start a sequence of two bytes
// or more.
struct lead_byte {
    unsigned length;
    unsigned char second_low;
    unsigned char second_high;
};

inline lead_byte classify(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};  // below A0 would be overlong
    if (b == 0xED) return {3, 0x80, 0x9F};  // above 9F would be a surrogate
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};  // below 90 would be overlong
    if (b == 0xF4) return {4, 0x80, 0x8F};  // above 8F would pass U+10FFFF
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    return {0, 0, 0};
}

}  // namespace
}  // namespace code_pages

#endif
