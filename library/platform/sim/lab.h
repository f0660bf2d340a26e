/* SPDX-License-Identifier: LGPL-2.1-or-later */
// What the rest of the library and the tests may ask about the loaded lab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostra {

class Backend;

namespace lab {

// The lab file's "systemPartition" (1-based) when backend is a lab backend; 0 when it is not, or
// when its lab file names none.
int systemPartition(const Backend &backend);

// The same for the process's backend.
int systemPartition();

// Why backend's lab file could not be used, as one line; empty when it loaded or when backend is
// no lab backend.
const std::string &loadError(const Backend &backend);

// The same for the process's backend.
const std::string &loadError();

// What has reached one drive of the process's lab so far: opens without and with write access
// (exclusive opens included), and device commands (ATA, SCSI, NVMe admin and I/O).
struct DriveActivity {
    uint32_t readOnlyOpens = 0;
    uint32_t writableOpens = 0;
    uint64_t commands = 0;
};

// False when the process's backend is no lab or has no drive of that number.
bool driveActivity(int number, DriveActivity &out);

// A request that changed or settled one drive's medium, in the order the drive took them: raw and
// media writes (sectors of 512 bytes), cache flushes, partition-table reloads and discards (holes
// punched in the image). Only those that succeeded are kept, so that a test can tell what a flow
// left on the medium and when.
struct MediaEvent {
    enum Kind { Write, Flush, Reload, Discard };
    Kind kind = Write;
    uint64_t firstSector = 0; // Write, Discard
    uint64_t sectors = 0;     // Write, Discard
};

// A drive keeps its latest events, up to this many.
constexpr size_t kMediaEventsKept = 4096;

// Moves the events one drive of the process's lab has recorded since the last call into out (in
// order, oldest first); false when the process's backend is no lab or has no drive of that number.
bool takeMediaEvents(int number, std::vector<MediaEvent> &out);

// True when the process's backend is the virtual lab.
bool isLabBackend();

} // namespace lab

} // namespace ostra
