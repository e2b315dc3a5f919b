// What the vector blocks of single-byte pages share: the lanes that their
// small tables do not cover are written again from the page's full table.
#ifndef CPCONV_CODEC_GENERIC_REWRITE_LANES_H
#define CPCONV_CODEC_GENERIC_REWRITE_LANES_H

namespace code_pages {
// Internal linkage: the files of each level compile their own copy.
namespace {

// out[k] = table[in[k]] for every bit k of lanes (a block of LANES, 16 or
// 32). The first such lane (the first two in a block of 32) goes without a
// branch, the last lane again where there is none (the full table gets every
// lane right): a third of the blocks of Russian text hold one such lane
// (« » — ё), and a branch on them would be guessed wrong most of the time.
template <unsigned LANES = 16, unsigned UNBRANCHED = LANES / 16, typename In, typename Out, typename Table>
inline void rewrite_lanes(unsigned lanes, const In* in, Out* out, const Table* table) {
    for (unsigned unbranched = 0; unbranched < UNBRANCHED; ++unbranched) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(lanes | 1u << (LANES - 1)));
        out[k] = table[in[k]];
        lanes &= lanes - 1;
    }
    while (lanes != 0) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(lanes));
        out[k] = table[in[k]];
        lanes &= lanes - 1;
    }
}

}  // namespace
}  // namespace code_pages

#endif
