// The output is never cut before its new content is safe.
//
// Creating the output with CREATE_ALWAYS and writing into it would destroy an
// existing file before a byte of the new content is written: a full disk, a
// file-size limit or an I/O error would leave it short or empty, and
// converting a file onto itself would lose the file. So:
//
// 1. The output path is opened with no access, only to ask what it names.
// 2. A regular file: the bytes go to a new file beside the path, named after
//    it with the process id and a counter and created with CREATE_NEW (never
//    someone else's file), which is written, checked for the count, flushed
//    and closed; only then does ReplaceFileA put it in the place of the old
//    file. A symbolic link at the path is followed (by the POSIX layer on
//    folders it holds open; on Windows the probe's final path is replaced),
//    so the file it points to is replaced, not the link, and the new file takes over the
//    old file's access and attributes (on POSIX: mode, owner and group as
//    far as the system allows, POSIX ACL, extended attributes; never wider:
//    where that cannot be ensured the replacement fails). Any failure
//    deletes the new file and leaves the old.
// 3. Nothing there yet: the same new file beside the path, moved into place
//    with MoveFileExA; it gets the default permissions (0666 less the umask
//    on POSIX). It is not flushed first: with no earlier file, a crash can
//    cost nothing but the new output (as with any copy), while the flush costs
//    more than the conversion itself (bench/NOTES.md has the figures of
//    bench/peers behind this).
//    A dangling symbolic link there is followed by the move (on POSIX), so
//    the file it names is created, as a shell redirection does, also on
//    another file system.
// 4. Anything else (a terminal, a pipe, /dev/null, a device) cannot be
//    renamed over: it is opened with CREATE_ALWAYS and written directly. On
//    POSIX so is a descriptor the process holds, named as a file
//    (/dev/stdout, /dev/fd/3...): the layer opens the descriptor itself and
//    never cuts what stands behind it, so a shell's `>>` or `{ ...; } >`
//    keeps every writer's bytes.
//
// On Linux the new file of 2 and 3 has no name while it is written: the
// layer creates it unnamed (O_TMPFILE) and names it only as ReplaceFileA or
// MoveFileExA puts it in place, so not even SIGKILL or a power loss leaves
// it beside the output. Elsewhere, and where the file system cannot do
// that, it is the named file described above.
//
// A run asked to stop while it writes its new file (Ctrl+C, a closed console,
// a shutdown) deletes that file on its way out, so an interrupted run leaves
// the earlier output and nothing else. Once the file is written whole the
// replacement goes ahead as the system does it.
//
// Only Win32 calls are used, with their documented meaning, so the same code
// builds for Windows; only the name given to ReplaceFileA differs (below).
#include "cli/output_file.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// How many names beside the output are tried before giving up; a name is
// taken only by a run of the same process id that left its file behind.
const DWORD NEW_FILE_ATTEMPTS = 100;
// Room for ".", a process id, "-", a counter and ".cpconv-new" after the path.
const std::size_t NEW_FILE_SUFFIX_BYTES = 40;
// The longest name one folder holds on the common file systems (bytes on
// Linux, UTF-16 units on Windows: the byte count is the stricter).
const std::size_t LONGEST_NAME = 255;

// The name of the new file while it is being written. Whoever takes it first
// owns the file: the run, to put it in place, or delete_new_file, to delete
// it; so a stop never deletes a file that the replacement is moving.
std::atomic<LPCSTR> g_new_file{nullptr};
static_assert(std::atomic<LPCSTR>::is_always_lock_free, "taken in a signal handler");

// Runs when the process is asked to stop (in another thread on Windows, in a
// signal handler on POSIX); the process still stops.
BOOL WINAPI delete_new_file(DWORD event) {
    (void)event;
    LPCSTR name = g_new_file.exchange(nullptr);
    if (name != nullptr) {
        DeleteFileA(name);
    }
    return FALSE;
}

// Writes every byte and checks the count; the data stays in `file`.
bool write_whole(HANDLE file, LPCSTR block, DWORD length) {
    DWORD written = 0;
    return WriteFile(file, block, length, &written, nullptr) && written == length;
}

bool write_directly(const char* path, LPCSTR block, DWORD length) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool written = write_whole(file, block, length);
    const bool closed = CloseHandle(file) != FALSE;
    return written && closed;
}

// Creates a new file named after `target`; its name goes to `new_name`. It is
// shared for deletion only, so that delete_new_file can delete it while it is
// open.
// Where the output's own name leaves no room for the suffix within the
// longest name a folder can hold, the new file's name is the suffix alone.
HANDLE create_beside(const char* target, char* new_name, std::size_t new_name_bytes) {
    const DWORD process = GetCurrentProcessId();
    const char* last_name = target;
    for (const char* at = target; *at != '\0'; ++at) {
        if (*at == '/' || *at == '\\') {
            last_name = at + 1;
        }
    }
    const bool fits = std::strlen(last_name) + NEW_FILE_SUFFIX_BYTES <= LONGEST_NAME;
    const int folder_length = static_cast<int>(last_name - target);
    for (DWORD attempt = 0; attempt < NEW_FILE_ATTEMPTS; ++attempt) {
        std::snprintf(new_name, new_name_bytes, "%.*s%s.%lu-%lu.cpconv-new", folder_length, target,
                      fits ? last_name : "", static_cast<unsigned long>(process),
                      static_cast<unsigned long>(attempt));
        HANDLE file = CreateFileA(new_name, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool replace_with_new_file(const char* target, bool target_exists, LPCSTR block, DWORD length) {
    const std::size_t name_bytes = std::strlen(target) + NEW_FILE_SUFFIX_BYTES;
    char* new_name = static_cast<char*>(GlobalAlloc(GMEM_ZEROINIT, name_bytes));
    if (new_name == nullptr) {
        return false;
    }
    HANDLE file = create_beside(target, new_name, name_bytes);
    if (file == INVALID_HANDLE_VALUE) {
        GlobalFree(new_name);
        return false;
    }
    g_new_file.store(new_name);
    SetConsoleCtrlHandler(delete_new_file, TRUE);
    // Only an earlier file has something to lose: its replacement must be on
    // the disk before the old content goes.
    bool done = write_whole(file, block, length) && (!target_exists || FlushFileBuffers(file));
    done = CloseHandle(file) && done;
    done = g_new_file.exchange(nullptr) != nullptr && done;
    if (done) {
        done = target_exists ? ReplaceFileA(target, new_name, nullptr, 0, nullptr, nullptr) != FALSE
                             : MoveFileExA(new_name, target, MOVEFILE_REPLACE_EXISTING) != FALSE;
    }
    if (!done) {
        DeleteFileA(new_name);
    }
    SetConsoleCtrlHandler(delete_new_file, FALSE);
    GlobalFree(new_name);
    return done;
}

#ifdef _WIN32
// Windows' ReplaceFile takes the full path of the file itself: there the
// probe's final path, every link resolved, is what is replaced. The POSIX
// layer takes the name as given and follows its links on folders it holds
// open, so that no name is walked twice and no folder is too deep.
// The path of the open file with its symbolic links resolved, in a block the
// caller releases, or NULL.
char* final_path_of(HANDLE file) {
    // The size asked for counts the terminator on Windows; one byte more
    // serves also a layer (Wine) whose answer leaves it out.
    const DWORD needed = GetFinalPathNameByHandleA(file, nullptr, 0, 0);
    if (needed == 0 || needed == 0xFFFFFFFFu) {
        return nullptr;
    }
    const DWORD capacity = needed + 1;
    char* path = static_cast<char*>(GlobalAlloc(GMEM_ZEROINIT, capacity));
    if (path == nullptr) {
        return nullptr;
    }
    const DWORD length = GetFinalPathNameByHandleA(file, path, capacity, 0);
    if (length == 0 || length >= capacity) {
        GlobalFree(path);
        return nullptr;
    }
    return path;
}
#endif

}  // namespace

bool write_output_file(const char* path, LPCSTR block, DWORD length) {
    if (path == nullptr) {
        return false;
    }
    HANDLE probe = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        // Nothing there that can be opened. Should a directory stand there,
        // moving the new file into its place fails and the run says so.
        return replace_with_new_file(path, false, block, length);
    }
    if (GetFileType(probe) != FILE_TYPE_DISK) {
        CloseHandle(probe);
        return write_directly(path, block, length);
    }
#ifdef _WIN32
    char* target = final_path_of(probe);
    CloseHandle(probe);
    if (target == nullptr) {
        return false;
    }
    const bool done = replace_with_new_file(target, true, block, length);
    GlobalFree(target);
    return done;
#else
    CloseHandle(probe);
    return replace_with_new_file(path, true, block, length);
#endif
}
