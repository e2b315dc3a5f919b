/*
 * Stops newline translation on the descriptors under stdout and stderr; output written earlier is
 * still translated.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "detect/binary_output.h"

void use_binary_output() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
