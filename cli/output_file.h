// Writing the converted text as the whole output file.
#ifndef CPCONV_CLI_OUTPUT_FILE_H
#define CPCONV_CLI_OUTPUT_FILE_H

#include "platform/win32.h"

// Makes `path` hold exactly the `length` bytes of `block`. True only when
// every byte is written and the output is in place; false when `path` is
// null or the output cannot be created or written. An existing regular file
// (reached through any symbolic links) is replaced only once the new content
// is written whole, and keeps its access and attributes; on failure it stays as it
// was and nothing new is left beside it. A device, terminal or pipe is
// written directly, and so, at its offset, is a descriptor the process holds
// when the platform opens one by name (/dev/stdout on POSIX).
bool write_output_file(const char* path, LPCSTR block, DWORD length);

#endif
