// Writing the answers to standard output, where every failed write counts:
// a script that reads the answers must not take a cut list for a whole one.
#ifndef CPCONV_DETECT_ANSWER_OUTPUT_H
#define CPCONV_DETECT_ANSWER_OUTPUT_H

#include <string>

// Writes `line` and flushes it at once, so that the answers and the messages
// on standard error come in order, and a write that fails (a full disk, a
// closed standard output, a reader that has gone) is seen at the answer it
// failed on. False once any write has failed; later lines are not written.
bool write_answer(const std::string& line);

// True once a write of the answers has failed.
bool answers_failed();

// Flushes and closes standard output; false when that or any earlier write
// failed.
bool close_answers();

// The system's words for the first failed write ("No space left on device").
const char* answer_failure_text();

#endif
