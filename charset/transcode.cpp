/*
 * Converts text in two hops, code page to UTF-16 and UTF-16 to code page, calling the platform
 * once to measure and again to fill. decode_to_wide makes both calls itself. For encoding,
 * encoded_size measures, and its result must reach encode_from_wide with the same page and text,
 * or the block may not fit.
 */
#include "charset/transcode.h"

#include <climits>

#include "charset/block_size.h"

LPWSTR decode_to_wide(code_page_id source_cp, LPCSTR text) {
    const int n =
        MultiByteToWideChar(static_cast<UINT>(source_cp), MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    SIZE_T bytes = 0;
    // With length -1, n already counts the source's zero, so the block ends in two: "AB" gives n =
    // 3 and 4 units, 8 bytes.
    if (n <= 0 || !terminated_block_bytes(static_cast<DWORD>(n), sizeof(WCHAR), &bytes)) {
        return nullptr;
    }
    LPWSTR wide = static_cast<LPWSTR>(GlobalAlloc(GMEM_ZEROINIT, bytes));
    if (wide == nullptr) {
        return nullptr;
    }
    wide[n] = 0;
    // The sizing pass has accepted the text, so filling a block of exactly
    // that size converts it the same way.
    MultiByteToWideChar(static_cast<UINT>(source_cp), MB_ERR_INVALID_CHARS, text, -1, wide, n);
    return wide;
}

DWORD encoded_size(code_page_id destination_cp, LPCWSTR wide) {
    const int m = WideCharToMultiByte(static_cast<UINT>(destination_cp), encode_flags_for(destination_cp),
                                      wide, -1, nullptr, 0, nullptr, nullptr);
    SIZE_T bytes = 0;
    if (m <= 0 || !terminated_block_bytes(static_cast<DWORD>(m), 1, &bytes)) {
        return 0;
    }
    return static_cast<DWORD>(m);
}

LPSTR encode_from_wide(code_page_id destination_cp, LPCWSTR wide, DWORD m, DWORD* length) {
    *length = 0;
    SIZE_T bytes = 0;
    // Above INT_MAX, the cast of m to int below could not hold it.
    if (m == 0 || m > INT_MAX || !terminated_block_bytes(m, 1, &bytes)) {
        return nullptr;
    }
    LPSTR text = static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, bytes));
    if (text == nullptr) {
        return nullptr;
    }
    text[m] = 0;
    const int written =
        WideCharToMultiByte(static_cast<UINT>(destination_cp), encode_flags_for(destination_cp), wide, -1,
                            text, static_cast<int>(m), nullptr, nullptr);
    *length = written > 0 ? static_cast<DWORD>(written) : 0;
    return text;
}

DWORD encode_flags_for(code_page_id destination_cp) {
    // Windows rejects WC_COMPOSITECHECK for UTF-8 with ERROR_INVALID_FLAGS, so sizing would return
    // 0.
    return destination_cp == CP_UTF8 ? 0 : WC_COMPOSITECHECK;
}
