#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "detect/output_streams.h"

// A write to a pipe nobody reads fails on Windows without any signal.
void prepare_output_streams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
