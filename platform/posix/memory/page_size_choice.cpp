#include "platform/posix/memory/page_size_choice.h"

#include <atomic>

namespace page_size_choice {

namespace {

std::atomic<pages> forced{pages::MEASURED};
// Set once huge pages are found dear, and kept for the rest of the process:
// the memory a run takes next comes from the same free memory, whose cost
// does not fall back while the run lasts.
std::atomic<bool> huge_pages_dear{false};
// Whether a huge page has been cheap yet, and how many dear ones have come
// since the last cheap one.
std::atomic<bool> cheap_seen{false};
std::atomic<int> dear_in_a_row{0};

// Where huge pages have been cheap, one dear piece among them is a stray:
// in 2 GiB of huge pages populated right after another process freed its
// own, one piece in several hundred took 2.5 ms where the rest took 0.2, and
// that one piece turned the rest of a run to 4 KiB pages, at about three
// times the cost there (measured piece by piece). Two in a row mean that the cheap memory is used up. A first
// piece that is dear decides at once: after a pause every piece is.
constexpr int DEAR_AFTER_CHEAP = 2;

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
// piece tells them apart, strays aside. Only a whole huge page counts: the last piece of a
// block may be a few 4 KiB pages, whose cost is mostly that of the call.
bool dearer_than_small_pages(std::int64_t nanoseconds, std::size_t bytes) {
    constexpr std::int64_t BREAK_EVEN_NS_PER_MIB = 450000;
    return bytes == PIECE && static_cast<std::uint64_t>(nanoseconds) * (std::uint64_t{1} << 20) >
                                 static_cast<std::uint64_t>(BREAK_EVEN_NS_PER_MIB) * bytes;
}

}  // namespace

void force(pages choice) {
    forced = choice;
    huge_pages_dear = false;
    cheap_seen = false;
    dear_in_a_row = 0;
}

bool huge_next() {
    const pages choice = forced;
    return choice == pages::HUGE_PAGES || (choice == pages::MEASURED && !huge_pages_dear);
}

void note_huge_piece(std::int64_t nanoseconds, std::size_t bytes) {
    if (forced != pages::MEASURED || bytes != PIECE) {
        return;
    }
    if (!dearer_than_small_pages(nanoseconds, bytes)) {
        cheap_seen = true;
        dear_in_a_row = 0;
    } else if (!cheap_seen || ++dear_in_a_row >= DEAR_AFTER_CHEAP) {
        huge_pages_dear = true;
    }
}

}  // namespace page_size_choice
