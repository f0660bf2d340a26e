/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The library's four log channels.
#pragma once

#include <cstdarg>
#include <cstdio>

// mingw-w64's printf is the C99 one (libstdc++ asks for it), so the format checks follow that.
#if defined(__MINGW32__)
#define OSTRA_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define OSTRA_PRINTF_FORMAT printf
#endif

namespace ostra {

// The library's progress lines: the formatted text, nothing added, to standard error, or as one line
// (a newline added when the text has none) to the handler of ostra_set_log_handler when a caller set
// one. Never to standard output, which is the caller's (a command's JSON, a pipe).
void log_info(const char *format, ...) __attribute__((format(OSTRA_PRINTF_FORMAT, 1, 2)));
// "[--ZELERR--] ", the text and a newline to standard error, as three writes, or as one line to the
// handler of ostra_set_log_handler when a caller set one (the same for warnings).
void log_error(const char *format, ...) __attribute__((format(OSTRA_PRINTF_FORMAT, 1, 2)));
// "[--ZELWARNING--] ", the text and a newline to standard error, as three writes.
void log_warning(const char *format, ...) __attribute__((format(OSTRA_PRINTF_FORMAT, 1, 2)));
// Silent unless TARNWELL_TRACE is set in the environment (then "[trace] " lines on standard error).
void log_trace(const char *format, ...) __attribute__((format(OSTRA_PRINTF_FORMAT, 1, 2)));

} // namespace ostra
