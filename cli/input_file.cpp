#include "cli/input_file.h"

#include "charset/block_size.h"

namespace {

// The first block for an input of unknown size; it doubles as it fills.
const DWORD FIRST_STREAM_CAPACITY = 64 * 1024;
// The largest text a terminated block of 32-bit size can hold.
const DWORD LARGEST_TEXT = 0xFFFFFFFEu;

LPSTR read_to_end(HANDLE file);

LPSTR read_whole_file(HANDLE file) {
    DWORD size_high = 0;
    const DWORD size = GetFileSize(file, &size_high);
    SIZE_T bytes = 0;
    // INVALID_FILE_SIZE is either a failed query or a size of 4 GiB - 1
    // bytes, which is one byte too long for its terminator: refused alike.
    if (size_high != 0 || size == INVALID_FILE_SIZE || !terminated_block_bytes(size, 1, &bytes)) {
        return nullptr;
    }
    if (size == 0) {
        // An empty file reads as nothing either way; a file that the system
        // makes up as it is read (/proc) says 0 and still has content.
        return read_to_end(file);
    }
    LPSTR block = static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, bytes));
    if (block == nullptr) {
        return nullptr;
    }
    block[size] = 0;
    DWORD read = 0;
    if (!ReadFile(file, block, size, &read, nullptr) || read != size) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// The block made room for `capacity` bytes and a terminator, keeping its
// content; released when that fails. It moves rather than being copied into
// a second block, so growing the largest one never holds it twice.
LPSTR grown(LPSTR block, DWORD capacity) {
    LPSTR larger = static_cast<LPSTR>(
        GlobalReAlloc(block, static_cast<SIZE_T>(capacity) + 1, GMEM_MOVEABLE | GMEM_ZEROINIT));
    if (larger == nullptr) {
        GlobalFree(block);
    }
    return larger;
}

LPSTR read_to_end(HANDLE file) {
    DWORD capacity = FIRST_STREAM_CAPACITY;
    DWORD length = 0;
    LPSTR block = static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(capacity) + 1));
    while (block != nullptr) {
        if (length == capacity) {
            if (capacity == LARGEST_TEXT) {
                break;
            }
            capacity = capacity > LARGEST_TEXT / 2 ? LARGEST_TEXT : capacity * 2;
            block = grown(block, capacity);
            continue;
        }
        DWORD read = 0;
        if (!ReadFile(file, block + length, capacity - length, &read, nullptr)) {
            // A pipe whose writer has closed its end reports that as an
            // error on Windows: it is the end of the input there.
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                block[length] = 0;
                return block;
            }
            break;
        }
        if (read == 0) {
            block[length] = 0;
            return block;
        }
        length += read;
    }
    GlobalFree(block);
    return nullptr;
}

}  // namespace

LPSTR read_input_file(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    LPSTR block = GetFileType(file) == FILE_TYPE_DISK ? read_whole_file(file) : read_to_end(file);
    CloseHandle(file);
    return block;
}
