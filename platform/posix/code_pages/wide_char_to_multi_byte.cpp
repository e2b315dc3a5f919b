/*
 * Converts UTF-16 text to UTF-8 or a single-byte page, or only counts the bytes. Arguments are
 * checked first, and the order decides which error a call with several mistakes gets: page, flags,
 * default character, then pointers and lengths. Counted text goes to the encoder in one call,
 * while text of length -1 tries a counting shortcut and then convert_terminated, which receives
 * the same encoder and a rule for where to cut.
 */
#include <cstdint>

#include "platform/posix/code_pages/kernels.h"
#include "platform/posix/code_pages/conversion_call.h"
#include "platform/posix/code_pages/terminated_text.h"
#include "platform/win32.h"

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    using namespace code_pages;
    // Still null after a successful resolve means UTF-8; the choices below rest on that.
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
    // A null output passes only with capacity 0, and -1 is the only negative length accepted.
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && (lpMultiByteStr == nullptr || static_cast<const void*>(lpMultiByteStr) ==
                                                              static_cast<const void*>(lpWideCharStr)))) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    // Capacity 0 asks only for the count.
    auto* out = cbMultiByte == 0 ? nullptr : reinterpret_cast<unsigned char*>(lpMultiByteStr);
    const auto capacity = static_cast<std::size_t>(cbMultiByte);
    const bool composite_check = (dwFlags & WC_COMPOSITECHECK) != 0;
    // done is the offset in bytes already written, so it must not exceed capacity, or the unsigned
    // subtraction wraps.
    auto convert = [&](const WCHAR* in, std::size_t n, std::uint64_t done) {
        unsigned char* const to = out == nullptr ? nullptr : out + done;
        const std::size_t room = out == nullptr ? 0 : capacity - done;
        return page == nullptr ? encode_utf8(in, n, to, room)
                               : encode_single_byte(*page, in, n, to, room, composite_check);
    };
    if (cchWideChar != -1) {
        return finish(convert(lpWideCharStr, static_cast<std::size_t>(cchWideChar), 0));
    }
    // Holds a result only once a sizing call returns true; otherwise control falls through to the
    // general path.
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
        // The unsigned difference tests both ends at once: a unit below first_mark wraps to a
        // large value.
        return !composite_check || static_cast<WCHAR>(text[at] - page->first_mark) >
                                       static_cast<WCHAR>(page->last_mark - page->first_mark);
    };
    return finish(convert_terminated(lpWideCharStr, cut_before, convert));
}
