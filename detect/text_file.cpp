#include "detect/text_file.h"

#include "platform/win32.h"

read_outcome read_text_file(const char* path, unsigned char* buffer, std::size_t buffer_size,
                            text_evidence* evidence, DWORD* error) {
    *error = ERROR_SUCCESS;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return READ_CANNOT_OPEN;
    }
    start_evidence(evidence);
    read_outcome outcome = READ_WHOLE;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, static_cast<DWORD>(buffer_size), &read, nullptr)) {
            // A pipe whose writer has closed its end reports that as an
            // error on Windows: it is the end of the input there.
            *error = GetLastError();
            if (*error != ERROR_BROKEN_PIPE) {
                outcome = READ_FAILED;
            }
            break;
        }
        if (read == 0 || !add_text(evidence, buffer, read)) {
            break;
        }
    }
    CloseHandle(file);
    finish_evidence(evidence);
    return outcome;
}
