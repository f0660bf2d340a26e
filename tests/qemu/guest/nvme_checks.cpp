// SPDX-License-Identifier: GPL-3.0-or-later
// The NVMe disk through the kernel's admin pass-through: identify and health log beside nvme-cli, and
// the status QEMU gives for the admin commands it does and does not implement.
#include <cstring>

#include "checks.h"
#include "platform/backend.h"
#include "platform/osdevice.h"
#include "reference.h"

namespace qemuguest {

namespace {

constexpr uint8_t kGetLogPage = 0x02;
constexpr uint8_t kIdentify = 0x06;
constexpr uint8_t kGetFeatures = 0x0A;
constexpr uint8_t kFirmwareCommit = 0x10;
constexpr uint8_t kDeviceSelfTest = 0x14;
constexpr uint8_t kFormatNvm = 0x80;
constexpr uint8_t kSanitize = 0x84;
constexpr uint32_t kCnsController = 1;
// The upper half holds the number of dwords minus one: 7Fh is 127, so 128 dwords of 4 bytes, or
// 512 bytes. The length passed with the command has to match this.
constexpr uint32_t kHealthLog512 = 0x007F0002; // log 02h, 128 dwords
constexpr uint32_t kFeatureNumberOfQueues = 0x07;
// The broadcast namespace id, which addresses the controller as a whole or all its namespaces,
// depending on the command.
constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;
constexpr uint16_t kInvalidOpcode = 0x0001;
constexpr uint32_t kTimeoutSec = 30;
constexpr uint32_t kFormatTimeoutSec = 120;

// The structure is zeroed first, so each command dword not set here reaches the controller as 0
// and not as leftover stack content.
NvmeCmd nvmeCommand(uint8_t opcode, uint32_t nsid, uint32_t cdw10)
{
    NvmeCmd cmd{};
    cmd.opcode = opcode;
    cmd.nsid = nsid;
    cmd.cdw10 = cdw10;
    return cmd;
}

// Sends a command without the query's names: the two closing zeroes stand where the health log
// check passes 2 and 2. Commands that transfer no data take a null buffer with length 0.
int adminCommand(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                 uint32_t timeoutSec = kTimeoutSec)
{
    uint32_t slot = 0;
    return ostra::os_adminnvmecommand(handle, &slot, timeoutSec, &cmd, sizeof(cmd), buf, len, 0, 0);
}

// nvme-cli names the status it got in its message, with the code in parentheses.
std::string nvmeCliStatus(const ToolRun &run)
{
    // Both streams are joined because the status may be printed on either one; stderr comes first.
    const std::string text = trim(run.err + run.out);
    const size_t at = text.find("NVMe status: ");
    if (at == std::string::npos) {
        return run.exitCode == 0 ? "success" : format("exit %d: %s", run.exitCode, text.c_str());
    }
    const size_t end = text.find('\n', at);
    // 13 is the length of "NVMe status: ", so the result starts right behind it and ends before
    // the next line break, or at the end of the text if there is none.
    return text.substr(at + 13, end == std::string::npos ? std::string::npos : end - at - 13);
}

void checkIdentify(Report &report, DEVICE_HANDLE handle, const std::string &controller)
{
    DeviceBuffer id(4096);
    const NvmeCmd cmd = nvmeCommand(kIdentify, 0, kCnsController);
    const int rc = adminCommand(handle, cmd, id.data(), 4096);
    report.expect("nvme identify controller (06h, CNS 1) through os_adminnvmecommand", rc == ST_OK, format("rc %d", rc),
                  "rc 0");

    const ToolRun run = runTool({"nvme", "id-ctrl", controller, "-o", "json"});
    const Json idCtrl = parseJson(run.out);
    // The three fields lie next to each other in the identify data: serial in bytes 4 to 23, model
    // in 24 to 63, firmware in 64 to 71. A wrong offset would mix neighbouring texts.
    report.same("nvme model", nvmeString(id, 24, 40), "nvme id-ctrl", jsonText(idCtrl.get(), {"mn"}));
    report.same("nvme serial", nvmeString(id, 4, 20), "nvme id-ctrl", jsonText(idCtrl.get(), {"sn"}));
    report.same("nvme firmware", nvmeString(id, 64, 8), "nvme id-ctrl", jsonText(idCtrl.get(), {"fr"}));
    // Stored low byte first and compared in decimal, as the JSON has it: bytes 34 12 are 1234h, or
    // 4660.
    report.same("nvme PCI vendor id", std::to_string(littleEndian(id.data(), 2)), "nvme id-ctrl",
                jsonText(idCtrl.get(), {"vid"}));
}

void checkHealthLog(Report &report, DEVICE_HANDLE handle, const std::string &controller)
{
    DeviceBuffer log(512);
    const NvmeCmd cmd = nvmeCommand(kGetLogPage, kAllNamespaces, kHealthLog512);
    const int rc = adminCommand(handle, cmd, log.data(), 512);
    report.expect("nvme health log (02h, log 02h, 512 bytes, all namespaces)", rc == ST_OK, format("rc %d", rc),
                  "rc 0");

    const ToolRun run = runTool({"nvme", "smart-log", controller, "-o", "json"});
    const Json smartLog = parseJson(run.out);
    // The two-byte temperature begins at the odd offset 1, directly behind the warning byte, so it
    // is assembled from bytes.
    report.same("nvme temperature (K)", std::to_string(littleEndian(log.data() + 1, 2)), "nvme smart-log",
                jsonText(smartLog.get(), {"temperature"}));
    report.same("nvme percentage used", std::to_string(log.data()[5]), "nvme smart-log",
                jsonText(smartLog.get(), {"percent_used"}));
    report.same("nvme available spare", std::to_string(log.data()[3]), "nvme smart-log",
                jsonText(smartLog.get(), {"avail_spare"}));
    // The counter is 16 bytes wide in the log. Its low 8 bytes are enough for the comparison, as
    // the upper half only counts beyond 2^64 hours.
    report.same("nvme power-on hours", std::to_string(littleEndian(log.data() + 128, 8)), "nvme smart-log",
                jsonText(smartLog.get(), {"power_on_hours"}));
    report.same("nvme critical warning", std::to_string(log.data()[0]), "nvme smart-log",
                jsonText(smartLog.get(), {"critical_warning"}));

    // The health-log request as the command set sends it, namespace 0 with the query's names
    // (data type 2, request value 2): QEMU refuses namespace 0 for this log, the backend asks for
    // the controller-wide log.
    DeviceBuffer viaQuery(512);
    uint32_t slot = 0;
    const NvmeCmd asBuilt = nvmeCommand(kGetLogPage, 0, kHealthLog512);
    const int queryRc =
        ostra::os_adminnvmecommand(handle, &slot, kTimeoutSec, &asBuilt, sizeof(asBuilt), viaQuery.data(), 512, 2, 2);
    // The same command goes out once more without the query's names. Its return code is only
    // quoted in the report, to show the contrast, and does not decide the check.
    DeviceBuffer outsideQuery(512);
    const int rawRc = adminCommand(handle, asBuilt, outsideQuery.data(), 512);
    // A return code alone would not prove that data arrived. The buffer starts zeroed, so the low
    // temperature byte is compared with the one from the first log.
    report.expect("nvme health-log request with namespace 0", queryRc == ST_OK && viaQuery.data()[1] == log.data()[1],
                  format("rc %d, temperature %llu K", queryRc,
                         static_cast<unsigned long long>(littleEndian(viaQuery.data() + 1, 2))),
                  format("rc 0, temperature %s K (the same command outside the query: rc %d)",
                         jsonText(smartLog.get(), {"temperature"}).c_str(), rawRc));
}

void checkFeatures(Report &report, DEVICE_HANDLE handle, const std::string &controller)
{
    const NvmeCmd cmd = nvmeCommand(kGetFeatures, 0, kFeatureNumberOfQueues);
    const int rc = adminCommand(handle, cmd, nullptr, 0);
    // The answer to this command comes in the completion entry and not in a data buffer.
    // os_adminnvmecommand returns just a code here, so the command is repeated through the backend
    // to get at dword 0.
    const ostra::NvmeOutcome out = ostra::backend().nvmeAdmin(handle, cmd, nullptr, 0, kTimeoutSec, 0, 0);
    const ToolRun run = runTool({"nvme", "get-feature", controller, "-f", "7"});
    // "get-feature:0x07 (Number of Queues), Current value:0x00400040"
    std::string theirs;
    const size_t at = run.out.find("Current value:");
    if (at != std::string::npos) {
        // 14 is the length of "Current value:". Base 16 accepts the 0x prefix, and printing with
        // eight digits gives the same form as ours: 0x00400040 becomes 00400040.
        theirs = format("%08lX", std::stoul(run.out.substr(at + 14), nullptr, 16));
    }
    report.expect("nvme get features (0Ah), number of queues", rc == ST_OK, format("rc %d", rc), "rc 0");
    report.same("nvme number of queues (completion dword 0)", format("%08X", out.result), "nvme get-feature", theirs);
}

// Status of the admin commands: ours beside the status nvme-cli gets for the same command.
void checkAdminStatuses(Report &report, DEVICE_HANDLE handle, const std::string &controller, const std::string &nsPath)
{
    struct Case {
        const char *name;
        NvmeCmd cmd;
        int expected;
        std::vector<std::string> nvmeCli;
    };
    // For the firmware commit, the slot occupies the low three bits and the action starts at bit
    // 3, so slot 1 with action 1 gives 9. The format stands last because it is the one command
    // expected to succeed, and it wipes the namespace.
    const Case cases[] = {
        {"device self-test (14h), short",
         nvmeCommand(kDeviceSelfTest, kAllNamespaces, 1),
         ERR_DEVICE,
         {"nvme", "device-self-test", controller, "-s", "1"}},
        {"sanitize (84h), block erase",
         nvmeCommand(kSanitize, 0, 2),
         ERR_DEVICE,
         {"nvme", "sanitize", controller, "-a", "2"}},
        {"firmware commit (10h), slot 1, action 1",
         nvmeCommand(kFirmwareCommit, 0, 1 | 1 << 3),
         ERR_DEVICE,
         {"nvme", "fw-commit", controller, "-s", "1", "-a", "1"}},
        {"format NVM (80h), all namespaces, LBA format 0",
         nvmeCommand(kFormatNvm, kAllNamespaces, 0),
         ST_OK,
         {"nvme", "format", nsPath, "-l", "0", "-f"}},
    };
    for (const Case &c : cases) {
        // Each command is issued three times: through the public path for the return code, through
        // the backend for the NVMe status, and by nvme-cli for the text beside them. The format
        // therefore runs three times, and the long timeout applies to all of the first two kinds.
        const int rc = adminCommand(handle, c.cmd, nullptr, 0, kFormatTimeoutSec);
        const ostra::NvmeOutcome out = ostra::backend().nvmeAdmin(handle, c.cmd, nullptr, 0, kFormatTimeoutSec, 0, 0);
        const ToolRun run = runTool(c.nvmeCli);
        // ERR_DEVICE alone could stem from some other failure, so a refused command must also
        // carry exactly the invalid opcode status. An accepted one must have status 0.
        const bool statusOk = c.expected == ST_OK ? out.nvmeStatus == 0 : out.nvmeStatus == kInvalidOpcode;
        report.expect(format("nvme %s", c.name), rc == c.expected && statusOk,
                      format("rc %d, NVMe status %03Xh", rc, out.nvmeStatus),
                      format("rc %d (nvme-cli: %s)", c.expected, nvmeCliStatus(run).c_str()));
    }
}

} // namespace

void runNvmeChecks(Report &report, const std::string &path)
{
    // The handle stays open across all four groups and is closed by the destructor on every way
    // out, including the early return below.
    OpenDisk disk(path);
    report.expect("nvme open " + path, disk.ok(), format("rc %d", disk.status()), "rc 0");
    if (!disk.ok()) {
        return;
    }
    // The controller node of namespace /dev/nvmeXnY is /dev/nvmeX.
    const std::string controller = path.substr(0, path.rfind('n'));
    checkIdentify(report, disk.handle(), controller);
    checkHealthLog(report, disk.handle(), controller);
    checkFeatures(report, disk.handle(), controller);
    // Kept at the end because of the format: the identify and health log comparisons are finished
    // before the namespace is wiped.
    checkAdminStatuses(report, disk.handle(), controller, path);
}

} // namespace qemuguest
