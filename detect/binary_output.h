// Standard output and standard error that write a line feed as one byte.
#ifndef CPCONV_DETECT_BINARY_OUTPUT_H
#define CPCONV_DETECT_BINARY_OUTPUT_H

// Puts both streams in binary mode where the C runtime would turn "\n" into
// "\r\n" (Windows), so that a name ends with a line feed alone, as scripts
// expect; elsewhere there is nothing to do. The build picks the source file.
void use_binary_output();

#endif
