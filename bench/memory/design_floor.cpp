// The least a conversion can cost: exactly the memory work of the run, with
// no conversion in it. It reads the input whole into a block of its own, makes
// a sizing pass over it (reads it), fills a wide block of two bytes per unit
// from it, makes a sizing pass over the wide block, grows the input block into
// the output block (its pages move and are cleared, as every block the run
// takes is zero-filled, and fresh ones are added past them), fills the
// output from the wide block and writes the output with O_DIRECT (from 4 KiB
// pages through a buffer in huge pages), as the run does. The passes only
// move memory: every byte of their source is read and every byte of their
// destination written, at the speed of the memory.
//
// Every fresh block is populated at once in huge pages or in 4 KiB pages, as
// asked, so that each choice's cost on this machine, in the memory state it
// is in, can be set beside the whole program's. WIDE_UNITS and OUTPUT_BYTES
// are the sizes the run takes for the same input (its UTF-16 units and its
// output file's length, each with the terminator).
//
//   design_floor huge|small INPUT OUTPUT WIDE_UNITS OUTPUT_BYTES
//
// Prints the milliseconds of each step.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
using raw_blocks::map_aligned;
using raw_blocks::ms_since;
using raw_blocks::write_all;
using raw_blocks::write_bounced;

constexpr std::size_t DIRECT_BLOCK = 4096;

bool huge_pages = true;

std::size_t rounded_up(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

bool populate(char* at, std::size_t length) {
    madvise(at, length, huge_pages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return madvise(at, length, MADV_POPULATE_WRITE) == 0;
}

char* fresh_block(std::size_t bytes) {
    const std::size_t length = rounded_up(bytes, HUGE_PAGE);
    char* block = map_aligned(length);
    return block != nullptr && populate(block, length) ? block : nullptr;
}

// The input block, length bytes of pages, grown to bytes and zero-filled, as
// the run asks for every block: cut, or moved to the front of a larger
// mapping with fresh pages past it; the old pages are cleared.
char* grown_block(char* block, std::size_t length, std::size_t bytes) {
    const std::size_t new_length = rounded_up(bytes, HUGE_PAGE);
    if (new_length <= length) {
        if (new_length < length) {
            munmap(block + new_length, length - new_length);
        }
        std::memset(block, 0, bytes);
        return block;
    }
    char* base = map_aligned(new_length);
    if (base == nullptr || mremap(block, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, base) == MAP_FAILED ||
        !populate(base + length, new_length - length)) {
        return nullptr;
    }
    std::memset(base, 0, length);
    return base;
}

// Reads every byte, 64 bytes per step in four independent sums, at the speed
// of the memory; the sum keeps the reads.
std::uint64_t read_pass(const char* source, std::size_t bytes) {
    std::uint64_t sum = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    __m128i sums[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (; at + 64 <= bytes; at += 64) {
        for (int lane = 0; lane < 4; ++lane) {
            sums[lane] = _mm_add_epi64(
                sums[lane], _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at + 16 * lane)));
        }
    }
    std::uint64_t words[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words),
                     _mm_add_epi64(_mm_add_epi64(sums[0], sums[1]), _mm_add_epi64(sums[2], sums[3])));
    sum = words[0] + words[1];
#endif
    for (; at < bytes; ++at) {
        sum += static_cast<unsigned char>(source[at]);
    }
    return sum;
}

// Reads every byte of source and writes every byte of destination.
std::uint64_t fill_pass(const char* source, std::size_t source_bytes, char* destination,
                        std::size_t destination_bytes) {
    const std::size_t both = source_bytes < destination_bytes ? source_bytes : destination_bytes;
    std::memcpy(destination, source, both);
    std::memset(destination + both, 0x20, destination_bytes - both);
    return read_pass(source + both, source_bytes - both);
}

bool read_whole(int fd, char* block, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = read(fd, block + done, bytes - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Whole blocks with O_DIRECT, the rest through the page cache; from 4 KiB
// pages the blocks go through a buffer in huge pages, as the run's do.
bool write_output(const char* path, const char* data, std::size_t bytes) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const std::size_t direct = bytes / DIRECT_BLOCK * DIRECT_BLOCK;
    const int flags = fcntl(fd, F_GETFL);
    bool written =
        fcntl(fd, F_SETFL, flags | O_DIRECT) == 0 &&
        (huge_pages ? write_all(fd, data, direct) : write_bounced(fd, data, direct, 2 * HUGE_PAGE));
    written = written && fcntl(fd, F_SETFL, flags) == 0 && write_all(fd, data + direct, bytes - direct);
    return close(fd) == 0 && written;
}

int fail(const char* what) {
    std::fprintf(stderr, "design_floor: %s failed\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 || (std::strcmp(argv[1], "huge") != 0 && std::strcmp(argv[1], "small") != 0)) {
        std::fprintf(stderr, "usage: %s huge|small INPUT OUTPUT WIDE_UNITS OUTPUT_BYTES\n", argv[0]);
        return 2;
    }
    huge_pages = std::strcmp(argv[1], "huge") == 0;
    const std::size_t wide_bytes = 2 * (std::strtoull(argv[4], nullptr, 10) + 1);
    const std::size_t output_bytes = std::strtoull(argv[5], nullptr, 10);
    double step[8] = {};
    auto start = clock_type::now();

    const int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        return fail("opening the input");
    }
    const std::size_t input_bytes = static_cast<std::size_t>(status.st_size);
    char* input = fresh_block(input_bytes + 1);
    if (input == nullptr || !read_whole(fd, input, input_bytes)) {
        return fail("reading the input");
    }
    close(fd);
    step[0] = ms_since(start);

    start = clock_type::now();
    std::uint64_t sum = read_pass(input, input_bytes);
    step[1] = ms_since(start);

    start = clock_type::now();
    char* wide = fresh_block(wide_bytes);
    if (wide == nullptr) {
        return fail("the wide block");
    }
    step[2] = ms_since(start);
    start = clock_type::now();
    sum += fill_pass(input, input_bytes, wide, wide_bytes);
    step[3] = ms_since(start);

    start = clock_type::now();
    sum += read_pass(wide, wide_bytes);
    step[4] = ms_since(start);

    start = clock_type::now();
    char* output = grown_block(input, rounded_up(input_bytes + 1, HUGE_PAGE), output_bytes + 1);
    if (output == nullptr) {
        return fail("the output block");
    }
    step[5] = ms_since(start);
    start = clock_type::now();
    sum += fill_pass(wide, wide_bytes, output, output_bytes);
    step[6] = ms_since(start);

    start = clock_type::now();
    if (!write_output(argv[3], output, output_bytes)) {
        return fail("writing the output");
    }
    step[7] = ms_since(start);

    std::printf(
        "%s pages: read input %.1f, sizing %.1f, wide block %.1f, filling %.1f, sizing %.1f, "
        "output block %.1f, filling %.1f, write %.1f ms (sum %llu)\n",
        argv[1], step[0], step[1], step[2], step[3], step[4], step[5], step[6], step[7],
        static_cast<unsigned long long>(sum % 10));
    return 0;
}
