#include "core/log.h"

#include <cstdio>
#include <cstdlib>

namespace ostra {

namespace {

void framed(const char *prefix, const char *format, va_list args)
{
    // Three separate writes; a failing write is ignored.
    std::fputs(prefix, stderr);
    std::vfprintf(stderr, format, args);
    std::fputs("\n", stderr);
}

bool traceEnabled()
{
    static const bool enabled = std::getenv("TARNWELL_TRACE") != nullptr;
    return enabled;
}

} // namespace

void log_info(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void log_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    framed("[--ZELERR--] ", format, args);
    va_end(args);
}

void log_warning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    framed("[--ZELWARNING--] ", format, args);
    va_end(args);
}

void log_trace(const char *format, ...)
{
    if (!traceEnabled()) {
        return;
    }
    va_list args;
    va_start(args, format);
    framed("[trace] ", format, args);
    va_end(args);
}

} // namespace ostra
