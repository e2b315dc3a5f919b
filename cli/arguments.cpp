/*
 * Checks the position against argc before indexing, so argv[argc] is refused too.
 */
#include "cli/arguments.h"

const char* argument_at(int argc, char* argv[], int position) {
    if (argv == nullptr || position < 0 || position >= argc) {
        return nullptr;
    }
    return argv[position];
}
