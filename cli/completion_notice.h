// The notice of a completed run, with its running time.
#ifndef CPCONV_CLI_COMPLETION_NOTICE_H
#define CPCONV_CLI_COMPLETION_NOTICE_H

#include "platform/win32.h"

const DWORD COMPLETION_TEXT_BYTES = 128;

// Fills `text` with the Windows-1251 bytes of "Время работы: " (running
// time), the elapsed milliseconds as a signed 32-bit decimal number and
// " ms.", then zeros up to its end. A count of 2^31 and more shows with a
// minus sign: both builds print the count as a signed number, unclamped.
void build_completion_text(DWORD elapsed_ms, char text[COMPLETION_TEXT_BYTES]);

// Reads the tick counter, and shows the time since `start_tick` (unsigned
// 32-bit difference, right across one wrap) under the caption "All compleat",
// system-modal; returns when the user has dismissed it.
void show_completion_notice(DWORD start_tick);

#endif
