#include "platform/posix/memory/page_size_choice.h"

#include <atomic>

namespace page_size_choice {

namespace {

std::atomic<pages> forced{pages::MEASURED};
// Set by the first piece in huge pages that cost more than small pages, and
// kept for the rest of the process: the memory a run takes next comes from
// the same free memory, whose cost does not fall back while the run lasts.
std::atomic<bool> huge_pages_dear{false};

// Whether bytes populated in huge pages in nanoseconds cost more than 4 KiB
// pages would. On the benchmark machine (a virtual one that hands free 2 MiB
// blocks back to its host) a huge page cost 0.11 to 0.15 ms per MiB when
// another process had just freed its memory and 1.1 to 1.6 ms per MiB after
// ten seconds of quiet; 4 KiB pages populated at once cost 0.30 to 0.41 ms
// per MiB in either state, and giving them back (munmap, or the end of the
// process) another 0.07 to 0.08, where huge pages cost nothing measurable to
// give back, and neither size made reading or writing a populated block
// faster (bench/memory/fresh_blocks --huge and --small, 1 GiB blocks). The break-even is
// therefore about 0.45 ms per MiB, 0.9 ms for one huge page: well apart from
// both states (single huge pages took 0.06 to 0.33 ms after a process freed
// its huge pages, 2.1 to 3.2 ms after ten seconds of quiet), so that one
// piece tells them apart. Only a whole huge page counts: the last piece of a
// block may be a few 4 KiB pages, whose cost is mostly that of the call.
bool dearer_than_small_pages(std::int64_t nanoseconds, std::size_t bytes) {
    constexpr std::int64_t BREAK_EVEN_NS_PER_MIB = 450000;
    return bytes == PIECE && static_cast<std::uint64_t>(nanoseconds) * (std::uint64_t{1} << 20) >
                                 static_cast<std::uint64_t>(BREAK_EVEN_NS_PER_MIB) * bytes;
}

}  // namespace

void force(pages choice) {
    forced = choice;
}

bool huge_next() {
    const pages choice = forced;
    return choice == pages::HUGE_PAGES || (choice == pages::MEASURED && !huge_pages_dear);
}

void note_huge_piece(std::int64_t nanoseconds, std::size_t bytes) {
    if (forced == pages::MEASURED && dearer_than_small_pages(nanoseconds, bytes)) {
        huge_pages_dear = true;
    }
}

}  // namespace page_size_choice
