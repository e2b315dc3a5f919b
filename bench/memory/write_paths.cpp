// What writing a large output costs by the way it goes and the pages it
// comes from: a block of MIB MiB populated in huge or in 4 KiB pages and
// filled, then written to a new file OUTPUT in one write, straight to the
// device (O_DIRECT), through the page cache, or through the page cache and
// flushed (fsync), as a run flushes an output that replaces a file, or
// straight to the device through a small buffer in huge pages (bounced); then
// the file is removed again.
// Run it in each memory state (bench/peers/memory_state.py describes them):
// the page cache's pages are fresh memory too.
//
//   write_paths huge|small direct|buffered|flushed|bounced[N] MIB OUTPUT
//
// Prints the milliseconds of the block and of the write.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/memory/raw_blocks.h"

namespace {

using raw_blocks::clock_type;
using raw_blocks::HUGE_PAGE;
using raw_blocks::ms_since;
using raw_blocks::write_all;
using raw_blocks::write_bounced;

// length bytes (whole huge pages) on a huge page boundary, populated in the
// pages asked for and filled with text-like bytes; null when there is no room.
char* filled_block(std::size_t length, bool huge) {
    char* const block = raw_blocks::map_aligned(length);
    if (block == nullptr) {
        return nullptr;
    }
    madvise(block, length, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    if (madvise(block, length, MADV_POPULATE_WRITE) != 0) {
        return nullptr;
    }
    std::memset(block, 'a', length);
    return block;
}

}  // namespace

int main(int argc, char** argv) {
    const bool pages_named =
        argc == 5 && (std::strcmp(argv[1], "huge") == 0 || std::strcmp(argv[1], "small") == 0);
    const bool way_named =
        argc == 5 && (std::strcmp(argv[2], "direct") == 0 || std::strcmp(argv[2], "buffered") == 0 ||
                      std::strcmp(argv[2], "flushed") == 0 || std::strncmp(argv[2], "bounced", 7) == 0);
    const std::size_t mib = argc == 5 ? std::strtoull(argv[3], nullptr, 10) : 0;
    // bounced or bouncedN: through a buffer of N MiB (4) in huge pages.
    const bool bounced = way_named && std::strncmp(argv[2], "bounced", 7) == 0;
    const std::size_t bounce_mib =
        bounced && argv[2][7] != '\0' ? std::strtoull(argv[2] + 7, nullptr, 10) : 4;
    if (!pages_named || !way_named || mib == 0 || bounce_mib == 0) {
        std::fprintf(stderr, "usage: %s huge|small direct|buffered|flushed|bounced[N] MIB OUTPUT\n", argv[0]);
        return 2;
    }
    const std::size_t length = ((mib << 20) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    auto start = clock_type::now();
    const char* block = filled_block(length, argv[1][0] == 'h');
    if (block == nullptr) {
        std::fprintf(stderr, "write_paths: no block of %zu MiB\n", mib);
        return 1;
    }
    const double block_ms = ms_since(start);

    start = clock_type::now();
    const int direct = std::strcmp(argv[2], "direct") == 0 || bounced ? O_DIRECT : 0;
    const bool flushed = std::strcmp(argv[2], "flushed") == 0;
    const int fd = open(argv[4], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | direct, 0644);
    const bool written =
        fd >= 0 &&
        (bounced ? write_bounced(fd, block, mib << 20, bounce_mib << 20) : write_all(fd, block, mib << 20)) &&
        (!flushed || fsync(fd) == 0);
    const bool closed = fd >= 0 && close(fd) == 0;
    const double write_ms = ms_since(start);
    unlink(argv[4]);
    if (!written || !closed) {
        std::fprintf(stderr, "write_paths: writing %s failed: %s\n", argv[4], std::strerror(errno));
        return 1;
    }
    std::printf("%s pages, %s write of %zu MiB: block %.1f, write %.1f ms\n", argv[1], argv[2], mib, block_ms,
                write_ms);
    return 0;
}
