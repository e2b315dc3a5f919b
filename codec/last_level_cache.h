// The size of the last-level data cache of the processor the process runs
// on, as the machine tells it: what decides whether an output can stay in
// the cache for the next pass (codec.h, stream_from_bytes).
#ifndef CPCONV_CODEC_LAST_LEVEL_CACHE_H
#define CPCONV_CODEC_LAST_LEVEL_CACHE_H

#include <cstddef>

namespace code_pages {

// Asked once. From the cache of the highest level that holds data in
// /sys/devices/system/cpu/cpu0/cache (the cache that the first processor
// shares with its neighbours, which is what one thread can fill), else from
// sysconf, which on some processors counts the third-level caches of the
// whole package as one; else FALLBACK_CACHE_BYTES.
std::size_t last_level_cache_bytes();

// For a machine that tells neither: a common size of a last-level cache
// that one thread can fill.
constexpr std::size_t FALLBACK_CACHE_BYTES = std::size_t{16} << 20;

// The text of a size in /sys's cache folders ("32768K", "1M", "512"), or 0
// for any other text.
std::size_t parse_cache_size(const char* text);

}  // namespace code_pages

#endif
