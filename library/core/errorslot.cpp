// SPDX-License-Identifier: LGPL-2.1-or-later
#include "core/errorslot.h"

#include <cerrno>

#include "core/log.h"
#include "ostraAPI.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ostra {

// Device calls record failures in one process-wide slot through storeError, while the system error
// is per thread; each has its own export.
uint32_t zelerror = 0;

void storeError(uint32_t *slot, uint32_t code)
{
    // Relaxed order keeps the code whole but publishes no other data, so nothing else may be
    // inferred from seeing it.
    __atomic_store_n(slot, code, __ATOMIC_RELAXED);
}

uint32_t loadError(const uint32_t *slot)
{
    return __atomic_load_n(slot, __ATOMIC_RELAXED);
}

int lastOsError()
{
#ifdef _WIN32
    return static_cast<int>(GetLastError());
#else
    return errno;
#endif
}

void setLastOsError(int code)
{
#ifdef _WIN32
    SetLastError(static_cast<DWORD>(code));
#else
    errno = code;
#endif
}

} // namespace ostra

extern "C" {

OSTRA_API int ostra_get_zelerror(void)
{
    return static_cast<int>(ostra::loadError(&ostra::zelerror));
}

OSTRA_API int ostra_get_syserror(void)
{
    // Read before the trace line so that the trace cannot change the value.
    const int code = ostra::lastOsError();
    ostra::log_trace("os-windows GetLastError");
    // Writing the trace can change errno, so the saved code is put back for later readers.
    ostra::setLastOsError(code);
    return code;
}

} // extern "C"
