// What a conversion's blocks cost before a byte of text is in them: the
// GlobalAlloc of a zero-filled block of each size given (in MiB), and one
// rewrite of the block once it is there. Each size is taken and given back in
// turn, so give one size per process to time memory the process never had.
//
//   fresh_blocks MIB...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MIB...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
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
