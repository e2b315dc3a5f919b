// Reading the whole input file into a terminated byte text.
#ifndef CPCONV_CLI_INPUT_FILE_H
#define CPCONV_CLI_INPUT_FILE_H

#include "platform/win32.h"

// Opens `path` for reading with share mode 0, reads all of it into a fixed,
// zero-filled GlobalAlloc block one byte longer than the text, and closes it
// before returning. A regular file is read with one ReadFile of its size; an
// input whose size the system cannot tell (a pipe, a terminal, a device, or
// a regular file that says 0 bytes) is read to its end. NULL, with nothing
// left allocated or open, when `path` is null or cannot be opened, when the
// file holds 4 GiB or more, when its size cannot be queried, when the read
// fails or gives fewer bytes than the size, or when there is no memory.
LPSTR read_input_file(const char* path);

#endif
