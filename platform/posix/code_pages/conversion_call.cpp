/*
 * Turns code page numbers into single-byte tables and kernel results into int returns, with finish
 * sending its failures through fail_with.
 */
#include "platform/posix/code_pages/conversion_call.h"

#include <climits>
#include <cstring>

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
            // *page stays unwritten here, and null already stands for UTF-8, so only the return
            // value tells a refusal.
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
    // Must come before the cast: a count of 2147483648 is one past INT_MAX and could turn
    // negative.
    if (result.count > static_cast<std::uint64_t>(INT_MAX)) {
        return fail_with(ERROR_INVALID_PARAMETER);
    }
    // An ok count of 0 also returns 0 but leaves the last error untouched.
    return static_cast<int>(result.count);
}

}  // namespace code_pages
