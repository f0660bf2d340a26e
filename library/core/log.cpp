// SPDX-License-Identifier: LGPL-2.1-or-later
#include "core/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/environment.h"
#include "ostraAPI.h"

namespace ostra {

namespace {

// Messages are formatted printf-style and sent by channel: info to standard output, errors and
// warnings to the caller's handler or else standard error, traces to standard error only. The
// handler and its context form one shared Route, guarded by routeMutex and copied out for each
// error or warning.
struct Route {
    OstraLogHandler handler = nullptr;
    void *context = nullptr;
};

std::mutex routeMutex;
Route route;

// Returning a copy lets the handler run without the lock, so it may itself replace the handler. A
// replaced handler can still be finishing a call, so its context must outlive that.
Route currentRoute()
{
    std::lock_guard<std::mutex> lock(routeMutex);
    return route;
}

std::string formatted(const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

// The caller's handler gets the line as standard error would, in one piece.
void toHandler(const Route &to, const char *prefix, const char *format, va_list args)
{
    const std::string line = prefix + formatted(format, args) + '\n';
    to.handler(line.c_str(), to.context);
}

void framed(const char *prefix, const char *format, va_list args)
{
    // Three separate writes; a failing write is ignored.
    std::fputs(prefix, stderr);
    std::vfprintf(stderr, format, args);
    std::fputs("\n", stderr);
}

// The error and warning channels: to the caller's handler when one is set.
void routed(const char *prefix, const char *format, va_list args)
{
    const Route to = currentRoute();
    if (to.handler != nullptr) {
        toHandler(to, prefix, format, args);
    } else {
        framed(prefix, format, args);
    }
}

bool traceEnabled()
{
    // Read once, at the first trace call; later changes to the environment have no effect.
    static const bool enabled = ostra::environmentSetting("TARNWELL_TRACE") != nullptr;
    return enabled;
}

} // namespace

void log_info(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const Route to = currentRoute();
    if (to.handler != nullptr) {
        // A handler gets whole lines; some progress texts end without one.
        std::string line = formatted(format, args);
        if (line.empty() || line.back() != '\n') {
            line += '\n';
        }
        to.handler(line.c_str(), to.context);
    } else {
        std::vfprintf(stderr, format, args);
    }
    va_end(args);
}

void log_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    routed("[--ZELERR--] ", format, args);
    va_end(args);
}

void log_warning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    routed("[--ZELWARNING--] ", format, args);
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

extern "C" OSTRA_API int ostra_log_info(const char *text)
{
    if (text == nullptr) {
        return ERR_NULL_ARG;
    }
    ostra::log_info("%s", text);
    return ST_OK;
}

extern "C" OSTRA_API int ostra_set_log_handler(OstraLogHandler handler, void *context)
{
    std::lock_guard<std::mutex> lock(ostra::routeMutex);
    // Handler and context change together under the lock; a null handler restores standard error.
    ostra::route = {handler, context};
    return ST_OK;
}
