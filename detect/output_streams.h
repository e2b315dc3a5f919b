// Standard output and standard error as the answers need them.
#ifndef CPCONV_DETECT_OUTPUT_STREAMS_H
#define CPCONV_DETECT_OUTPUT_STREAMS_H

// Puts both streams in binary mode where the C runtime would turn "\n" into
// "\r\n" (Windows), so that a name ends with a line feed alone, as scripts
// expect; and makes a reader that has gone a failed write (EPIPE) instead of
// a silent end by SIGPIPE (POSIX), so that the run reports it and exits 2 as
// after any failed write. The build picks the source file.
void prepare_output_streams();

#endif
