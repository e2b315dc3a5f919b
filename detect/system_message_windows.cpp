// The system's own messages (FormatMessage), in English where the system
// has them, as the rest of the program speaks English; in the system's
// language otherwise.
#include <cstdio>
#include <cstring>

#include "detect/system_message.h"

namespace {

std::string system_text(DWORD error) {
    char text[512];
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageA(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text,
                                  sizeof text, nullptr);
    if (length == 0) {
        length = FormatMessageA(flags, nullptr, error, 0, text, sizeof text, nullptr);
    }
    // The messages end with ".\r\n"; a message after a colon ends bare.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ' ||
                          text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) {
        std::snprintf(text, sizeof text, "system error %lu", static_cast<unsigned long>(error));
        return text;
    }
    return std::string(text, length);
}

}  // namespace

std::string open_failure_text(const char* path, DWORD error) {
    // Windows refuses to open a directory as a file with "Access is denied".
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "Is a directory";
    }
    return system_text(error);
}

std::string read_failure_text(DWORD error) {
    return system_text(error);
}

std::string write_failure_text(int error_number, DWORD error) {
    if (error != ERROR_SUCCESS) {
        return system_text(error);
    }
    return error_number != 0 ? std::strerror(error_number) : "write error";
}
