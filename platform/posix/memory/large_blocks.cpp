#include "platform/posix/memory/large_blocks.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <sys/mman.h>
#include <time.h>

#include "platform/posix/memory/page_size_choice.h"

namespace large_blocks {

namespace {

constexpr std::size_t PAGE = 4096;
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// The length to map for a block: whole huge pages while those are the
// choice, whole 4 KiB pages once they are not. A last huge page that is
// mostly unused still costs less than the 4 KiB pages of its part
// (page_size_choice.cpp), and it keeps a block wholly in huge
// pages, so that it grows by huge pages too (an input block grown into the
// output block) and a direct write goes to the device from it as it is, not
// copied through the buffer that 4 KiB pages go through
// (files/direct_writes.cpp). A last part of less than a quarter of a huge
// page is the exception: in 4 KiB pages it costs no more than a whole huge
// page, and it stays inside the block's huge page mapping, so that the block
// still grows by huge pages from the next boundary on. It matters where a
// block is a huge page and a few bytes, as the wide block of a 1 MiB input
// is: rounded up, that run populated a third huge page for 4 KiB of text.
std::size_t mapped_length(std::size_t bytes) {
    const std::size_t tail = bytes % HUGE_PAGE;
    const std::size_t granule =
        page_size_choice::huge_next() && (tail == 0 || tail >= HUGE_PAGE / 4) ? HUGE_PAGE : PAGE;
    return (bytes + granule - 1) / granule * granule;
}

// A run holds at most two blocks at once; the rest is room for other callers.
constexpr std::size_t MOST_BLOCKS = 16;

struct mapping {
    void* base;
    std::size_t length;
    std::size_t small_from;  // huge pages before this offset, 4 KiB pages from it
};

// Constant-initialised: nothing here runs before main.
std::mutex guard;
mapping in_use[MOST_BLOCKS];
mapping spare;  // the block given back last, kept for the next request

// Monotonic nanoseconds, to time a piece of a block as it is populated.
std::int64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Backs length bytes at at with memory now. Kernels without
// MADV_POPULATE_WRITE (before Linux 5.14) refuse it with EINVAL, and the
// pages then come on first touch.
bool populate_now(char* at, std::size_t length) {
    return length == 0 || madvise(at, length, MADV_POPULATE_WRITE) == 0 || errno == EINVAL;
}

// Backs length bytes at base, which must be mapped, with memory now: in huge
// pages one piece at a time while they are cheap, the rest at once in 4 KiB
// pages once page_size_choice finds them dear (or when huge is false).
// small_from gets the offset where the 4 KiB pages begin (length where there
// are none). Populating at once is cheaper than touching page by page, and
// huge pages are cheap only while the host still backs the memory
// (bench/memory/fresh_blocks; the figures are in bench/NOTES.md).
bool populate(void* base, std::size_t length, bool huge, std::size_t* small_from) {
    char* const start = static_cast<char*>(base);
    std::size_t done = 0;
    if (huge && page_size_choice::huge_next()) {
        madvise(start, length, MADV_HUGEPAGE);
        while (done < length && page_size_choice::huge_next()) {
            // Pieces end on huge page boundaries: only a whole, aligned huge
            // page can be one, and only its cost tells what huge pages cost.
            const std::size_t to_boundary =
                page_size_choice::PIECE -
                reinterpret_cast<std::uintptr_t>(start + done) % page_size_choice::PIECE;
            const std::size_t piece = length - done < to_boundary ? length - done : to_boundary;
            const std::int64_t began = now_ns();
            if (!populate_now(start + done, piece)) {
                return false;
            }
            page_size_choice::note_huge_piece(now_ns() - began, piece);
            done += piece;
        }
    }
    *small_from = done;
    if (done == length) {
        return true;
    }
    madvise(start + done, length - done, MADV_NOHUGEPAGE);
    return populate_now(start + done, length - done);
}

mapping map_fresh(std::size_t length) {
    void* base = map_aligned(length);
    std::size_t small_from = 0;
    if (base == nullptr) {
        return {nullptr, 0, 0};
    }
    if (!populate(base, length, true, &small_from)) {
        munmap(base, length);
        return {nullptr, 0, 0};
    }
    return {base, length, small_from};
}

// Moves the pages of block to the front of the mapping at to, its huge and
// its 4 KiB pages apart: they are two mappings to the kernel, and kernels
// before 6.17 move only one at a time. Where the second move fails the first
// is undone, and block stays where it was.
bool move_pages(const mapping& block, char* to) {
    char* const from = static_cast<char*>(block.base);
    const std::size_t huge_part = block.small_from;
    const std::size_t small_part = block.length - block.small_from;
    if (huge_part != 0 &&
        mremap(from, huge_part, huge_part, MREMAP_MAYMOVE | MREMAP_FIXED, to) == MAP_FAILED) {
        return false;
    }
    if (small_part != 0 && mremap(from + huge_part, small_part, small_part, MREMAP_MAYMOVE | MREMAP_FIXED,
                                  to + huge_part) == MAP_FAILED) {
        if (huge_part != 0) {
            mremap(to, huge_part, huge_part, MREMAP_MAYMOVE | MREMAP_FIXED, from);
        }
        return false;
    }
    return true;
}

// Makes *block length bytes long, its content kept: cut, or grown by fresh
// zero pages behind the old ones. The fresh pages are had first, behind room
// for the old ones, which mremap then moves in front of them: it copies
// nothing, so growing never holds the old block and a new one at once. A
// block that has 4 KiB pages grows by 4 KiB pages, so that its huge pages
// stay in front. On failure *block is as it was, where it was.
bool resize_mapping(mapping* block, std::size_t length) {
    if (block->length > length) {
        munmap(static_cast<char*>(block->base) + length, block->length - length);
        block->length = length;
        block->small_from = block->small_from < length ? block->small_from : length;
        return true;
    }
    if (block->length == length) {
        return true;
    }
    char* const base = static_cast<char*>(map_aligned(length));
    if (base == nullptr) {
        return false;
    }
    const bool all_huge = block->small_from == block->length;
    // A block of huge pages with a short last part in 4 KiB pages
    // (mapped_length) gives up that part: it is copied into the first fresh
    // huge page instead of moved, which would leave that huge page's room
    // in 4 KiB pages (up to 2 MiB of them). The copy is less than a quarter
    // of a huge page, and the only memory held twice.
    const std::size_t moved =
        all_huge && page_size_choice::huge_next() ? block->length / HUGE_PAGE * HUGE_PAGE : block->length;
    std::size_t small_from = 0;
    if (!populate(base + moved, length - moved, all_huge, &small_from) ||
        !move_pages({block->base, moved, all_huge ? moved : block->small_from}, base)) {
        munmap(base, length);
        return false;
    }
    if (moved != block->length) {
        char* const old_tail = static_cast<char*>(block->base) + moved;
        std::memcpy(base + moved, old_tail, block->length - moved);
        munmap(old_tail, block->length - moved);
    }
    *block = {base, length, all_huge ? moved + small_from : block->small_from};
    return true;
}

// The spare block made length bytes long. Fresh pages are zero; the old
// ones are zeroed here when asked.
mapping reuse_spare(std::size_t length, bool zeroed) {
    mapping block = spare;
    if (!resize_mapping(&block, length)) {
        return {nullptr, 0, 0};
    }
    if (zeroed) {
        // Rewriting memory that is mapped already costs far less than
        // mapping fresh pages in either size: the reason to keep the spare.
        // Only the old pages need it; the fresh ones past them are zero.
        // They are cleared to the block's mapped end, not just to the bytes
        // asked for, so that the block grows later with zero bytes where it
        // stays in the same pages.
        std::memset(block.base, 0, length < spare.length ? length : spare.length);
    }
    spare = {nullptr, 0, 0};
    return block;
}

mapping* free_slot() {
    for (mapping& slot : in_use) {
        if (slot.base == nullptr) {
            return &slot;
        }
    }
    return nullptr;
}

void drop_spare() {
    if (spare.base != nullptr) {
        munmap(spare.base, spare.length);
        spare = {nullptr, 0, 0};
    }
}

}  // namespace

void* map_aligned(std::size_t length) {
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

bool room_for_another() {
    const std::lock_guard<std::mutex> hold(guard);
    return free_slot() != nullptr;
}

void* take(std::size_t bytes, bool zeroed) {
    if (bytes > SIZE_MAX - HUGE_PAGE) {
        return nullptr;
    }
    const std::size_t length = mapped_length(bytes);
    const std::lock_guard<std::mutex> hold(guard);
    mapping* slot = free_slot();
    if (slot == nullptr) {
        return nullptr;
    }
    mapping block{nullptr, 0, 0};
    if (spare.base != nullptr) {
        block = reuse_spare(length, zeroed);
    }
    if (block.base == nullptr) {
        // Under a limit on the address space the spare may be what keeps a
        // fresh block out.
        drop_spare();
        block = map_fresh(length);
    }
    if (block.base == nullptr) {
        return nullptr;
    }
    *slot = block;
    return block.base;
}

void* resize(void* block, std::size_t bytes, bool* served) {
    *served = false;
    if (bytes > SIZE_MAX - HUGE_PAGE) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> hold(guard);
    for (mapping& slot : in_use) {
        if (block != nullptr && slot.base == block) {
            *served = true;
            mapping grown = slot;
            if (!resize_mapping(&grown, mapped_length(bytes))) {
                return nullptr;
            }
            slot = grown;
            return grown.base;
        }
    }
    return nullptr;
}

bool give_back(void* block) {
    const std::lock_guard<std::mutex> hold(guard);
    for (mapping& slot : in_use) {
        if (block != nullptr && slot.base == block) {
            // Keep the larger of the two blocks, which serves more requests.
            if (spare.length >= slot.length) {
                munmap(slot.base, slot.length);
            } else {
                drop_spare();
                spare = slot;
            }
            slot = {nullptr, 0, 0};
            return true;
        }
    }
    return false;
}

bool in_huge_pages(const void* at, std::size_t bytes) {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(at);
    const std::lock_guard<std::mutex> hold(guard);
    for (const mapping& slot : in_use) {
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(slot.base);
        if (slot.base != nullptr && first >= base && first - base < slot.small_from) {
            return bytes != 0 && bytes <= slot.small_from - (first - base);
        }
    }
    return false;
}

}  // namespace large_blocks
