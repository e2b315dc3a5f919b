#include <csignal>

#include "detect/output_streams.h"

// POSIX streams write bytes as they are; a write to a pipe nobody reads
// fails with EPIPE once SIGPIPE is ignored.
void prepare_output_streams() {
    std::signal(SIGPIPE, SIG_IGN);
}
