// Reading a file's text piece by piece into the evidence of the decision.
#ifndef CPCONV_DETECT_TEXT_FILE_H
#define CPCONV_DETECT_TEXT_FILE_H

#include <cstddef>

#include "detect/evidence.h"
#include "platform/win32.h"

enum read_outcome { READ_WHOLE, READ_CANNOT_OPEN, READ_FAILED };

// Opens `path` for reading (others may read it meanwhile; nothing is
// written), adds its text to `evidence` through `buffer` of `buffer_size`
// bytes until the first zero byte or the end of the file, and closes it.
// An input whose size the system cannot tell (a pipe, a device) is read to
// its end like any other. A directory or a missing file cannot be opened; a
// failed read ends with READ_FAILED and evidence that must not be used. On
// failure `*error` is the system's last error of the call that failed.
read_outcome read_text_file(const char* path, unsigned char* buffer, std::size_t buffer_size,
                            text_evidence* evidence, DWORD* error);

#endif
