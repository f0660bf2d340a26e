// The error slot: the platform's last-error code of the last failure.
#pragma once

#include <cstdint>

namespace ostra {

// One slot per thread, so that two threads failing at once (a clone's reader and writer) each
// read back their own failure's code and never write the same variable. Never cleared; a later
// success leaves the last failure's code in place.
extern thread_local uint32_t zelerror;

// The platform's last-error code of the calling thread (errno on POSIX, GetLastError on Windows).
int lastOsError();
// Makes code the calling thread's last-error code.
void setLastOsError(int code);

} // namespace ostra
