/*
 * Checks a call's arguments, then decodes through the UTF-8 kernel when page is null and through
 * the page's table otherwise. Texts of known length and zero-terminated ones share the convert
 * lambda, and finish takes the result of either.
 */
#include <cstdint>

#include "platform/posix/code_pages/kernels.h"
#include "platform/posix/code_pages/conversion_call.h"
#include "platform/posix/code_pages/terminated_text.h"
#include "platform/win32.h"

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    using namespace code_pages;
    const single_byte_page* page = nullptr;
    if (!resolve_code_page(CodePage, &page)) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    // MB_PRECOMPOSED changes nothing here: every byte of the three pages
    // decodes to one precomposed character.
    const DWORD allowed = page == nullptr ? MB_ERR_INVALID_CHARS : MB_ERR_INVALID_CHARS | MB_PRECOMPOSED;
    if ((dwFlags & ~allowed) != 0) {
        return fail_with(ERROR_INVALID_FLAGS);
    }
    // A length of -1 means that the text ends at its zero; a negative capacity must stop here,
    // before the cast to size_t makes it huge.
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && (lpWideCharStr == nullptr || static_cast<const void*>(lpMultiByteStr) ==
                                                             static_cast<const void*>(lpWideCharStr)))) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    // Capacity 0 asks only for the count.
    WCHAR* out = cchWideChar == 0 ? nullptr : lpWideCharStr;
    const auto capacity = static_cast<std::size_t>(cchWideChar);
    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    // The capacity decides, not the text's length: from 8,388,608 units of two bytes on. A sizing
    // call has capacity 0 and so never streams.
    const bool stream = capacity * sizeof(WCHAR) >= STREAM_FROM_BYTES;
    auto convert = [&](const char* text, std::size_t n, std::uint64_t done) {
        const auto* in = reinterpret_cast<const unsigned char*>(text);
        WCHAR* const to = out == nullptr ? nullptr : out + done;
        // done counts the units of earlier pieces. When sizing it passes the capacity of 0, and
        // the subtraction would wrap.
        const std::size_t room = out == nullptr ? 0 : capacity - done;
        return page == nullptr ? decode_utf8(in, n, to, room, strict)
                               : decode_single_byte(*page, in, n, to, room, stream);
    };
    if (cbMultiByte != -1) {
        return finish(convert(lpMultiByteStr, static_cast<std::size_t>(cbMultiByte), 0));
    }
    // A UTF-8 sequence ends before any byte that is not a continuation byte;
    // a single-byte page may be cut anywhere.
    auto cut_before = [page](const char* text, std::size_t at) {
        // For D0 90 the cut may fall before D0 (masked C0) but not before 90 (masked 80), which
        // would split one character into two ill-formed pieces.
        return page != nullptr || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    };
    return finish(convert_terminated(lpMultiByteStr, cut_before, convert));
}
