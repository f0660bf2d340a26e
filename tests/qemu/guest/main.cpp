// SPDX-License-Identifier: GPL-3.0-or-later
// The guest side of tests/qemu/run.
//   qemu_guest_checks SATA_DISK NVME_NAMESPACE USB_DISK   runs every check, prints "@@ " lines
//   qemu_guest_checks --pattern sata|nvme|usb              writes the bytes the raw checks put on that
//                                                          disk to standard output (the host compares
//                                                          them with the image file)
#include <cstdio>
#include <cstring>
#include <string>

#include "checks.h"

using namespace qemuguest;

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--pattern") == 0) {
        DeviceBuffer pattern(kRawBytes);
        fillPattern(pattern.data(), kRawBytes, kRawFirstSector, diskTag(argv[2]));
        return std::fwrite(pattern.data(), 1, kRawBytes, stdout) == kRawBytes ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SATA_DISK NVME_NAMESPACE USB_DISK | --pattern KIND\n", argv[0]);
        return 2;
    }
    const GuestDisks disks{argv[1], argv[2], argv[3]};
    Report report;
    report.expect("three disks found", !disks.sata.empty() && !disks.nvme.empty() && !disks.usb.empty(),
                  "sata " + disks.sata + ", nvme " + disks.nvme + ", usb " + disks.usb, "one of each");

    runSataChecks(report, disks.sata);
    runNvmeChecks(report, disks.nvme);
    runUsbChecks(report, disks.usb);
    runExportChecks(report, disks);
    runHealthChecks(report, disks);
    runCliChecks(report, disks);
    runReadPathChecks(report, disks);
    runMetricsChecks(report, disks);
    runSelfTestChecks(report, disks);
    // Last: NVMe format runs in the checks above, and the raw transfers leave their pattern for the
    // host to find in the image files.
    runRawChecks(report, disks);

    // The clone writes after the raw checks' pattern, which stays for the host.
    runCloneChecks(report, disks);

    report.info(format("guest checks: %d passed, %d failed", report.passed(), report.failed()));
    return report.failed() == 0 ? 0 : 1;
}
