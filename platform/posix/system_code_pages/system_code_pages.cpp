// The ANSI and OEM pages are fixed here: the conversion services read CP_ACP
// as 1251 and CP_OEMCP as 866, so that is what the system's pages are.
#include "platform/win32.h"

UINT WINAPI GetACP(void) {
    return 1251;
}

UINT WINAPI GetOEMCP(void) {
    return 866;
}
