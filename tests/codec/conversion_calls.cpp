/*
 * Runs each conversion twice, first with a null buffer to get the count, then into a vector of
 * that count, and renders strings as hex for comparison. A failing call ends the run with its
 * error code and empty text, so a positive sized with filled 0 means the second call failed.
 */
#include "tests/codec/conversion_calls.h"

#include <cstdio>
#include <vector>

wide_result to_wide(UINT code_page, DWORD flags, const std::string& bytes, int length) {
    // For "ab", -2 becomes 2, while -1 passes through and the result, 3 units, includes the
    // terminator.
    const int n = length == -2 ? static_cast<int>(bytes.size()) : length;
    wide_result result{0, 0, ERROR_SUCCESS, {}};
    // Clears any code left on this thread by an earlier call.
    SetLastError(ERROR_SUCCESS);
    result.sized = MultiByteToWideChar(code_page, flags, bytes.c_str(), n, nullptr, 0);
    if (result.sized <= 0) {
        result.error = GetLastError();
        return result;
    }
    std::vector<WCHAR> buffer(static_cast<std::size_t>(result.sized));
    result.filled = MultiByteToWideChar(code_page, flags, bytes.c_str(), n, buffer.data(), result.sized);
    if (result.filled <= 0) {
        result.error = GetLastError();
        return result;
    }
    // The explicit count keeps zero units, including a converted terminator.
    result.text.assign(buffer.data(), static_cast<std::size_t>(result.filled));
    return result;
}

bytes_result to_bytes(UINT code_page, DWORD flags, const std::u16string& units, int length) {
    const int n = length == -2 ? static_cast<int>(units.size()) : length;
    bytes_result result{0, 0, ERROR_SUCCESS, {}};
    SetLastError(ERROR_SUCCESS);
    // CP_UTF8 requires both trailing pointers to be null.
    result.sized = WideCharToMultiByte(code_page, flags, units.c_str(), n, nullptr, 0, nullptr, nullptr);
    if (result.sized <= 0) {
        result.error = GetLastError();
        return result;
    }
    std::vector<char> buffer(static_cast<std::size_t>(result.sized));
    result.filled = WideCharToMultiByte(code_page, flags, units.c_str(), n, buffer.data(), result.sized,
                                        nullptr, nullptr);
    if (result.filled <= 0) {
        result.error = GetLastError();
        return result;
    }
    result.text.assign(buffer.data(), static_cast<std::size_t>(result.filled));
    return result;
}

std::string hex_of(const std::string& bytes) {
    std::string text;
    char digits[4];
    // Unsigned, since a negative char would sign-extend beyond two digits.
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        text += digits;
    }
    return text;
}

std::string hex_of(const std::u16string& units) {
    std::string text;
    // Holds four digits, a space and the zero: U+0416 gives "0416 ".
    char digits[6];
    for (char16_t u : units) {
        std::snprintf(digits, sizeof digits, "%04X ", static_cast<unsigned>(u));
        text += digits;
    }
    return text;
}
