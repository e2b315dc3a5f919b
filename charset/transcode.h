// Transcoding a terminated byte text from one code page into another through
// UTF-16, with the platform's MultiByteToWideChar and WideCharToMultiByte.
// Every block handed back is fixed, zero-filled GlobalAlloc memory that the
// caller releases with GlobalFree.
#ifndef CPCONV_CHARSET_TRANSCODE_H
#define CPCONV_CHARSET_TRANSCODE_H

#include "charset/code_page_names.h"
#include "platform/win32.h"

// Decodes `text` up to and including its first zero byte, strictly
// (MB_ERR_INVALID_CHARS). Result: n + 1 wide units, where n counts the
// decoded units with their terminating zero, or NULL when the text does not
// decode, its size does not fit in a block, or there is no memory.
LPWSTR decode_to_wide(code_page_id source_cp, LPCSTR text);

// The count m of bytes, its terminating zero included, that encoding `wide`
// into `destination_cp` takes, or 0 when it cannot be encoded or m + 1 bytes
// would not fit in a block. Characters the page lacks are no failure: they
// get a substitute.
DWORD encoded_size(code_page_id destination_cp, LPCWSTR wide);

// Encodes `wide` into a block of m + 1 bytes (m from encoded_size) and stores
// in *length the count of bytes written, its terminating zero included.
// NULL when there is no memory for the block.
LPSTR encode_from_wide(code_page_id destination_cp, LPCWSTR wide, DWORD m, DWORD* length);

// The encoding flags: 0 for UTF-8 (65001), WC_COMPOSITECHECK for every other
// identifier.
DWORD encode_flags_for(code_page_id destination_cp);

#endif
