// MultiByteToWideChar and WideCharToMultiByte over the codec: the flags,
// the checks of the arguments, the last error and the int they return.
#include "platform/posix/code_pages.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "codec/codec.h"
#include "codec/terminated_text.h"
#include "platform/win32.h"

namespace code_pages {

bool resolve_code_page(UINT code_page, const single_byte_page** page) {
    switch (code_page) {
        case CP_ACP:
        case 1251:
            *page = &CP1251_PAGE;
            return true;
        case CP_OEMCP:
        case 866:
            *page = &CP866_PAGE;
            return true;
        case 20866:
            *page = &KOI8R_PAGE;
            return true;
        case CP_UTF8:
            *page = nullptr;
            return true;
        default:
            return false;
    }
}

int fail_with(DWORD error) {
    SetLastError(error);
    return 0;
}

int finish(conversion_result result) {
    switch (result.status) {
        case conversion_status::invalid_input:
            return fail_with(ERROR_NO_UNICODE_TRANSLATION);
        case conversion_status::insufficient_buffer:
            return fail_with(ERROR_INSUFFICIENT_BUFFER);
        case conversion_status::ok:
            break;
    }
    if (result.count > static_cast<std::uint64_t>(INT_MAX)) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    return static_cast<int>(result.count);
}

}  // namespace code_pages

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
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && (lpWideCharStr == nullptr || static_cast<const void*>(lpMultiByteStr) ==
                                                             static_cast<const void*>(lpWideCharStr)))) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    // Capacity 0 asks only for the count.
    WCHAR* out = cchWideChar == 0 ? nullptr : lpWideCharStr;
    const auto capacity = static_cast<std::size_t>(cchWideChar);
    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    const bool stream = capacity * sizeof(WCHAR) >= stream_from_bytes();
    auto convert = [&](const char* text, std::size_t n, std::uint64_t done) {
        const auto* in = reinterpret_cast<const unsigned char*>(text);
        WCHAR* const to = out == nullptr ? nullptr : out + done;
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
        return page != nullptr || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    };
    return finish(convert_terminated(lpMultiByteStr, cut_before, convert));
}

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
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && (lpMultiByteStr == nullptr || static_cast<const void*>(lpMultiByteStr) ==
                                                              static_cast<const void*>(lpWideCharStr)))) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    // Capacity 0 asks only for the count.
    auto* out = cbMultiByte == 0 ? nullptr : reinterpret_cast<unsigned char*>(lpMultiByteStr);
    const auto capacity = static_cast<std::size_t>(cbMultiByte);
    const bool composite_check = (dwFlags & WC_COMPOSITECHECK) != 0;
    auto convert = [&](const WCHAR* in, std::size_t n, std::uint64_t done) {
        unsigned char* const to = out == nullptr ? nullptr : out + done;
        const std::size_t room = out == nullptr ? 0 : capacity - done;
        return page == nullptr ? encode_utf8(in, n, to, room)
                               : encode_single_byte(*page, in, n, to, room, composite_check);
    };
    if (cchWideChar != -1) {
        return finish(convert(lpWideCharStr, static_cast<std::size_t>(cchWideChar), 0));
    }
    conversion_result sized;
    if (out == nullptr && page != nullptr && composite_check &&
        size_terminated_composing(*page, lpWideCharStr, &sized)) {
        return finish(sized);
    }
    if (out == nullptr && page == nullptr && size_terminated_utf8(lpWideCharStr, &sized)) {
        return finish(sized);
    }
    // UTF-8 keeps a surrogate pair together; with the composite check a base
    // stays with the mark after it, and a unit outside the page's range of
    // marks never composes with the unit before it.
    auto cut_before = [page, composite_check](const WCHAR* text, std::size_t at) {
        if (page == nullptr) {
            return !(text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF);
        }
        return !composite_check || static_cast<WCHAR>(text[at] - page->first_mark) >
                                       static_cast<WCHAR>(page->last_mark - page->first_mark);
    };
    return finish(convert_terminated(lpWideCharStr, cut_before, convert));
}
