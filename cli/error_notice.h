// The modal notice of a failed run.
#ifndef CPCONV_CLI_ERROR_NOTICE_H
#define CPCONV_CLI_ERROR_NOTICE_H

// Shows `text` under the caption "ERROR" with the error icon and an OK
// button, and returns when the user has dismissed it.
void show_error_notice(const char* text);

#endif
