// What a conversion's blocks cost before a byte of text is in them: the
// GlobalAlloc of a zero-filled block of each size given (in MiB), and one
// rewrite of the block once it is there. Each size is taken and given back in
// turn, so give one size per process to time memory the process never had.
// --huge or --small forces the page size of the fresh memory; by default it
// is chosen as the run chooses it.
//
//   fresh_blocks [--huge|--small] MIB...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/memory/page_size_choice.h"
#include "platform/win32.h"

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && (std::strcmp(argv[1], "--huge") == 0 || std::strcmp(argv[1], "--small") == 0)) {
        page_size_choice::force(argv[1][2] == 'h' ? page_size_choice::pages::HUGE_PAGES
                                                  : page_size_choice::pages::SMALL_PAGES);
        first = 2;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--huge|--small] MIB...\n", argv[0]);
        return 2;
    }
    for (int i = first; i < argc; ++i) {
        const SIZE_T mib = std::strtoul(argv[i], nullptr, 10);
        const SIZE_T bytes = mib << 20;
        const auto start = std::chrono::steady_clock::now();
        void* block = GlobalAlloc(GMEM_ZEROINIT, bytes);
        const double taken = milliseconds_since(start);
        if (block == nullptr) {
            std::fprintf(stderr, "no block of %zu MiB\n", static_cast<std::size_t>(mib));
            return 1;
        }
        const auto rewrite_start = std::chrono::steady_clock::now();
        std::memset(block, 1, bytes);
        const double rewritten = milliseconds_since(rewrite_start);
        GlobalFree(block);
        std::printf("%zu MiB: GlobalAlloc %.1f ms (%.2f s per GiB), rewrite %.1f ms\n",
                    static_cast<std::size_t>(mib), taken,
                    taken / 1000.0 / (static_cast<double>(mib) / 1024.0), rewritten);
    }
    return 0;
}
