// What MultiByteToWideChar and WideCharToMultiByte share: which code pages
// they take and how a conversion's result becomes the int they return. A length
// of -1 is handled by terminated_text.h.
#ifndef CPCONV_PLATFORM_POSIX_CODE_PAGES_H
#define CPCONV_PLATFORM_POSIX_CODE_PAGES_H

#include <cstddef>

#include "codec/codec.h"
#include "codec/pages/single_byte_page.h"
#include "platform/posix/win32/types.h"

namespace code_pages {

// False for a code page the layer does not provide. Otherwise *page is the
// single-byte page, or null for CP_UTF8. CP_ACP is 1251 and CP_OEMCP is 866
// whatever the locale.
bool resolve_code_page(UINT code_page, const single_byte_page** page);

// Sets the last error and returns 0, the failure result of both calls.
int fail_with(DWORD error);

// The call's result for a conversion's: the count, or 0 with the last error when
// the input is ill-formed, the output does not fit, or the count does not fit
// in int (ERROR_INVALID_PARAMETER: the call cannot express it).
int finish(conversion_result result);

}  // namespace code_pages

#endif
