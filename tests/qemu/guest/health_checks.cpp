// SPDX-License-Identifier: GPL-3.0-or-later
// The drive's own health verdict and its logs through the library beside smartctl and nvme-cli:
// SMART RETURN STATUS, the summary error log's count, a GP log the disk may not offer, and the NVMe
// error information log.
#include <vector>

#include "checks.h"
#include "ostraAPI.h"
#include "reference.h"

namespace qemuguest {

namespace {

constexpr int kSummaryErrorLog = 0x01;
constexpr int kDeviceStatisticsLog = 0x04; // a GP log; QEMU's AHCI disk may refuse READ LOG EXT
constexpr int kNvmeErrorLog = 0x01;
constexpr int kNvmeErrorEntryBytes = 64;
constexpr uint32_t kController = 0xFFFFFFFF;

void checkSataHealth(Report &report, const std::string &path)
{
    OpenDisk disk(path);
    if (!disk.ok()) {
        report.info("health: sata disk does not open");
        return;
    }
    const ToolRun health = runTool({"smartctl", "-H", "-j", path});
    const Json parsed = parseJson(health.out);
    const cJSON *passed = parsed ? jsonAt(parsed.get(), {"smart_status", "passed"}) : nullptr;
    std::string theirs;
    if (passed != nullptr) {
        theirs = cJSON_IsTrue(passed) ? "passed" : "failing";
    }
    int failing = -1;
    const int rc = ostra_smart_return_status(BUS_SATA, disk.handle(), &failing);
    const std::string ours = rc != ST_OK ? format("rc %d", rc) : (failing == 0 ? "passed" : "failing");
    report.same("sata SMART RETURN STATUS", ours, "smartctl -H", theirs);

    const ToolRun all = runTool({"smartctl", "-x", "-j", path});
    const Json full = parseJson(all.out);
    DeviceBuffer log(512);
    const int logRc = ostra_ata_read_log(BUS_SATA, disk.handle(), 0, kSummaryErrorLog, 0, 1, log.data(), 512);
    const cJSON *count = full ? jsonAt(full.get(), {"ata_smart_error_log", "summary", "count"}) : nullptr;
    if (count != nullptr) {
        const std::string mine =
            logRc == ST_OK ? std::to_string(log.data()[452] | log.data()[453] << 8) : format("rc %d", logRc);
        report.same("sata summary error log (01h) count", mine, "smartctl -x",
                    jsonText(full.get(), {"ata_smart_error_log", "summary", "count"}));
    } else {
        report.info(format("smartctl -x reports no summary error log; SMART READ LOG 01h gave rc %d", logRc));
    }

    // READ LOG EXT of a log the disk may not have: either it reads, or the drive refuses it and
    // smartctl finds the GP log directory does not list it.
    const int gpRc = ostra_ata_read_log(BUS_SATA, disk.handle(), 1, kDeviceStatisticsLog, 0, 1, log.data(), 512);
    const ToolRun gp = runTool({"smartctl", "-l", "gplog,0x04", path});
    report.info(format("READ LOG EXT 04h rc %d; smartctl -l gplog,0x04 exit %d: %s", gpRc, gp.exitCode,
                       trim(gp.out.substr(gp.out.find("===") == std::string::npos ? 0 : gp.out.find("==="))).c_str()));
    report.expect("sata READ LOG EXT of device statistics answers or is refused as a device error",
                  gpRc == ST_OK || gpRc == ERR_DEVICE, format("rc %d", gpRc), "rc 0 or -6");
    // The disk still answers after the refusal.
    const int again = ostra_smart_return_status(BUS_SATA, disk.handle(), &failing);
    report.expect("sata RETURN STATUS after READ LOG EXT", again == rc, format("rc %d", again), format("rc %d", rc));
}

void checkNvmeErrorLog(Report &report, const std::string &path)
{
    OpenDisk disk(path);
    if (!disk.ok()) {
        report.info("health: nvme namespace does not open");
        return;
    }
    DeviceBuffer id(4096);
    if (ostra_opnvme_admin_identify_device(disk.handle(), id.data(), 4096) != ST_OK) {
        report.info("health: nvme identify failed");
        return;
    }
    const int entries = id.data()[262] + 1;
    DeviceBuffer log(static_cast<size_t>(entries * kNvmeErrorEntryBytes));
    const int rc = ostra_nvme_get_log(disk.handle(), BUS_NVME, kNvmeErrorLog, kController, log.data(),
                                      entries * kNvmeErrorEntryBytes);
    // An entry whose error count (bytes 0-7) is not zero holds an error.
    int used = 0;
    for (int i = 0; i < entries; ++i) {
        uint64_t errorCount = 0;
        for (int b = 0; b < 8; ++b) {
            errorCount |= static_cast<uint64_t>(log.data()[i * kNvmeErrorEntryBytes + b]) << (8 * b);
        }
        used += errorCount != 0;
    }
    const ToolRun cli = runTool({"nvme", "error-log", path, "-e", std::to_string(entries), "-o", "json"});
    const Json parsed = parseJson(cli.out);
    std::string theirs;
    if (const cJSON *list = parsed ? jsonAt(parsed.get(), {"errors"}) : nullptr) {
        int nonZero = 0;
        const cJSON *entry = nullptr;
        cJSON_ArrayForEach(entry, list)
        {
            nonZero += jsonNumber(entry, {"error_count"}, 0) != 0;
        }
        theirs = format("%d of %d entries", nonZero, cJSON_GetArraySize(list));
    } else {
        report.info(format("nvme error-log exit %d gave no JSON list: %s", cli.exitCode, trim(cli.err).c_str()));
    }
    report.same("nvme error information log (01h)",
                rc == ST_OK ? format("%d of %d entries", used, entries) : format("rc %d", rc), "nvme error-log",
                theirs);
}

} // namespace

void runHealthChecks(Report &report, const GuestDisks &disks)
{
    checkSataHealth(report, disks.sata);
    checkNvmeErrorLog(report, disks.nvme);
}

} // namespace qemuguest
