/*
 * Writes and the final close report to one shared flag; once set, it stays set, stops further
 * writes and keeps the first failure's text.
 */
#include "detect/answer_output.h"

#include <cerrno>
#include <cstdio>

#include "detect/system_message.h"
#include "platform/win32.h"

namespace {

bool failed = false;
std::string failure;  // why the first failed write failed

bool record(bool ok) {
    if (!ok && !failed) {
        failed = true;
        failure = write_failure_text(errno, GetLastError());
    }
    // Not `ok`: a close that itself succeeds still returns false after an earlier failed write.
    return !failed;
}

}  // namespace

bool write_answer(const std::string& line) {
    if (failed) {
        return false;
    }
    // Successful calls need not reset these codes, so a stale one could pass for this write's
    // reason.
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    // After a short write the flush is skipped, so it cannot overwrite the codes.
    return record(written && std::fflush(stdout) == 0 && !std::ferror(stdout));
}

bool answers_failed() {
    return failed;
}

bool close_answers() {
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    // Closed even after a failure, but the first failure is the one told.
    const bool closed = std::fclose(stdout) == 0;
    return record(flushed && closed);
}

const char* answer_failure_text() {
    return failure.c_str();
}
