// Runs of text converted many characters at a time: at the lower levels the
// characters that UTF-8 writes in one or two bytes (ASCII and
// U+0080..U+07FF: Russian, and the other alphabets of Europe), and in
// decoding with AVX2 every form. Each function stops at the first character
// its level does not take, at an ill-formed byte, or when fewer units remain
// than its step needs, and reports how far it got; the caller goes on unit
// by unit from there and calls it again.
#ifndef CPCONV_CODEC_SCALAR_UTF8_RUNS_H
#define CPCONV_CODEC_SCALAR_UTF8_RUNS_H

#include <cstddef>

namespace code_pages {

struct run_progress {
    std::size_t read;     // input units taken
    std::size_t written;  // output units written, or counted
};

// UTF-8 to UTF-16. With a null out it only counts; otherwise it writes no
// more than capacity units. It stops before a character that does not fit.
run_progress decode_short_run(const unsigned char* in, std::size_t n, char16_t* out, std::size_t capacity);

// UTF-16 to UTF-8, the same way.
run_progress encode_short_run(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity);

}  // namespace code_pages

#endif
