// What each level's file includes before it opens its target region: the
// standard headers, the intrinsics, and the tables and operations that the
// algorithms of generic/ use. Their inline functions have external linkage,
// so a copy compiled inside a region could be the one the linker keeps for
// the whole program, and run on a processor without the level.
#ifndef CPCONV_CODEC_X86_BEFORE_REGION_H
#define CPCONV_CODEC_X86_BEFORE_REGION_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "codec/generic/text_pieces.h"
#include "codec/level_operations.h"
#include "codec/pages/compositions.h"
#include "codec/pages/decode_tables.h"
#include "codec/pages/encode_tables.h"
#include "codec/scalar/encode_utf8.h"

#endif
