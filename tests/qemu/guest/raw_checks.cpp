// SPDX-License-Identifier: GPL-3.0-or-later
// Unbuffered raw transfers on every disk: a pattern written, read back and compared. The host
// compares the same bytes in the image files once the guest is down.
#include <cstring>

#include "checks.h"
#include "platform/osdevice.h"

namespace qemuguest {

namespace {

// Writes a pattern to the sata, nvme and usb disk in turn, reads it back through the same handle
// and files one check per disk. runRawChecks pairs each path with the tag byte from diskTag, and
// roundTrip mixes that tag into the pattern. A disk that does not open gets a failed check and the
// next one is still tried. Nothing is restored afterwards, so the pattern stays on the disks.
void roundTrip(Report &report, const char *kind, const std::string &path, uint8_t diskTag)
{
    OpenDisk disk(path);
    if (!disk.ok()) {
        report.expect(format("%s raw open", kind), false, format("rc %d", disk.status()), "rc 0");
        return;
    }
    DeviceBuffer written(kRawBytes);
    DeviceBuffer readBack(kRawBytes);
    fillPattern(written.data(), kRawBytes, kRawFirstSector, diskTag);
    // A read that reports success but leaves the buffer alone then shows up as a difference.
    std::memset(readBack.data(), 0xEE, kRawBytes);

    uint32_t slot = 0;
    uint32_t bytesWritten = 0;
    uint32_t bytesRead = 0;
    const int wrc =
        ostra::os_writediskfile(disk.handle(), &slot, kRawFirstSector, written.data(), kRawBytes, &bytesWritten);
    const int rrc =
        ostra::os_readdiskfile(disk.handle(), &slot, kRawFirstSector, readBack.data(), kRawBytes, &bytesRead);
    // kRawBytes is one past the last index, so it stands for "no difference"; a mismatch in the
    // last byte would give kRawBytes - 1.
    size_t firstDifference = kRawBytes;
    for (size_t i = 0; i < kRawBytes; ++i) {
        if (written.data()[i] != readBack.data()[i]) {
            firstDifference = i;
            break;
        }
    }
    report.expect(format("%s raw O_DIRECT write, read back and compare (%u bytes at sector %llu)", kind, kRawBytes,
                         static_cast<unsigned long long>(kRawFirstSector)),
                  wrc == ST_OK && rrc == ST_OK && bytesWritten == kRawBytes && bytesRead == kRawBytes &&
                      firstDifference == kRawBytes,
                  format("write rc %d %u bytes, read rc %d %u bytes, first difference at %zu", wrc, bytesWritten, rrc,
                         bytesRead, firstDifference),
                  format("rc 0, %u bytes each way, no difference (%u)", kRawBytes, kRawBytes));
}

} // namespace

uint8_t diskTag(const std::string &kind)
{
    // Kinds other than "sata" and "nvme" fall through to 0x55, which is the usb tag.
    return kind == "sata" ? 0x5A : kind == "nvme" ? 0x4E : 0x55;
}

void runRawChecks(Report &report, const GuestDisks &disks)
{
    roundTrip(report, "sata", disks.sata, diskTag("sata"));
    roundTrip(report, "nvme", disks.nvme, diskTag("nvme"));
    roundTrip(report, "usb", disks.usb, diskTag("usb"));
}

} // namespace qemuguest
