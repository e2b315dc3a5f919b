// What the memory benchmarks share and take straight from the system, apart
// from the platform layer they measure: mappings on a huge page, whole
// writes, a write through a buffer in huge pages, and the time of a step.
#ifndef CPCONV_BENCH_MEMORY_RAW_BLOCKS_H
#define CPCONV_BENCH_MEMORY_RAW_BLOCKS_H

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace raw_blocks {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

using clock_type = std::chrono::steady_clock;

inline double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// An unpopulated mapping of length bytes (whole huge pages) on a huge page.
inline char* map_aligned(std::size_t length) {
    void* raw = mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    char* const start = static_cast<char*>(raw);
    char* const base = start + (HUGE_PAGE - reinterpret_cast<std::uintptr_t>(start) % HUGE_PAGE) % HUGE_PAGE;
    if (base != start) {
        munmap(start, static_cast<std::size_t>(base - start));
    }
    munmap(base + length, static_cast<std::size_t>(start + length + HUGE_PAGE - (base + length)));
    return base;
}

inline bool write_all(int fd, const char* data, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t put = write(fd, data + done, bytes - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes bytes from data to fd a piece at a time through a buffer of
// bounce_bytes (whole huge pages) in huge pages, populated for it, as the run
// writes from 4 KiB pages to the device.
inline bool write_bounced(int fd, const char* data, std::size_t bytes, std::size_t bounce_bytes) {
    char* const bounce = bounce_bytes == 0 ? nullptr : map_aligned(bounce_bytes);
    if (bounce == nullptr) {
        return false;
    }
    madvise(bounce, bounce_bytes, MADV_HUGEPAGE);
    bool written = madvise(bounce, bounce_bytes, MADV_POPULATE_WRITE) == 0;
    for (std::size_t done = 0; written && done < bytes;) {
        const std::size_t piece = bytes - done < bounce_bytes ? bytes - done : bounce_bytes;
        std::memcpy(bounce, data + done, piece);
        written = write_all(fd, bounce, piece);
        done += piece;
    }
    munmap(bounce, bounce_bytes);
    return written;
}

}  // namespace raw_blocks

#endif
