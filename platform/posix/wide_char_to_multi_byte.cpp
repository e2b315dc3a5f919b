/*
 * Converts UTF-16 to a code page: the arguments are checked, the input length is settled, then one
 * encoder runs. A null page after resolve_code_page means UTF-8, and it decides both which flags
 * are allowed and which encoder is used. Encoder results go through finish, which gives the int
 * returned.
 */
#include "platform/posix/code_page_kernels.h"
#include "platform/posix/conversion_call.h"
#include "platform/win32.h"

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    using namespace code_pages;
    const single_byte_page* page = nullptr;
    if (!resolve_code_page(CodePage, &page)) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    const DWORD allowed = page == nullptr ? 0 : WC_COMPOSITECHECK;
    if ((dwFlags & ~allowed) != 0) {
        return fail_with(ERROR_INVALID_FLAGS);
    }
    // The default character is always the page's own "?", and nobody asks
    // whether it was used.
    if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    // Equal input and output pointers are refused, but only with a positive capacity; a counting
    // call may pass any output pointer, null included.
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && (lpMultiByteStr == nullptr || static_cast<const void*>(lpMultiByteStr) ==
                                                              static_cast<const void*>(lpWideCharStr)))) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    const std::size_t n = input_units(lpWideCharStr, cchWideChar);
    // Capacity 0 asks only for the count.
    auto* out = cbMultiByte == 0 ? nullptr : reinterpret_cast<unsigned char*>(lpMultiByteStr);
    // A negative cbMultiByte was refused above, so this cast cannot yield a huge capacity.
    const auto capacity = static_cast<std::size_t>(cbMultiByte);
    if (page == nullptr) {
        return finish(encode_utf8(lpWideCharStr, n, out, capacity));
    }
    return finish(
        encode_single_byte(*page, lpWideCharStr, n, out, capacity, (dwFlags & WC_COMPOSITECHECK) != 0));
}
