/*
 * Decodes UTF-8 or single-byte text to UTF-16 behind the Win32 signature: the code page is
 * resolved first, then the flags and then the arguments are checked, so a call wrong in several
 * ways reports the first of these.
 */
#include "platform/posix/code_page_kernels.h"
#include "platform/posix/conversion_call.h"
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
    // A null page means UTF-8, where MB_PRECOMPOSED therefore fails with ERROR_INVALID_FLAGS.
    if ((dwFlags & ~allowed) != 0) {
        return fail_with(ERROR_INVALID_FLAGS);
    }
    // -1 is the one negative length let through, and the output may not start at the input's own
    // address.
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && (lpWideCharStr == nullptr || static_cast<const void*>(lpMultiByteStr) ==
                                                             static_cast<const void*>(lpWideCharStr)))) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    const auto* in = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    const std::size_t n = input_units(lpMultiByteStr, cbMultiByte);
    // Capacity 0 asks only for the count.
    WCHAR* out = cchWideChar == 0 ? nullptr : lpWideCharStr;
    const auto capacity = static_cast<std::size_t>(cchWideChar);
    if (page == nullptr) {
        return finish(decode_utf8(in, n, out, capacity, (dwFlags & MB_ERR_INVALID_CHARS) != 0));
    }
    // MB_ERR_INVALID_CHARS is accepted for these pages but not passed on: with every byte
    // decodable there is nothing to reject.
    return finish(decode_single_byte(*page, in, n, out, capacity));
}
