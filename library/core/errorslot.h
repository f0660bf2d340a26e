/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The process-wide error slot: the platform's last-error code of the last failure.
#pragma once

#include <cstdint>

namespace ostra {

// One slot for the process, whichever thread failed: a caller may read it on another thread than
// the one whose call failed. Never cleared; a later success leaves the last failure's code in
// place. Threads failing at once (a clone's reader and writer) store into it atomically through
// storeError, so the last writer's code remains whole and no write races another.
extern uint32_t zelerror;

// Stores code into a slot (zelerror, or the slot a device-layer caller passed) atomically.
void storeError(uint32_t *slot, uint32_t code);
// The slot's value, read atomically.
uint32_t loadError(const uint32_t *slot);

// The platform's last-error code of the calling thread (errno on POSIX, GetLastError on Windows).
int lastOsError();
// Makes code the calling thread's last-error code.
void setLastOsError(int code);

} // namespace ostra
