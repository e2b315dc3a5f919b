// The code page services called the way the fuzz targets need them: every
// filling call is made twice, into a heap buffer of exactly the capacity (so
// that AddressSanitizer sees a write past it) and into a buffer with guard
// units behind the capacity (so that the plain replay build sees it too).
// Each helper aborts through FUZZ_CHECK when a property breaks.
#ifndef CPCONV_TESTS_FUZZ_CHECKED_CALLS_H
#define CPCONV_TESTS_FUZZ_CHECKED_CALLS_H

#include <cstddef>
#include <vector>

#include "platform/win32.h"

namespace checked_calls {

// The outcome of a sizing pass and, when it succeeded, of the filling pass.
template <typename Unit>
struct conversion {
    bool ok;
    std::vector<Unit> units;  // the filled units, the count of the sizing pass
};

// MultiByteToWideChar(code_page, flags, bytes, length, ...): the sizing pass,
// the filling pass at exactly its count, and filling passes at the smaller
// capacities count - 1 and one chosen by selector, which must fail with
// ERROR_INSUFFICIENT_BUFFER and write nothing past their capacity. A failing
// sizing pass must leave ERROR_NO_UNICODE_TRANSLATION.
conversion<WCHAR> decode(UINT code_page, DWORD flags, const char* bytes, int length, unsigned selector);

// The same for WideCharToMultiByte, without a default character.
conversion<char> encode(UINT code_page, DWORD flags, const WCHAR* units, int length, unsigned selector);

// The same calls on the text up to its first zero, with length -1 on a copy
// that ends right before a page that may not be read, and with the explicit
// length on a copy that ends where its heap block ends and starts off the
// block's alignment by a number of units that selector picks: the two must
// agree.
conversion<WCHAR> decode_terminated(UINT code_page, DWORD flags, const std::vector<char>& text,
                                    unsigned selector);
conversion<char> encode_terminated(UINT code_page, DWORD flags, const std::vector<WCHAR>& text,
                                   unsigned selector);

}  // namespace checked_calls

#endif
