// Which pages the fresh memory of large blocks gets: huge pages while they
// are cheap, 4 KiB pages once huge pages have cost more than 4 KiB pages
// would (the first huge page, or two in a row after cheap ones).
// large_blocks populates a block in pieces and reports here what each piece
// in huge pages cost.
#ifndef CPCONV_PLATFORM_POSIX_MEMORY_PAGE_SIZE_CHOICE_H
#define CPCONV_PLATFORM_POSIX_MEMORY_PAGE_SIZE_CHOICE_H

#include <cstddef>
#include <cstdint>

namespace page_size_choice {

enum class pages { MEASURED, HUGE_PAGES, SMALL_PAGES };

// The size of a piece whose cost is measured: one huge page.
constexpr std::size_t PIECE = std::size_t{2} << 20;

// For tests and benchmarks: every later piece in huge pages, in small pages,
// or as measured (the default), with whatever was measured before forgotten.
void force(pages choice);

// Whether the next piece of fresh memory goes in huge pages.
bool huge_next();

// Takes note that populating bytes in huge pages took nanoseconds.
void note_huge_piece(std::int64_t nanoseconds, std::size_t bytes);

}  // namespace page_size_choice

#endif
