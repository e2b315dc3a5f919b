// The two conversion calls as the transcoder makes them: a sizing call, then
// a filling call into a buffer of exactly the counted size (so that the
// sanitizer build catches any write past it). Both results are kept, so a
// test can check that they agree.
#ifndef CPCONV_TESTS_PLATFORM_CONVERSION_CALLS_H
#define CPCONV_TESTS_PLATFORM_CONVERSION_CALLS_H

#include <string>

#include "platform/win32.h"

struct wide_result {
    int sized;
    int filled;
    DWORD error;  // GetLastError after a call that returned 0
    std::u16string text;
};

struct bytes_result {
    int sized;
    int filled;
    DWORD error;
    std::string text;
};

// length -2 stands for the whole string as a positive length.
wide_result to_wide(UINT code_page, DWORD flags, const std::string& bytes, int length = -2);
bytes_result to_bytes(UINT code_page, DWORD flags, const std::u16string& units, int length = -2);

std::string hex_of(const std::string& bytes);
std::string hex_of(const std::u16string& units);

#endif
