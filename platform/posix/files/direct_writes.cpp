#include "platform/posix/files/direct_writes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/memory/large_blocks.h"

namespace posix_files {

namespace {

constexpr std::size_t DIRECT_BLOCK = 4096;
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// The buffer that memory outside huge pages goes through: two huge pages.
// The device takes a write from 4 KiB pages in many small requests, so
// copying through a buffer in huge pages, populated for the write, is
// cheaper than writing straight from them; larger buffers cost more to
// populate and gained nothing (bench/memory/write_paths direct, bounced2,
// bounced4 and bounced8; the figures are in bench/NOTES.md).
constexpr std::size_t BOUNCE = 2 * HUGE_PAGE;

// Writes bytes (whole blocks) from data at the file's position, and returns
// how many it wrote; a write that stops off a block boundary ends it.
std::size_t write_blocks(int fd, const char* data, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes && done % DIRECT_BLOCK == 0) {
        const ssize_t put = write(fd, data + done, bytes - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

// BOUNCE bytes on a huge page boundary, in huge pages where the system has
// them, populated; null when there is no room.
char* bounce_buffer() {
    char* const base = static_cast<char*>(large_blocks::map_aligned(BOUNCE));
    if (base == nullptr) {
        return nullptr;
    }
    madvise(base, BOUNCE, MADV_HUGEPAGE);
    // Kernels without MADV_POPULATE_WRITE (before 5.14) fault the pages in
    // on the first copy instead.
    if (madvise(base, BOUNCE, MADV_POPULATE_WRITE) != 0 && errno != EINVAL) {
        munmap(base, BOUNCE);
        return nullptr;
    }
    return base;
}

// Writes bytes (whole blocks) from data through the bounce buffer, a piece
// at a time; straight from data when there is no buffer.
std::size_t write_bounced(int fd, const char* data, std::size_t bytes) {
    char* const bounce = bounce_buffer();
    if (bounce == nullptr) {
        return write_blocks(fd, data, bytes);
    }
    std::size_t done = 0;
    while (done < bytes) {
        const std::size_t piece = bytes - done < BOUNCE ? bytes - done : BOUNCE;
        std::memcpy(bounce, data + done, piece);
        const std::size_t put = write_blocks(fd, bounce, piece);
        done += put;
        if (put != piece) {
            break;
        }
    }
    munmap(bounce, BOUNCE);
    return done;
}

}  // namespace

std::size_t write_direct(int fd, const char* data, std::size_t count) {
    if (count < DIRECT_WRITE_MIN || reinterpret_cast<std::uintptr_t>(data) % DIRECT_BLOCK != 0) {
        return 0;
    }
    const off_t position = lseek(fd, 0, SEEK_CUR);
    const int flags = fcntl(fd, F_GETFL);
    if (position < 0 || position % DIRECT_BLOCK != 0 || flags < 0 ||
        fcntl(fd, F_SETFL, flags | O_DIRECT) != 0) {
        return 0;
    }
    const std::size_t blocks = count / DIRECT_BLOCK * DIRECT_BLOCK;
    const std::size_t done = large_blocks::in_huge_pages(data, blocks) ? write_blocks(fd, data, blocks)
                                                                       : write_bounced(fd, data, blocks);
    fcntl(fd, F_SETFL, flags);
    return done;
}

}  // namespace posix_files
