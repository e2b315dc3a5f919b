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
// in huge pages populated right after another process freed its own, one
// piece in several hundred can take ten times as long as the rest, and that
// one piece would turn the rest of a run to 4 KiB pages, which cost more
// there. Two in a row mean that the cheap memory is used up. A first piece
// that is dear decides at once: after a pause every piece is.
// (bench/NOTES.md, "Tuned constants".)
constexpr int DEAR_AFTER_CHEAP = 2;

// Whether bytes populated in huge pages in nanoseconds cost more than 4 KiB
// pages would. A machine that hands free 2 MiB blocks back to its host makes
// a huge page cheap when another process has just freed its memory and dear
// after a quiet while; 4 KiB pages cost about the same in either state, and
// neither size makes reading or writing a populated block faster. The
// break-even lies between the two states, well apart from both, so that one
// piece tells them apart, strays aside; BREAK_EVEN_NS_PER_MIB is set from
// bench/memory/fresh_blocks (bench/NOTES.md, "Tuned constants"). Only a
// whole huge page counts: the last piece of a block may be a few 4 KiB
// pages, whose cost is mostly that of the call.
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
