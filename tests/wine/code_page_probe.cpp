// Test helper for the Windows build: prints the system's ANSI and OEM code
// pages as "ACP=<n> OEMCP=<n>", so the Wine tests can check that their prefix
// behaves like a Russian system (1251 and 866) before they trust any output.
#include <cstdio>

#include "platform/win32.h"

int main() {
    std::printf("ACP=%u OEMCP=%u\n", GetACP(), GetOEMCP());
    return 0;
}
