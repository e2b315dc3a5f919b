// What every conversion of the codec returns.
#ifndef CPCONV_CODEC_CONVERSION_RESULT_H
#define CPCONV_CODEC_CONVERSION_RESULT_H

#include <cstdint>

namespace code_pages {

enum class conversion_status { ok, invalid_input, insufficient_buffer };

struct conversion_result {
    conversion_status status;
    std::uint64_t count;  // units written (or counted); with ok, the whole result
};

}  // namespace code_pages

#endif
