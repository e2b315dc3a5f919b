#include "platform/posix/memory/large_blocks.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

namespace large_blocks {

namespace {

constexpr std::size_t PAGE = 4096;
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// The length to map for a block: whole huge pages, except that a last part
// of less than a quarter of one goes in small pages. Populating a 2 MiB huge
// page took about 0.2 ms here, 4 KiB pages about 0.5 ms per MiB
// (a stand-alone measurement), so a tail of 512 KiB or more is cheaper as
// a whole huge page.
std::size_t mapped_length(std::size_t bytes) {
    const std::size_t tail = bytes % HUGE_PAGE;
    const std::size_t granule = tail == 0 || tail >= HUGE_PAGE / 4 ? HUGE_PAGE : PAGE;
    return (bytes + granule - 1) / granule * granule;
}

// A run holds at most two blocks at once; the rest is room for other callers.
constexpr std::size_t MOST_BLOCKS = 16;

struct mapping {
    void* base;
    std::size_t length;
};

// Constant-initialised: nothing here runs before main.
std::mutex guard;
mapping in_use[MOST_BLOCKS];
mapping spare;  // the block given back last, kept for the next request

// Backs length bytes at base, which must be mapped, with memory now. On the
// benchmark machine (a virtual one) 1 GiB populated at once in huge pages
// took 0.09 s when the memory had just been used and up to 1 s when the host
// had to back it anew; in 4 KiB pages about 0.41 s either way, and about 1 s
// touched page by page. A whole run on 512 MiB (CP_1251 to UTF8) took 1.8 to
// 2.6 s with huge pages, 2.8 to 2.9 s without. Kernels without
// MADV_POPULATE_WRITE (before Linux 5.14) refuse it with EINVAL, and the
// pages then come on first touch.
bool populate(void* base, std::size_t length) {
    madvise(base, length, MADV_HUGEPAGE);
    return madvise(base, length, MADV_POPULATE_WRITE) == 0 || errno == EINVAL;
}

// An unpopulated mapping of length bytes that starts on a huge page, so that
// its first whole huge pages can be huge (the kernel aligns only mappings
// whose length is a multiple of one); null when there is no room.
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

mapping map_fresh(std::size_t length) {
    void* base = map_aligned(length);
    if (base == nullptr) {
        return {nullptr, 0};
    }
    if (!populate(base, length)) {
        munmap(base, length);
        return {nullptr, 0};
    }
    return {base, length};
}

// A block made length bytes long, its content kept: cut, or grown by fresh
// zero pages. mremap moves the pages it has to their new place and copies
// nothing, so growing never holds the old block and a new one at once. On
// failure `block` is as it was and {nullptr, 0} is returned.
mapping resized(mapping block, std::size_t length) {
    if (block.length > length) {
        munmap(static_cast<char*>(block.base) + length, block.length - length);
        return {block.base, length};
    }
    if (block.length == length) {
        return block;
    }
    // The fresh pages are had first, behind room for the old ones, which
    // then move in front of them.
    void* base = map_aligned(length);
    if (base == nullptr) {
        return {nullptr, 0};
    }
    if (!populate(static_cast<char*>(base) + block.length, length - block.length) ||
        mremap(block.base, block.length, block.length, MREMAP_MAYMOVE | MREMAP_FIXED, base) == MAP_FAILED) {
        munmap(base, length);
        return {nullptr, 0};
    }
    return {base, length};
}

// The spare block made length bytes long. Fresh pages are zero; the old
// ones are zeroed here when asked.
mapping reuse_spare(std::size_t length, std::size_t bytes, bool zeroed) {
    const mapping block = resized(spare, length);
    if (block.base == nullptr) {
        return {nullptr, 0};
    }
    if (zeroed) {
        // Rewriting memory that is mapped already took 23 ms per GiB on the
        // benchmark machine: a quarter of populating fresh huge pages, a
        // fortieth of faulting in 4 KiB pages (a stand-alone measurement).
        std::memset(block.base, 0, bytes < block.length ? bytes : block.length);
    }
    spare = {nullptr, 0};
    return {block.base, length};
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
        spare = {nullptr, 0};
    }
}

}  // namespace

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
    mapping block{nullptr, 0};
    if (spare.base != nullptr) {
        block = reuse_spare(length, bytes, zeroed);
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
            const mapping grown = resized(slot, mapped_length(bytes));
            if (grown.base != nullptr) {
                slot = grown;
            }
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
            slot = {nullptr, 0};
            return true;
        }
    }
    return false;
}

}  // namespace large_blocks
