// Test helper for the Windows build: holds one file open with share mode 0,
// as another program would, so that no other process can open it meanwhile.
//
//   hold_file PATH
//
// Prints "held" once the file is open, then keeps it open until its standard
// input ends. Exit status 0, or 1 when the file cannot be opened.
#include <cstdio>

#include "platform/win32.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("cannot open\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char buffer[64];
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    }
    CloseHandle(file);
    return 0;
}
