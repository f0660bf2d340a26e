// The library's four log channels.
#pragma once

#include <cstdarg>

namespace ostra {

// The formatted text to standard output, nothing added.
void log_info(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "[--ZELERR--] ", the text and a newline to standard error, as three writes, or as one line to the
// handler of ostra_set_log_handler when a caller set one (the same for warnings).
void log_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "[--ZELWARNING--] ", the text and a newline to standard error, as three writes.
void log_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Silent unless TARNWELL_TRACE is set in the environment (then "[trace] " lines on standard error).
void log_trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ostra
