// What each huge page's worth of fresh memory costs as a block is populated:
// MIB MiB in huge or in 4 KiB pages, one 2 MiB piece at a time, each piece
// timed. Prints the sum of every 128 MiB with the number of pieces dearer
// than the break-even of the page size choice (0.9 ms a piece), and with
// --each every such piece and where it lay. It shows whether one piece
// tells the memory state, and where in a large run the cheap memory ends.
//
//   piece_costs huge|small MIB [--each]
#include <sys/mman.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t PIECE = std::size_t{2} << 20;
constexpr std::size_t PIECES_PER_LINE = 64;
constexpr double BREAK_EVEN_MS = 0.9;

double now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const bool pages_named =
        (argc == 3 || argc == 4) && (std::strcmp(argv[1], "huge") == 0 || std::strcmp(argv[1], "small") == 0);
    const bool each = argc == 4 && std::strcmp(argv[3], "--each") == 0;
    const std::size_t mib = pages_named ? std::strtoull(argv[2], nullptr, 10) : 0;
    if (!pages_named || (argc == 4 && !each) || mib < 2) {
        std::fprintf(stderr, "usage: %s huge|small MIB [--each]\n", argv[0]);
        return 2;
    }
    const std::size_t pieces = (mib << 20) / PIECE;
    const std::size_t length = pieces * PIECE;
    void* raw = mmap(nullptr, length + PIECE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        std::fprintf(stderr, "piece_costs: no room for %zu MiB\n", mib);
        return 1;
    }
    char* const start = static_cast<char*>(raw);
    char* const block = start + (PIECE - reinterpret_cast<std::uintptr_t>(start) % PIECE) % PIECE;
    madvise(block, length, argv[1][0] == 'h' ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    double line_ms = 0;
    std::size_t line_dear = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const double began = now_ms();
        if (madvise(block + piece * PIECE, PIECE, MADV_POPULATE_WRITE) != 0) {
            std::fprintf(stderr, "piece_costs: populating failed\n");
            return 1;
        }
        const double ms = now_ms() - began;
        line_ms += ms;
        if (ms > BREAK_EVEN_MS) {
            ++line_dear;
            if (each) {
                std::printf("  piece at %zu MiB: %.2f ms\n", piece * 2, ms);
            }
        }
        if ((piece + 1) % PIECES_PER_LINE == 0 || piece + 1 == pieces) {
            std::printf("%s pages to %5zu MiB: %6.1f ms, %zu pieces over %.1f ms\n", argv[1], (piece + 1) * 2,
                        line_ms, line_dear, BREAK_EVEN_MS);
            line_ms = 0;
            line_dear = 0;
        }
    }
    return 0;
}
