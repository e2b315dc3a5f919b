// For each 8-bit mask, a byte shuffle that packs the 16-bit lanes whose bit
// is clear to the front of a 16-byte register, and how many lanes it keeps:
// how the UTF-8 decoding's blocks drop the lanes of continuation bytes.
#ifndef CPCONV_CODEC_GENERIC_UTF8_LANE_PACKING_H
#define CPCONV_CODEC_GENERIC_UTF8_LANE_PACKING_H

namespace code_pages {

// A byte shuffle for each 8-bit mask, and how many bytes or lanes it keeps:
// the shape of every packing table of the UTF-8 blocks.
struct packing_table {
    unsigned char shuffle[256][16];
    unsigned char kept[256];
};

constexpr packing_table make_lane_packing() {
    packing_table packing{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned kept = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((mask >> lane & 1) == 0) {
                packing.shuffle[mask][2 * kept] = static_cast<unsigned char>(2 * lane);
                packing.shuffle[mask][2 * kept + 1] = static_cast<unsigned char>(2 * lane + 1);
                ++kept;
            }
        }
        for (unsigned byte = 2 * kept; byte < 16; ++byte) {
            packing.shuffle[mask][byte] = 0x80;  // a shuffle index with the top bit set gives zero
        }
        packing.kept[mask] = static_cast<unsigned char>(kept);
    }
    return packing;
}

inline constexpr packing_table LANE_PACKING = make_lane_packing();

}  // namespace code_pages

#endif
