// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_sata.h"

#include "platform/sim/lab_ageing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <unistd.h>

#include "commands/vendor_channel.h"
#include "core/log.h"
#include "platform/sim/lab_bytes.h"
#include "platform/sim/lab_drive.h"
#include "platform/sim/lab_file.h"
#include "platform/sim/lab_selftest.h"

namespace ostra::lab {

namespace {

// Register positions of the AtaCmd layout.
enum Reg { kFeatures = 0, kCount = 1, kLbaLow = 2, kLbaMid = 3, kLbaHigh = 4, kDevice = 5, kCommand = 6 };

enum AtaCommand : uint8_t {
    kDataSetManagement = 0x06,
    kDeviceReset = 0x08,
    kReadLogExt = 0x2F,
    kVendorDataIn = 0x86,
    kVendorDataOut = 0x88,
    kDownloadMicrocode = 0x92,
    kSmart = 0xB0,
    kStandbyImmediate = 0xE0,
    kIdleImmediate = 0xE1,
    kCheckPowerMode = 0xE5,
    kSleep = 0xE6,
    kFlushCache = 0xE7,
    kFlushCacheExt = 0xEA,
    kIdentifyDevice = 0xEC,
    kSetFeatures = 0xEF,
    kSecuritySetPassword = 0xF1,
    kSecurityUnlock = 0xF2,
    kSecurityErasePrepare = 0xF3,
    kSecurityEraseUnit = 0xF4,
    kSecurityFreezeLock = 0xF5,
    kSecurityDisablePassword = 0xF6,
};

constexpr uint8_t kSmartSignatureMid = 0x4F;
constexpr uint8_t kSmartSignatureHigh = 0xC2;
constexpr uint8_t kSmartExceededMid = 0xF4;
constexpr uint8_t kSmartExceededHigh = 0x2C;
constexpr uint32_t kLogPageBytes = 512;
constexpr uint8_t kMicrocodeWithOffsetsAndSave = 0x03;
constexpr size_t kSecurityBlockLen = 512;
constexpr uint32_t kDsmMaxBlocks = 8; // identify word 105

void putWord(uint8_t *identify, int word, uint16_t value)
{
    putLe(identify + 2 * word, value, 2);
}

// ATA strings: two characters per word, the first in the high byte; blank-padded.
void putAtaString(uint8_t *identify, int firstWord, const std::string &text, size_t chars)
{
    for (size_t i = 0; i < chars; i += 2) {
        const uint8_t c0 = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
        const uint8_t c1 = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : ' ';
        identify[2 * firstWord + i] = c1;
        identify[2 * firstWord + i + 1] = c0;
    }
}

struct SmartAttributeSpec {
    uint8_t id;
    uint16_t flags;
    uint8_t value;
    uint8_t worst;
    uint8_t threshold;
};

// Attributes of a healthy SSD; raw values are filled in from the drive's state.
constexpr SmartAttributeSpec kSmartAttributes[] = {
    {5, 0x0033, 100, 100, 10},  // reallocated sectors
    {9, 0x0032, 99, 99, 0},     // power-on hours
    {12, 0x0032, 99, 99, 0},    // power cycles
    {171, 0x0032, 100, 100, 0}, // program fails
    {172, 0x0032, 100, 100, 0}, // erase fails
    {173, 0x0032, 98, 98, 0},   // average erase count
    {174, 0x0032, 100, 100, 0}, // unexpected power loss
    {177, 0x0013, 97, 97, 5},   // wear levelling
    {194, 0x0022, 65, 55, 0},   // temperature
    {202, 0x0030, 97, 97, 1},   // percent of life used
    {241, 0x0032, 100, 100, 0}, // total LBAs written
    {242, 0x0032, 100, 100, 0}, // total LBAs read
};

constexpr uint64_t kPowerOnHours = 1234;
constexpr uint64_t kPowerCycles = 321;
constexpr uint8_t kTemperatureCelsius = 35;
constexpr uint8_t kPercentLifeUsed = 3;

uint64_t smartRaw(uint8_t id, const Drive &drive)
{
    switch (id) {
    case 9:
        return kPowerOnHours;
    case 12:
        return kPowerCycles;
    case 173:
        return 42;
    case 174:
        return 7;
    case 177:
        return 31;
    case 194:
        return kTemperatureCelsius | static_cast<uint64_t>(20) << 16 | static_cast<uint64_t>(45) << 32;
    case 202:
        return kPercentLifeUsed;
    case 241:
        return drive.sectorsWritten;
    case 242:
        return drive.sectorsRead;
    default:
        return 0;
    }
}

void success(uint8_t returned[8])
{
    returned[0] = 0;
    returned[6] = kAtaStatusGood;
}

bool hasData(DataDirection want, DataDirection dir, const uint8_t *buf, uint32_t len, uint32_t needed)
{
    return dir == want && buf != nullptr && len >= needed;
}

bool signatureMatches(const uint8_t regs[8])
{
    return regs[kLbaMid] == vendor::kSignatureMid && regs[kLbaHigh] == vendor::kSignatureHigh;
}

// The first bytes of an answer into the caller's buffer, as far as it reaches.
void answer(uint8_t *buf, uint32_t len, const uint8_t *data, size_t size)
{
    if (buf != nullptr && len != 0) {
        std::memcpy(buf, data, std::min<size_t>(len, size));
    }
}

// n bytes of file from offset into out, zeros past its end.
void copyFrom(const std::vector<uint8_t> &file, uint64_t offset, uint8_t *out, uint32_t n)
{
    std::memset(out, 0, n);
    if (offset < file.size()) {
        const uint64_t avail = std::min<uint64_t>(file.size() - offset, n);
        std::memcpy(out, file.data() + offset, avail);
    }
}

void putChecksum(uint8_t *page)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < 511; ++i) {
        sum = static_cast<uint8_t>(sum + page[i]);
    }
    page[511] = static_cast<uint8_t>(-sum);
}

// Self-test execution status (S.M.A.R.T. data byte 363, byte 1 of a log entry): the result in
// bits 7:4, the tens of percent left in bits 3:0 while one runs.
constexpr uint8_t kSelfTestRunning = 0xF;

uint8_t ataResultCode(LabResult result)
{
    switch (result) {
    case LabResult::Passed:
        return 0x0;
    case LabResult::Aborted:
        return 0x1;
    case LabResult::Interrupted:
        return 0x2;
    case LabResult::Failed:
        return 0x7; // read failure
    }
    return 0x4;
}

uint8_t runningStatus(uint32_t percentDone)
{
    const uint32_t tensLeft = std::min<uint32_t>(9, (100 - percentDone + 9) / 10);
    return static_cast<uint8_t>(kSelfTestRunning << 4 | tensLeft);
}

// A log entry's status byte.
uint8_t entryStatus(const LabSelfTestEntry &entry)
{
    return static_cast<uint8_t>(ataResultCode(entry.result) << 4);
}

} // namespace

// The self-test fields of the S.M.A.R.T. data: the execution status, which tests are offered
// (byte 367 bits 4 and 5) and their polling minutes (bytes 372 to 376).
void SataModel::putSelfTestFields(uint8_t *p) const
{
    SelfTestRunner &runner = *drive_.selfTest;
    const SelfTestRunner::Now now = runner.now();
    if (now.running != kNoTest) {
        p[363] = runningStatus(now.percentDone);
    } else {
        p[363] = runner.log().empty() ? 0 : entryStatus(runner.log().front());
    }
    p[367] = static_cast<uint8_t>((p[367] & ~0x30) | (runner.offers(kShortTest) ? 0x10 : 0) |
                                  (runner.offers(kConveyanceTest) ? 0x20 : 0));
    p[372] = static_cast<uint8_t>(std::min<uint32_t>(runner.minutes(kShortTest), 0xFF));
    const uint32_t extended = runner.minutes(kExtendedTest);
    p[373] = static_cast<uint8_t>(std::min<uint32_t>(extended, 0xFF));
    putLe(p + 375, std::min<uint32_t>(extended, 0xFFFF), 2);
    p[374] = static_cast<uint8_t>(std::min<uint32_t>(runner.minutes(kConveyanceTest), 0xFF));
}

// The SMART self-test log (06h, 21 entries of 24 bytes, oldest first, byte 508 the newest's
// index) or the extended one (07h, one page of 19 entries of 26 bytes with a 48-bit LBA, word 2 the
// newest's index). A running test shows as the newest entry, in progress.
std::vector<uint8_t> SataModel::selfTestLog(bool extended) const
{
    SelfTestRunner &runner = *drive_.selfTest;
    const SelfTestRunner::Now now = runner.now();
    std::vector<LabSelfTestEntry> entries = runner.log(); // newest first
    std::vector<uint8_t> statuses;
    for (const auto &e : entries) {
        statuses.push_back(entryStatus(e));
    }
    if (now.running != kNoTest) {
        entries.insert(entries.begin(), LabSelfTestEntry{now.running, LabResult::Passed, 0});
        statuses.insert(statuses.begin(), runningStatus(now.percentDone));
    }
    const size_t slots = extended ? 19 : 21;
    const size_t entryLen = extended ? 26 : 24;
    const size_t first = extended ? 4 : 2;
    const size_t count = std::min(entries.size(), slots);
    std::vector<uint8_t> log(kLogPageBytes, 0);
    log[0] = 0x01;
    for (size_t i = 0; i < count; ++i) {
        const size_t from = count - 1 - i; // oldest first
        uint8_t *e = log.data() + first + i * entryLen;
        e[0] = entries[from].test;
        e[1] = statuses[from];
        putLe(e + 2, kPowerOnHours, 2);
        putLe(e + 5, entries[from].failingLba, extended ? 6 : 4);
    }
    if (extended) {
        putLe(log.data() + 2, count, 2);
    } else {
        log[508] = static_cast<uint8_t>(count);
    }
    putChecksum(log.data());
    return log;
}

std::array<uint8_t, 512> SataModel::identifyData() const
{
    std::array<uint8_t, 512> id{};
    const DriveConfig &cfg = drive_.config;
    if (cfg.identify.size() == id.size()) {
        std::copy(cfg.identify.begin(), cfg.identify.end(), id.begin());
        return id;
    }
    uint8_t *p = id.data();
    const uint64_t sectors = drive_.blockCount();
    putWord(p, 0, 0x0040); // fixed device
    putWord(p, 1, 16383);
    putWord(p, 3, 16);
    putWord(p, 6, 63);
    putAtaString(p, 10, cfg.serial, 20);
    putAtaString(p, 23, cfg.firmware, 8);
    putAtaString(p, 27, cfg.model, 40);
    putWord(p, 47, 0x8010);
    putWord(p, 49, 0x2F00); // LBA, DMA, IORDY
    putWord(p, 53, 0x0007);
    putWord(p, 59, 0x0110);
    putLe(p + 2 * 60, std::min<uint64_t>(sectors, 0x0FFFFFFF), 4);
    putWord(p, 63, 0x0407);
    putWord(p, 64, 0x0003);
    for (int w = 65; w <= 68; ++w) {
        putWord(p, w, 120);
    }
    putWord(p, 69, 0x4020); // deterministic read after TRIM (14), zeroes after TRIM (5)
    putWord(p, 75, 0x001F);
    putWord(p, 76, 0x030E); // SATA gen 1-3, NCQ, host-initiated power management
    putWord(p, 78, 0x0048); // device-initiated power management, settings preservation
    putWord(p, 79, 0x0040);
    putWord(p, 80, 0x07F0);
    putWord(p, 82, 0x7063); // S.M.A.R.T., security, write cache, look-ahead
    putWord(p, 83, 0x7401); // DOWNLOAD MICROCODE, 48-bit, FLUSH CACHE (EXT)
    // Words 84 and 87 bit 8: the world wide name in words 108-111.
    const uint16_t wwnSupported = cfg.hasWwn ? 0x0100 : 0;
    putWord(p, 84, static_cast<uint16_t>(0x4023 | wwnSupported)); // logs
    putWord(p, 85, static_cast<uint16_t>(0x7061 | (securityEnabled_ ? 0x0002 : 0)));
    putWord(p, 86, 0x3401);
    putWord(p, 87, static_cast<uint16_t>(0x4023 | wwnSupported));
    putWord(p, 88, 0x407F);
    putWord(p, 89, 0x0002); // normal security erase: 4 minutes
    putLe(p + 2 * 100, sectors, 8);
    putWord(p, 105, kDsmMaxBlocks);
    if (cfg.sectorSize == 512) {
        putWord(p, 106, 0x4000);
    } else {
        putWord(p, 106, 0x5000); // logical sector longer than 256 words
        putLe(p + 2 * 117, cfg.sectorSize / 2, 4);
    }
    for (int w = 0; w < 4; ++w) {
        putWord(p, 108 + w, static_cast<uint16_t>(cfg.wwn[2 * w] << 8 | cfg.wwn[2 * w + 1]));
    }
    const bool frozen = cfg.faults.securityFrozen || securityFrozenByCommand_;
    putWord(p, 128,
            static_cast<uint16_t>(0x0001 | (securityEnabled_ ? 0x0002 : 0) | (securityLocked_ ? 0x0004 : 0) |
                                  (frozen ? 0x0008 : 0) | (securityMaximum_ ? 0x0100 : 0)));
    putWord(p, 169, 0x0001); // TRIM
    putWord(p, 217, 0x0001); // non-rotating medium
    p[510] = 0xA5;
    uint8_t sum = 0;
    for (size_t i = 0; i < 511; ++i) {
        sum = static_cast<uint8_t>(sum + p[i]);
    }
    p[511] = static_cast<uint8_t>(-sum);
    return id;
}

std::array<uint8_t, 512> SataModel::smartData() const
{
    std::array<uint8_t, 512> data{};
    const DriveConfig &cfg = drive_.config;
    if (cfg.smart.size() == data.size()) {
        std::copy(cfg.smart.begin(), cfg.smart.end(), data.begin());
        if (cfg.selfTest.offered) {
            putSelfTestFields(data.data());
            putChecksum(data.data());
        }
        ageSmartData(cfg.ageing, data.data());
        return data;
    }
    uint8_t *p = data.data();
    putLe(p, 0x0010, 2); // revision
    size_t entry = 2;
    for (const auto &a : kSmartAttributes) {
        p[entry] = a.id;
        putLe(p + entry + 1, a.flags, 2);
        p[entry + 3] = a.value;
        p[entry + 4] = a.worst;
        putLe(p + entry + 5, smartRaw(a.id, drive_), 6);
        entry += 12;
    }
    p[362] = 0x02; // off-line collection completed
    putLe(p + 364, 30, 2);
    p[367] = 0x7B;
    putLe(p + 368, 0x0003, 2);
    p[370] = 0x01;
    p[372] = 2;
    p[373] = 30;
    if (cfg.model.compare(0, 6, "VT-SSD") == 0) {
        // The maker's firmware tags its data and carries two characters of its revision.
        const std::string &fw = cfg.firmware;
        p[401] = fw.size() > 6 ? static_cast<uint8_t>(fw[6]) : 0;
        p[400] = fw.size() > 7 ? static_cast<uint8_t>(fw[7]) : 0;
        std::memcpy(p + 403, "TEVLAR", 6);
    }
    putSelfTestFields(p);
    putChecksum(p);
    ageSmartData(cfg.ageing, data.data());
    return data;
}

bool SataModel::execute(const uint8_t regs[8], DataDirection dir, uint8_t *buf, uint32_t len, uint8_t returned[8],
                        const uint8_t *previous)
{
    std::memcpy(returned, regs, 8);
    const uint8_t command = regs[kCommand];
    // SECURITY ERASE UNIT must follow its prepare immediately: any command in between cancels it.
    const bool prepared = std::exchange(erasePrepared_, false);

    bool ok = false;
    if (Drive::commandFails(drive_.config.faults.failCommands.ata, drive_.config.faults.passingFailCommands.ata,
                            command)) {
        ok = false;
    } else {
        switch (command) {
        case kIdentifyDevice:
            if (dir == DataDirection::In) {
                const auto id = identifyData();
                answer(buf, len, id.data(), id.size());
                ok = true;
            }
            break;
        case kSmart:
            ok = smart(regs, dir, buf, len, returned);
            break;
        case kReadLogExt: {
            // Page number: LBA bits 15:8 and 47:40; the count a 16-bit register pair.
            const uint32_t pageHigh = previous != nullptr ? previous[kLbaHigh] : 0;
            const uint32_t countHigh = previous != nullptr ? previous[kCount] : 0;
            const uint32_t count = regs[kCount] | countHigh << 8;
            ok = readLog(regs[kLbaLow], regs[kLbaMid] | pageHigh << 8, count, dir, buf, len);
            break;
        }
        case kDataSetManagement:
            ok = dataSetManagement(regs, dir, buf, len);
            break;
        case kFlushCache:
        case kFlushCacheExt:
        case kIdleImmediate:
        case kDeviceReset:
            standby_ = false;
            ok = true;
            if (command == kDeviceReset) {
                drive_.selfTest->stop(LabResult::Interrupted);
                vendorMode_ = false;
                vendorBlockPending_ = false;
            }
            break;
        case kStandbyImmediate:
        case kSleep:
            standby_ = true;
            ok = true;
            break;
        case kCheckPowerMode:
            returned[kCount] = standby_ ? 0x00 : 0xFF;
            ok = true;
            break;
        case kSecuritySetPassword:
        case kSecurityUnlock:
        case kSecurityErasePrepare:
        case kSecurityEraseUnit:
        case kSecurityFreezeLock:
        case kSecurityDisablePassword:
            ok = security(command, prepared, dir, buf, len);
            break;
        case kDownloadMicrocode:
            ok = downloadMicrocode(regs, dir, buf, len);
            break;
        case kSetFeatures:
            ok = setFeatures(regs);
            break;
        case kVendorDataOut:
            ok = vendorCommandBlock(regs, dir, buf, len);
            break;
        case kVendorDataIn:
            ok = vendorDataIn(regs, dir, buf, len);
            break;
        default:
            break; // CFA commands and everything else this drive does not know
        }
    }
    if (ok) {
        success(returned);
    } else {
        returned[0] = kAtaErrorAbort;
        returned[6] = kAtaStatusError;
    }
    return ok;
}

// One entry per attribute of the S.M.A.R.T. data, in its order: the lab file's threshold for the
// identifier, else the default table's, else 0.
std::array<uint8_t, 512> SataModel::smartThresholds() const
{
    const auto data = smartData();
    std::array<uint8_t, 512> thresholds{};
    putLe(thresholds.data(), 0x0010, 2);
    for (size_t entry = 2; entry + 12 <= 2 + 30 * 12; entry += 12) {
        const uint8_t id = data[entry];
        if (id == 0) {
            continue;
        }
        uint8_t threshold = 0;
        const auto configured = drive_.config.smartThresholds.find(id);
        if (configured != drive_.config.smartThresholds.end()) {
            threshold = configured->second;
        } else {
            for (const auto &a : kSmartAttributes) {
                if (a.id == id) {
                    threshold = a.threshold;
                }
            }
        }
        thresholds[entry] = id;
        thresholds[entry + 1] = threshold;
    }
    return thresholds;
}

bool SataModel::smart(const uint8_t regs[8], DataDirection dir, uint8_t *buf, uint32_t len, uint8_t returned[8])
{
    if (regs[kLbaMid] != kSmartSignatureMid || regs[kLbaHigh] != kSmartSignatureHigh) {
        return false;
    }
    switch (regs[kFeatures]) {
    case 0xD0: { // READ DATA
        if (dir != DataDirection::In) {
            return false;
        }
        const auto data = smartData();
        answer(buf, len, data.data(), data.size());
        return true;
    }
    case 0xD1: { // READ ATTRIBUTE THRESHOLDS
        if (dir != DataDirection::In) {
            return false;
        }
        const auto thresholds = smartThresholds();
        answer(buf, len, thresholds.data(), thresholds.size());
        return true;
    }
    case 0xDA: // RETURN STATUS: the signature as sent means no threshold exceeded
        returned[kLbaMid] = drive_.config.smartFailing ? kSmartExceededMid : kSmartSignatureMid;
        returned[kLbaHigh] = drive_.config.smartFailing ? kSmartExceededHigh : kSmartSignatureHigh;
        return true;
    case 0xD5: // READ LOG: the SMART logs, from their first page
        return readLog(regs[kLbaLow], 0, regs[kCount], dir, buf, len);
    case 0xD4: // EXECUTE OFF-LINE IMMEDIATE
        return executeOffline(regs[kLbaLow]);
    case 0xD8: // ENABLE OPERATIONS
    case 0xD9: // DISABLE OPERATIONS
        return true;
    default:
        return false;
    }
}

// Off-line data collection (00h), a self-test in off-line mode (01h short, 02h extended, 03h
// conveyance) or its abort (7Fh). A test the drive does not offer, and one while another runs, is
// aborted; the captive forms are not offered.
bool SataModel::executeOffline(uint8_t subcommand)
{
    constexpr uint8_t kOfflineCollection = 0x00;
    constexpr uint8_t kAbortSelfTest = 0x7F;
    SelfTestRunner &runner = *drive_.selfTest;
    switch (subcommand) {
    case kOfflineCollection:
        return true;
    case kShortTest:
    case kExtendedTest:
    case kConveyanceTest:
        return runner.start(subcommand) == SelfTestRunner::Start::Started;
    case kAbortSelfTest:
        if (!runner.offers(kShortTest)) {
            return false;
        }
        runner.stop(LabResult::Aborted);
        return true;
    default:
        return false;
    }
}

// Either directory (GP and SMART) is built from the logs given and the self-test logs (06h and 07h,
// of a drive that offers self-tests): word 0 the version 0001h, word N the pages of log N. Every log
// answers through both commands.
bool SataModel::readLog(uint8_t logAddress, uint32_t page, uint32_t count, DataDirection dir, uint8_t *buf,
                        uint32_t len) const
{
    std::map<uint8_t, std::vector<uint8_t>> logs = drive_.config.logs;
    if (drive_.config.selfTest.offered) {
        logs.emplace(0x06, selfTestLog(false));
        logs.emplace(0x07, selfTestLog(true));
    }
    if (dir != DataDirection::In || count == 0 || logs.empty()) {
        return false;
    }
    std::vector<uint8_t> directory;
    const std::vector<uint8_t> *log = nullptr;
    const auto given = logs.find(logAddress);
    if (given != logs.end()) {
        log = &given->second;
    } else if (logAddress == 0) {
        directory.assign(kLogPageBytes, 0);
        putLe(directory.data(), 0x0001, 2);
        for (const auto &entry : logs) {
            putLe(directory.data() + 2 * entry.first, entry.second.size() / kLogPageBytes, 2);
        }
        log = &directory;
    } else {
        return false; // a log this drive does not offer
    }
    const uint64_t pages = log->size() / kLogPageBytes;
    if (page >= pages || count > pages - page) {
        return false;
    }
    if (buf != nullptr && len != 0) {
        copyFrom(*log, static_cast<uint64_t>(page) * kLogPageBytes, buf,
                 std::min<uint32_t>(len, count * kLogPageBytes));
    }
    return true;
}

bool SataModel::dataSetManagement(const uint8_t regs[8], DataDirection dir, const uint8_t *buf, uint32_t len)
{
    if ((regs[kFeatures] & 0x01) == 0 || dir != DataDirection::Out || buf == nullptr) {
        return false;
    }
    uint64_t bytes = len;
    if (regs[kCount] != 0) {
        bytes = std::min<uint64_t>(bytes, static_cast<uint64_t>(regs[kCount]) * 512);
    }
    // Check every range before trimming any, so that a bad list changes nothing.
    for (uint64_t at = 0; at + 8 <= bytes; at += 8) {
        const uint64_t lba = getLe(buf + at, 6);
        const uint64_t count = getLe(buf + at + 6, 2);
        if (count != 0 && !drive_.blocksInRange(lba, count)) {
            return false;
        }
    }
    for (uint64_t at = 0; at + 8 <= bytes; at += 8) {
        const uint64_t lba = getLe(buf + at, 6);
        const uint64_t count = getLe(buf + at + 6, 2);
        if (count != 0 && drive_.zeroBlocks(lba, count) != 0) {
            return false;
        }
    }
    return true;
}

bool SataModel::security(uint8_t command, bool prepared, DataDirection dir, const uint8_t *buf, uint32_t len)
{
    if (command == kSecurityFreezeLock) {
        if (securityLocked_) {
            return false;
        }
        securityFrozenByCommand_ = true;
        return true;
    }
    if (drive_.config.faults.securityFrozen || securityFrozenByCommand_) {
        return false;
    }
    if (command == kSecurityErasePrepare) {
        erasePrepared_ = true;
        return true;
    }
    if (!hasData(DataDirection::Out, dir, buf, len, kSecurityBlockLen)) {
        return false;
    }
    // Word 0: bit 0 the identifier (master password), bit 1 enhanced erase, bit 8 level maximum.
    const bool master = (buf[0] & 0x01) != 0;
    std::array<uint8_t, 32> password{};
    std::memcpy(password.data(), buf + 2, password.size());
    const bool userMatches = hasUserPassword_ && password == userPassword_;
    const bool masterMatches = hasMasterPassword_ && password == masterPassword_;

    switch (command) {
    case kSecuritySetPassword:
        if (securityLocked_) {
            return false;
        }
        if (master) {
            // The master password alone changes no state: security stays as it was.
            masterPassword_ = password;
            hasMasterPassword_ = true;
        } else {
            userPassword_ = password;
            hasUserPassword_ = true;
            securityMaximum_ = (buf[1] & 0x01) != 0;
            securityEnabled_ = true;
        }
        saveSecurity();
        return true;
    case kSecurityUnlock:
        // At level maximum only the user password unlocks.
        if (!securityEnabled_ || !(master ? !securityMaximum_ && masterMatches : userMatches)) {
            return false;
        }
        securityLocked_ = false;
        return true;
    case kSecurityEraseUnit:
        // Only right after SECURITY ERASE PREPARE, only with security enabled (a user password set:
        // with security disabled there is none for the erase to check), with the user password
        // or the master password. Enhanced erase (word 0 bit 1) is not offered (word 128 bit 5
        // clear).
        if (!prepared || !securityEnabled_ || !(master ? masterMatches : userMatches) || (buf[0] & 0x02) != 0) {
            return false;
        }
        if (drive_.image.zeroAll() != 0) {
            return false;
        }
        // The erase disables security and clears the user password; the master password stays.
        securityEnabled_ = false;
        securityLocked_ = false;
        securityMaximum_ = false;
        hasUserPassword_ = false;
        userPassword_.fill(0);
        saveSecurity();
        return true;
    case kSecurityDisablePassword:
        if (!securityEnabled_ || securityLocked_ || !(master ? !securityMaximum_ && masterMatches : userMatches)) {
            return false;
        }
        securityEnabled_ = false;
        securityMaximum_ = false;
        hasUserPassword_ = false;
        userPassword_.fill(0);
        saveSecurity();
        return true;
    default:
        return false;
    }
}

namespace {

// The security side file: byte 0 flags (bit 0 a user password is set, bit 1 level maximum, bit 2 a
// master password is set), then the user password and the master password, 32 bytes each.
constexpr uint64_t kSecurityFileLen = 65;

std::string securityFilePath(const Drive &drive)
{
    return drive.config.imagePath + ".security";
}

} // namespace

SataModel::SataModel(Drive &drive) : drive_(drive)
{
    loadSecurity();
}

void SataModel::loadSecurity()
{
    RegularFile file;
    std::string why;
    uint8_t bytes[kSecurityFileLen] = {};
    uint64_t got = 0;
    if (RegularFile::open({securityFilePath(drive_), drive_.labDir, Access::Read, false, false}, file, why) &&
        file.readAt(0, bytes, kSecurityFileLen, got) == 0 && got == kSecurityFileLen) {
        hasUserPassword_ = (bytes[0] & 0x01) != 0;
        securityMaximum_ = hasUserPassword_ && (bytes[0] & 0x02) != 0;
        hasMasterPassword_ = (bytes[0] & 0x04) != 0;
        std::memcpy(userPassword_.data(), bytes + 1, 32);
        std::memcpy(masterPassword_.data(), bytes + 33, 32);
    } else if (drive_.config.hasSecurityPassword) {
        hasUserPassword_ = true;
        std::memcpy(userPassword_.data(), drive_.config.securityPassword.data(),
                    std::min<size_t>(32, drive_.config.securityPassword.size()));
    }
    // A drive with a user password comes up with security enabled and locked.
    securityEnabled_ = hasUserPassword_;
    securityLocked_ = hasUserPassword_;
}

void SataModel::saveSecurity()
{
    uint8_t bytes[kSecurityFileLen] = {};
    bytes[0] = static_cast<uint8_t>((hasUserPassword_ ? 0x01 : 0) | (securityMaximum_ ? 0x02 : 0) |
                                    (hasMasterPassword_ ? 0x04 : 0));
    std::memcpy(bytes + 1, userPassword_.data(), 32);
    std::memcpy(bytes + 33, masterPassword_.data(), 32);
    RegularFile file;
    std::string why;
    if (RegularFile::open({securityFilePath(drive_), drive_.labDir, Access::ReadWrite, true, false}, file, why)) {
        (void)file.writeAt(0, bytes, kSecurityFileLen);
        (void)file.truncate(kSecurityFileLen);
    }
}

void SataModel::discardMicrocode()
{
    downloading_ = false;
    nextMicrocodeBlock_ = 0;
    RegularFile file;
    std::string why;
    if (RegularFile::open({drive_.config.microcodeOut, drive_.labDir, Access::Write, false, false}, file, why)) {
        (void)file.truncate(0);
    }
}

bool SataModel::downloadMicrocode(const uint8_t regs[8], DataDirection dir, const uint8_t *buf, uint32_t len)
{
    const std::string &out = drive_.config.microcodeOut;
    const uint32_t blocks = static_cast<uint32_t>(regs[kCount] | regs[kLbaLow] << 8);
    const uint32_t offset = static_cast<uint32_t>(regs[kLbaMid] | regs[kLbaHigh] << 8);
    if (out.empty() || regs[kFeatures] != kMicrocodeWithOffsetsAndSave || blocks == 0 ||
        !hasData(DataDirection::Out, dir, buf, len, blocks * 512)) {
        return false;
    }
    const bool starts = offset == 0;
    if (!starts && (!downloading_ || offset != nextMicrocodeBlock_)) {
        discardMicrocode();
        return false;
    }
    RegularFile file;
    std::string why;
    if (!RegularFile::open({out, drive_.labDir, Access::Write, true, false}, file, why)) {
        log_trace("lab drive %d: microcode output: %s", drive_.config.number, why.c_str());
        downloading_ = false;
        return false;
    }
    // The first chunk starts a new file, so that it holds exactly the blocks of this download.
    const bool written = (!starts || file.truncate(0) == 0) &&
                         file.writeAt(static_cast<uint64_t>(offset) * 512, buf, uint64_t{blocks} * 512) == 0;
    file = RegularFile{};
    if (!written) {
        discardMicrocode();
        return false;
    }
    downloading_ = true;
    nextMicrocodeBlock_ = offset + blocks;
    return true;
}

bool SataModel::setFeatures(const uint8_t regs[8])
{
    const uint8_t subcommand = regs[kFeatures];
    if (subcommand == vendor::kSubcommand) {
        // Only the maker's drive has the vendor channel.
        if (!drive_.config.hasVendor || regs[kCount] != vendor::kUnlockValue) {
            return false;
        }
        vendorMode_ = true;
        vendorBlockPending_ = false;
        return true;
    }
    switch (subcommand) {
    case 0x02: // enable write cache
    case 0x82: // disable write cache
    case 0x03: // set transfer mode
    case 0x10: // enable a SATA feature
    case 0x90: // disable a SATA feature
    case 0x55: // disable read look-ahead
    case 0xAA: // enable read look-ahead
        return true;
    default:
        return false;
    }
}

bool SataModel::vendorCommandBlock(const uint8_t regs[8], DataDirection dir, const uint8_t *buf, uint32_t len)
{
    vendorBlockPending_ = false;
    if (!vendorMode_ || !signatureMatches(regs)) {
        return false;
    }
    // The drive knows no vendor command that sends data; only the command-block phase is accepted.
    if (regs[kLbaLow] != vendor::kCommandBlockLbaLow || regs[kCount] != 1 ||
        !hasData(DataDirection::Out, dir, buf, len, 512)) {
        return false;
    }
    std::memcpy(vendorBlock_.data(), buf, vendorBlock_.size());
    vendorBlockPending_ = true;
    return true;
}

bool SataModel::vendorDataIn(const uint8_t regs[8], DataDirection dir, uint8_t *buf, uint32_t len)
{
    const bool pending = std::exchange(vendorBlockPending_, false);
    if (!vendorMode_ || !signatureMatches(regs) || !pending || regs[kLbaLow] != vendorBlock_[2] ||
        dir != DataDirection::In || buf == nullptr) {
        return false;
    }
    const uint32_t n = std::min<uint32_t>(len, static_cast<uint32_t>(regs[kCount]) * 512);
    const uint8_t *b = vendorBlock_.data();
    const DriveConfig &cfg = drive_.config;
    if (b[0] != 0xFF || b[1] != 0xE5) {
        return false;
    }
    if (b[2] == 0x22 && cfg.hasLog) {
        copyFrom(cfg.log, getBe(b + 3, 4), buf, n);
        return true;
    }
    if (b[2] == 0x23 && cfg.hasLog) {
        std::vector<uint8_t> answer(512, 0);
        putBe(answer.data(), cfg.log.size() / 8, 4);
        answer[4] = 1;
        copyFrom(answer, 0, buf, n);
        return true;
    }
    if (b[2] == 0x86 && b[3] == 0x03 && cfg.hasInfoBlock) {
        copyFrom(cfg.infoBlock, getBe(b + 4, 4), buf, n);
        return true;
    }
    return false;
}

} // namespace ostra::lab
