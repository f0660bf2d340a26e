// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware image files as a user picks them: the checks that run before anything reaches a drive.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/firmware_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ostra::firmware;
    std::vector<uint8_t> image(data, data + size);
    checksumHolds(image.data(), image.size());
    if (image.size() < 5176) {
        return 0; // refused before any area is read
    }
    const uint8_t *block = image.data() + 4096;
    hasKnownFamilyTag(block);
    const Compatibility record = compatibilityOf(block);
    compatible(record, record);
    char revision[kFirmwareLength + 1];
    revisionFromTemplate(image.data(), revision);
    IdentifyInfo drive{};
    std::memcpy(drive.sn, "SERIAL", 6);
    std::memcpy(drive.mn, "VT-SSD FUZZ", 11);
    std::memcpy(drive.wwn, "5002538E40A1B2C3", 16);
    patchTemplate(image.data(), &drive, revision);
    fixChecksum(image.data(), image.size());
    return 0;
}
