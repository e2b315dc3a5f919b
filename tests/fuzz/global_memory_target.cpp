// Fuzz target for GlobalAlloc and GlobalFree: each input byte is one step of
// a program that holds up to four blocks, of sizes on both sides of every
// boundary where the memory services change how they serve a block (small
// blocks, large mapped ones, huge pages, a reused block cut or grown). A
// block must be zero-filled when GMEM_ZEROINIT asks for it and must never
// share a byte with another live block: each block is filled with a tag of
// its own, and every step checks the tags of all live blocks at their ends
// and on every page between. The program runs once with each choice of page
// size for fresh memory.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/posix/memory/page_size_choice.h"
#include "platform/win32.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const std::size_t KIB = 1024;
const std::size_t MIB = 1024 * KIB;

const std::size_t SIZES[] = {1,
                             100,
                             4095,
                             4096,
                             64 * KIB,
                             512 * KIB - 1,
                             512 * KIB,
                             512 * KIB + 1,
                             MIB,
                             2 * MIB - 1,
                             2 * MIB,
                             2 * MIB + 1,
                             2 * MIB + 512 * KIB,
                             3 * MIB + 7,
                             6 * MIB,
                             8 * MIB};
const std::size_t MOST_LIVE = 4;
const std::size_t CHECK_STRIDE = 4096;

struct live_block {
    unsigned char* bytes;
    std::size_t size;
    unsigned char tag;
};

void check_tags(const live_block& block) {
    for (std::size_t at = 0; at < block.size; at += CHECK_STRIDE) {
        FUZZ_CHECK(block.bytes[at] == block.tag, "a live block was overwritten by another");
    }
    FUZZ_CHECK(block.bytes[block.size - 1] == block.tag, "a live block was overwritten by another");
}

bool all_zero(const unsigned char* bytes, std::size_t size) {
    static const unsigned char ZEROS[CHECK_STRIDE] = {};
    for (std::size_t at = 0; at < size; at += CHECK_STRIDE) {
        const std::size_t length = size - at < CHECK_STRIDE ? size - at : CHECK_STRIDE;
        if (std::memcmp(bytes + at, ZEROS, length) != 0) {
            return false;
        }
    }
    return true;
}

void run_program(const std::uint8_t* data, std::size_t size) {
    live_block live[MOST_LIVE] = {};
    unsigned char next_tag = 1;
    std::size_t oldest = 0;
    for (std::size_t step = 0; step < size; ++step) {
        // A byte with the high bit set frees block (byte & 3); any other
        // takes a block: bits 2..5 choose its size, bit 6 adds an odd amount
        // to it, bit 0 asks for zero-filling. With all four held, the oldest
        // goes first.
        const std::uint8_t op = data[step];
        if ((op & 0x80) != 0) {
            live_block& freed = live[op & (MOST_LIVE - 1)];
            GlobalFree(freed.bytes);
            freed = {};
        } else {
            std::size_t slot = 0;
            while (slot < MOST_LIVE && live[slot].bytes != nullptr) {
                ++slot;
            }
            if (slot == MOST_LIVE) {
                slot = oldest;
                oldest = (oldest + 1) % MOST_LIVE;
                GlobalFree(live[slot].bytes);
            }
            const std::size_t bytes = SIZES[(op >> 2) & 0x0F] + ((op & 0x40) != 0 ? 4093 : 0);
            const bool zeroed = (op & 1) != 0;
            auto* block =
                static_cast<unsigned char*>(GlobalAlloc(zeroed ? GMEM_ZEROINIT : GMEM_FIXED, bytes));
            FUZZ_CHECK(block != nullptr, "GlobalAlloc failed for a block of a few MiB");
            FUZZ_CHECK(!zeroed || all_zero(block, bytes), "a GMEM_ZEROINIT block is not zero-filled");
            live[slot] = {block, bytes, next_tag};
            std::memset(block, next_tag, bytes);
            next_tag = static_cast<unsigned char>(next_tag % 255 + 1);
        }
        for (const live_block& block : live) {
            if (block.bytes != nullptr) {
                check_tags(block);
            }
        }
    }
    for (live_block& block : live) {
        GlobalFree(block.bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using page_size_choice::pages;
    const pages choices[] = {pages::MEASURED, pages::HUGE_PAGES, pages::SMALL_PAGES};
    for (const pages choice : choices) {
        page_size_choice::force(choice);
        run_program(data, size);
    }
    page_size_choice::force(pages::MEASURED);
    return 0;
}
