// Large memory blocks straight from the kernel, for GlobalAlloc.
//
// The first touch of fresh memory is what a large conversion spends most of
// its time on (its blocks are 2.7 to 4.75 times the size of its input), so
// these blocks are populated when they are taken: in transparent huge pages
// while those are cheap, in 4 KiB pages populated at once when the machine
// makes huge pages dear (memory/page_size_choice.h), and the block that is
// given back is kept and reused for the next request: the run releases its
// input block just before it takes its output block.
#ifndef CPCONV_PLATFORM_POSIX_LARGE_BLOCKS_H
#define CPCONV_PLATFORM_POSIX_LARGE_BLOCKS_H

#include <cstddef>

namespace large_blocks {

// Requests from this size up are served here, each from a mapping of its own
// (a quarter of a huge page, which while huge pages are cheap costs no less
// in 4 KiB pages than a whole huge page does); smaller ones by the C library.
constexpr std::size_t SMALLEST = std::size_t{512} << 10;

// Whether take can track one more block: it tracks a few at a time.
bool room_for_another();

// A block of at least bytes (SMALLEST or more), zero-filled when zeroed is
// set, or null when there is no memory for it (or no room to track it).
void* take(std::size_t bytes, bool zeroed);

// A block that take returned made at least bytes long, its content kept up
// to the smaller length (new bytes are zero), or null when there is no
// memory: the block then stays the caller's, where it was. *served is false,
// and nothing is touched, for any pointer that take did not return.
void* resize(void* block, std::size_t bytes, bool* served);

// Gives back a block that take returned and returns true; false, touching
// nothing, for any other pointer.
bool give_back(void* block);

// An unpopulated mapping of length bytes that starts on a huge page, so that
// its first whole huge pages can be huge (the kernel aligns only mappings
// whose length is a multiple of one); null when there is no room. munmap
// gives it back. For memory that needs huge pages of its own.
void* map_aligned(std::size_t length);

// Whether all bytes from at lie in the huge pages of one block that take
// returned: a direct write goes to the device in far fewer pieces from them
// (files/direct_writes.h). False for any other memory, and for no bytes.
bool in_huge_pages(const void* at, std::size_t bytes);

}  // namespace large_blocks

#endif
