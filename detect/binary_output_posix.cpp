#include "detect/binary_output.h"

// POSIX streams write bytes as they are.
void use_binary_output() {}
