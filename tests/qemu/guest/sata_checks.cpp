// SPDX-License-Identifier: GPL-3.0-or-later
// The AHCI disk through libata's SCSI/ATA translation: identify and S.M.A.R.T. beside smartctl,
// commands QEMU aborts, non-data commands with and without a buffer, and TRIM.
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "checks.h"
#include "platform/linux/sgio.h"
#include "platform/osdevice.h"
#include "reference.h"

namespace qemuguest {

namespace {

// Sends ATA commands to the disk and checks the returned registers and data, partly against
// smartctl's JSON for the same disk. ataRegs builds a request, readAta or writeAta sends it and
// leaves the answer in the same struct, and registers prints it. runSataChecks first logs raw
// SG_IO answers, then runs the checks on one open handle. checkIdentity must run before checkTrim,
// which reads the identify data it filled in. checkTrim overwrites sectors on the disk.
constexpr uint8_t kIdentifyDevice = 0xEC;
constexpr uint8_t kSmart = 0xB0;
constexpr uint8_t kSmartReadData = 0xD0;
constexpr uint8_t kSmartLbaMid = 0x4F;
constexpr uint8_t kSmartLbaHigh = 0xC2;
constexpr uint8_t kDataSetManagement = 0x06;
constexpr uint8_t kDsmTrim = 0x01;
constexpr uint8_t kCheckPowerMode = 0xE5;
constexpr uint8_t kStatusErr = 0x01;
constexpr uint8_t kErrorAbrt = 0x04;
constexpr uint8_t kPowerModeActiveOrIdle = 0xFF;
constexpr uint32_t kTimeoutSec = 30;

AtaCmd ataRegs(uint8_t command, uint8_t features = 0, uint8_t count = 0, uint8_t lbaLow = 0, uint8_t lbaMid = 0,
               uint8_t lbaHigh = 0)
{
    AtaCmd cmd{};
    cmd.features = features;
    cmd.sectorCount = count;
    cmd.lbaLow = lbaLow;
    cmd.lbaMid = lbaMid;
    cmd.lbaHigh = lbaHigh;
    cmd.command = command;
    return cmd;
}

// After a command the struct holds the answer: status in the command field, error in the features
// field. The LBA prints high byte first, so low 11h, mid 22h, high 33h reads 332211h.
std::string registers(const AtaCmd &cmd)
{
    return format("status=%02Xh error=%02Xh count=%02Xh lba=%02X%02X%02Xh device=%02Xh", cmd.command, cmd.features,
                  cmd.sectorCount, cmd.lbaHigh, cmd.lbaMid, cmd.lbaLow, cmd.device);
}

// cmd is both request and answer, so a caller must build it anew before sending it again.
int readAta(DEVICE_HANDLE handle, AtaCmd &cmd, uint8_t *buf, uint32_t len)
{
    uint32_t slot = 0;
    return ostra::os_readatacommand(handle, &slot, kTimeoutSec, &cmd, sizeof(cmd), buf, len);
}

// Also carries commands without data, with a null buf and len 0.
int writeAta(DEVICE_HANDLE handle, AtaCmd &cmd, uint8_t *buf, uint32_t len)
{
    uint32_t slot = 0;
    return ostra::os_writeatacommand(handle, &slot, kTimeoutSec, &cmd, sizeof(cmd), buf, len);
}

// What libata itself hands back for ATA PASS-THROUGH (16) with CK_COND, before our backend reads it:
// the SCSI status and the sense bytes, for the log.
void logLibataAnswer(Report &report, const std::string &path, const char *what, AtaCmd regs,
                     ostra::linuxdev::AtaProtocol protocol, ostra::DataDirection dir, uint32_t len)
{
    using namespace ostra::linuxdev;
    // Uses its own descriptor beside the caller's handle. If the open fails the log line is simply
    // absent; no check is counted.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    auto cdb = buildAtaPassThrough16(reinterpret_cast<const uint8_t *>(&regs), protocol, dir);
    // CK_COND asks the translation layer to return the ATA registers as sense data even when the
    // command succeeds.
    cdb[2] |= kSatCkCond;
    DeviceBuffer data(len == 0 ? 512 : len);
    uint8_t sense[64] = {};
    sg_io_hdr_t hdr{};
    hdr.interface_id = 'S';
    // Length is tested before direction: CHECK POWER MODE is passed with In and SECURITY ERASE
    // PREPARE with Out, yet with len 0 both become SG_DXFER_NONE.
    hdr.dxfer_direction = len == 0                          ? SG_DXFER_NONE
                          : dir == ostra::DataDirection::In ? SG_DXFER_FROM_DEV
                                                            : SG_DXFER_TO_DEV;
    hdr.cmd_len = static_cast<unsigned char>(cdb.size());
    hdr.cmdp = const_cast<uint8_t *>(cdb.data());
    hdr.mx_sb_len = sizeof(sense);
    hdr.sbp = sense;
    hdr.dxfer_len = len;
    hdr.dxferp = len == 0 ? nullptr : data.data();
    // SG_IO counts in milliseconds, so 30 seconds becomes 30000.
    hdr.timeout = kTimeoutSec * 1000;
    const int ret = ioctl(fd, SG_IO, &hdr);
    close(fd);
    std::string senseHex;
    // sb_len_wr is the number of sense bytes the kernel filled in. It starts at 0, so an ioctl
    // that never got that far prints empty brackets.
    for (unsigned i = 0; i < hdr.sb_len_wr; ++i) {
        senseHex += format("%02X", sense[i]);
    }
    report.info(format("libata answer to %s with CK_COND: ioctl %d, scsi status %02Xh, driver %02Xh, sense [%s]", what,
                       ret, hdr.status, hdr.driver_status, senseHex.c_str()));
}

// Common form for both sources, so that attributeText gives equal strings for equal readings.
struct SmartAttribute {
    unsigned id;
    unsigned value;
    unsigned worst;
    unsigned long long raw;
};

std::string attributeText(const SmartAttribute &a)
{
    return format("value %u worst %u raw %llu", a.value, a.worst, a.raw);
}

// Fills identify for the caller as well as checking it. With a null smartctl document the
// reference texts are empty, and Report::same fails on those.
void checkIdentity(Report &report, DEVICE_HANDLE handle, const cJSON *smartctl, DeviceBuffer &identify)
{
    AtaCmd cmd = ataRegs(kIdentifyDevice, 0, 1);
    const int rc = readAta(handle, cmd, identify.data(), 512);
    report.expect("sata IDENTIFY DEVICE through os_readatacommand", rc == ST_OK,
                  format("rc %d, %s", rc, registers(cmd).c_str()), "rc 0, status without ERR");

    // Offsets and lengths are in 16-bit words: the model starts at word 27 and its 20 words hold
    // 40 characters.
    report.same("sata model", ataString(identify, 27, 20), "smartctl -i", jsonText(smartctl, {"model_name"}));
    report.same("sata serial", ataString(identify, 10, 10), "smartctl -i", jsonText(smartctl, {"serial_number"}));
    report.same("sata firmware", ataString(identify, 23, 4), "smartctl -i", jsonText(smartctl, {"firmware_version"}));
    std::string theirWwn;
    if (jsonAt(smartctl, {"wwn"}) != nullptr) {
        // Zero padding keeps the parts in place: 1 + 6 + 9 hex digits make the 64-bit name. With
        // naa 5, oui 1234h and id 56h the result is 5001234000000056.
        theirWwn = format("%llX%06llX%09llX", jsonNumber(smartctl, {"wwn", "naa"}),
                          jsonNumber(smartctl, {"wwn", "oui"}), jsonNumber(smartctl, {"wwn", "id"}));
    }
    report.same("sata WWN", ataWwn(identify), "smartctl -i", theirWwn);
}

void checkSmartData(Report &report, DEVICE_HANDLE handle, const cJSON *smartctl)
{
    DeviceBuffer smart(512);
    AtaCmd cmd = ataRegs(kSmart, kSmartReadData, 1, 0, kSmartLbaMid, kSmartLbaHigh);
    const int rc = readAta(handle, cmd, smart.data(), 512);
    report.expect("sata S.M.A.R.T. READ DATA through os_readatacommand", rc == ST_OK,
                  format("rc %d, %s", rc, registers(cmd).c_str()), "rc 0, status without ERR");

    std::vector<SmartAttribute> ours;
    // The table starts at byte 2 with 30 entries of 12 bytes, so the second is at byte 14 and the
    // last ends before byte 362. Id 0 marks an empty slot. Raw is six bytes, low byte first: 01 02
    // 00 00 00 00 is 513.
    for (size_t i = 0; i < 30; ++i) {
        const uint8_t *entry = smart.data() + 2 + 12 * i;
        if (entry[0] != 0) {
            ours.push_back({entry[0], entry[3], entry[4], littleEndian(entry + 5, 6)});
        }
    }
    std::vector<SmartAttribute> theirs;
    const cJSON *table = jsonAt(smartctl, {"ata_smart_attributes", "table"});
    const cJSON *row = nullptr;
    // A missing table makes this loop run zero times; theirs stays empty and the count check below
    // fails.
    cJSON_ArrayForEach(row, table)
    {
        theirs.push_back({static_cast<unsigned>(jsonNumber(row, {"id"})),
                          static_cast<unsigned>(jsonNumber(row, {"value"})),
                          static_cast<unsigned>(jsonNumber(row, {"worst"})), jsonNumber(row, {"raw", "value"})});
    }
    report.same("sata attribute count", std::to_string(ours.size()), "smartctl -A",
                theirs.empty() ? "" : std::to_string(theirs.size()));
    for (const SmartAttribute &mine : ours) {
        // An id smartctl does not list leaves this empty, which fails the check. Attributes that
        // only smartctl lists show up through the count check alone.
        std::string reference;
        for (const SmartAttribute &their : theirs) {
            if (their.id == mine.id) {
                reference = attributeText(their);
            }
        }
        report.same(format("sata attribute %u", mine.id), attributeText(mine), "smartctl -A", reference);
    }
}

// Commands without data answer through the returned registers, whether or not the caller passed a
// buffer (the exported commands pass theirs).
void checkNonDataCommands(Report &report, DEVICE_HANDLE handle)
{
    struct Case {
        const char *name;
        uint8_t command;
    };
    const Case cases[] = {{"FLUSH CACHE", 0xE7}, {"IDLE IMMEDIATE", 0xE1}, {"STANDBY IMMEDIATE", 0xE0}};
    DeviceBuffer buf(512);
    for (const Case &c : cases) {
        for (uint32_t len : {0u, 512u}) {
            // Built inside the loop because the previous call replaced the registers with its
            // answer; the check name uses c.command for the same reason.
            AtaCmd cmd = ataRegs(c.command);
            const int rc = readAta(handle, cmd, len == 0 ? nullptr : buf.data(), len);
            report.expect(format("sata %s (%02Xh), %u-byte buffer", c.name, c.command, len),
                          rc == ST_OK && (cmd.command & kStatusErr) == 0,
                          format("rc %d, %s", rc, registers(cmd).c_str()), "rc 0, status without ERR");
        }
    }
    // CHECK POWER MODE answers in the count register: the returned registers really come back.
    AtaCmd cmd = ataRegs(kCheckPowerMode);
    // The request goes out with count 0, so FFh afterwards can only have come from the returned
    // registers.
    const int rc = readAta(handle, cmd, nullptr, 0);
    report.expect("sata CHECK POWER MODE (E5h) returned count",
                  rc == ST_OK && cmd.sectorCount == kPowerModeActiveOrIdle,
                  format("rc %d, %s", rc, registers(cmd).c_str()), "rc 0, count FFh (active or idle)");
}

// QEMU implements neither the security feature set nor DOWNLOAD MICROCODE: it aborts them, which
// must come back as a device error with the returned registers.
void checkAbortedCommands(Report &report, DEVICE_HANDLE handle)
{
    struct Case {
        const char *name;
        AtaCmd regs;
        uint32_t len; // data-out bytes
    };
    // These are real security and firmware commands, and the check relies on the emulated disk
    // refusing them. Do not point it at a drive that would carry them out.
    const Case cases[] = {
        {"SECURITY SET PASSWORD", ataRegs(0xF1), 512},
        {"SECURITY UNLOCK", ataRegs(0xF2), 512},
        {"SECURITY ERASE PREPARE", ataRegs(0xF3), 0},
        {"SECURITY ERASE UNIT", ataRegs(0xF4), 512},
        {"SECURITY ERASE PREPARE with a buffer", ataRegs(0xF3), 512},
        {"DOWNLOAD MICROCODE", ataRegs(0x92, 0x07, 1), 512},
    };
    DeviceBuffer block(512);
    for (const Case &c : cases) {
        block.clear();
        block.data()[0] = 0x01; // master password, normal erase, empty password
        AtaCmd cmd = c.regs;
        const int rc = writeAta(handle, cmd, c.len == 0 ? nullptr : block.data(), c.len);
        // The return code alone does not tell why the device refused. Status 41h has the ERR bit
        // 01h and error 04h has the ABRT bit, so with ERR_DEVICE that answer passes.
        const bool ok = rc == ERR_DEVICE && (cmd.command & kStatusErr) != 0 && (cmd.features & kErrorAbrt) != 0;
        report.expect(format("sata %s (%02Xh) aborted", c.name, c.regs.command), ok,
                      format("rc %d, %s", rc, registers(cmd).c_str()), "rc -6, status ERR, error ABRT (QEMU aborts)");
    }
    // The disk still reads after the aborts (QEMU's AHCI once failed the next queued read).
    DeviceBuffer sector(512);
    uint32_t slot = 0;
    uint32_t bytes = 0;
    const int rc = ostra::os_readdiskfile(handle, &slot, 0, sector.data(), 512, &bytes);
    report.expect("sata read after the aborted commands", rc == ST_OK && bytes == 512,
                  format("rc %d, %u bytes", rc, bytes), "rc 0, 512 bytes");
}

void checkTrim(Report &report, DEVICE_HANDLE handle, const DeviceBuffer &identify)
{
    // Sectors 2048 to 2055, 4096 bytes in all, lose their contents here.
    constexpr uint64_t kTrimSector = 2048;
    constexpr uint16_t kTrimSectors = 8;
    DeviceBuffer data(kTrimSectors * 512);
    // Non-zero data goes in first, so that zeroes read later come from the TRIM and not from
    // sectors that were never written.
    fillPattern(data.data(), data.size(), kTrimSector, 0x7A);
    uint32_t slot = 0;
    uint32_t bytes = 0;
    int rc =
        ostra::os_writediskfile(handle, &slot, kTrimSector, data.data(), static_cast<uint32_t>(data.size()), &bytes);
    report.expect("sata pattern before TRIM", rc == ST_OK, format("rc %d, %u bytes", rc, bytes), "rc 0");

    DeviceBuffer ranges(512);
    // A range entry holds the start sector in its low 48 bits and the sector count in the top 16.
    // Sector 2048 with count 8 is 0008000000000800h, stored low byte first as 00 08 00 00 00 00 08
    // 00.
    const uint64_t entry = kTrimSector | static_cast<uint64_t>(kTrimSectors) << 48;
    for (size_t i = 0; i < 8; ++i) {
        ranges.data()[i] = static_cast<uint8_t>(entry >> (8 * i));
    }
    // The count register gives the number of 512-byte blocks of range entries, here one.
    AtaCmd cmd = ataRegs(kDataSetManagement, kDsmTrim, 1);
    rc = writeAta(handle, cmd, ranges.data(), 512);
    report.expect("sata DATA SET MANAGEMENT TRIM (06h/01h), one range", rc == ST_OK,
                  format("rc %d, %s", rc, registers(cmd).c_str()), "rc 0, status without ERR");

    // Identify word 169 bit 0: TRIM supported; word 69 bits 14 and 5: deterministic zeroes after TRIM.
    const bool trimZeroes = (identify.word(169) & 0x1) != 0 && (identify.word(69) & 0x4020) == 0x4020;
    // Both bits of mask 4020h are needed: word 69 = 4000h has only bit 14 and ends here. Without
    // the promise the contents after TRIM are open, so the reading is logged and not judged.
    if (!trimZeroes) {
        report.info(format("identify words 169=%04Xh 69=%04Xh: no deterministic zeroes after TRIM promised",
                           identify.word(169), identify.word(69)));
        return;
    }
    data.clear();
    // The filler is non-zero, so a read that transfers nothing cannot pass as trimmed zeroes.
    std::memset(data.data(), 0xEE, data.size());
    rc = ostra::os_readdiskfile(handle, &slot, kTrimSector, data.data(), static_cast<uint32_t>(data.size()), &bytes);
    size_t nonZero = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        nonZero += data.data()[i] != 0;
    }
    report.expect("sata trimmed sectors read zero (identify promises it)", rc == ST_OK && nonZero == 0,
                  format("rc %d, %zu non-zero bytes", rc, nonZero), "rc 0, 0 non-zero bytes");
}

} // namespace

void runSataChecks(Report &report, const std::string &path)
{
    OpenDisk disk(path);
    // Reported before the early return, so a disk that does not open counts as a failure and not
    // as a silent skip.
    report.expect("sata open " + path, disk.ok(), format("rc %d", disk.status()), "rc 0");
    if (!disk.ok()) {
        return;
    }
    using ostra::DataDirection;
    using ostra::linuxdev::AtaProtocol;
    logLibataAnswer(report, path, "IDENTIFY DEVICE (PIO in)", ataRegs(kIdentifyDevice, 0, 1), AtaProtocol::PioIn,
                    DataDirection::In, 512);
    logLibataAnswer(report, path, "CHECK POWER MODE (non-data)", ataRegs(kCheckPowerMode), AtaProtocol::NonData,
                    DataDirection::In, 0);
    logLibataAnswer(report, path, "SECURITY ERASE PREPARE (non-data, aborted)", ataRegs(0xF3), AtaProtocol::NonData,
                    DataDirection::Out, 0);
    // Distinct LBA bytes 11h, 22h and 33h can be told apart in the logged sense bytes.
    logLibataAnswer(report, path, "SECURITY SET PASSWORD (PIO out, aborted)", ataRegs(0xF1, 0, 1, 0x11, 0x22, 0x33),
                    AtaProtocol::PioOut, DataDirection::Out, 512);
    logLibataAnswer(report, path, "DOWNLOAD MICROCODE sent as PIO in (aborted)",
                    ataRegs(0x92, 0x07, 1, 0x11, 0x22, 0x33), AtaProtocol::PioIn, DataDirection::In, 512);

    const ToolRun smartctl = runTool({"smartctl", "-i", "-A", "-j", path});
    const Json parsed = parseJson(smartctl.out);
    // The run goes on without a document: the command checks need none, while the comparisons with
    // smartctl fail on empty references.
    if (!parsed) {
        report.info(format("smartctl exit %d gave no JSON: %s", smartctl.exitCode, smartctl.err.c_str()));
    }
    // Shared between checkIdentity, which fills it, and checkTrim, which decides from words 69 and
    // 169 whether zeroes are expected.
    DeviceBuffer identify(512);
    checkIdentity(report, disk.handle(), parsed.get(), identify);
    checkSmartData(report, disk.handle(), parsed.get());
    checkNonDataCommands(report, disk.handle());
    checkAbortedCommands(report, disk.handle());
    checkTrim(report, disk.handle(), identify);
}

} // namespace qemuguest
