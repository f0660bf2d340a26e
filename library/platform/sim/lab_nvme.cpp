// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/sim/lab_nvme.h"

#include "platform/sim/lab_ageing.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/sim/lab_bytes.h"
#include "platform/sim/lab_drive.h"
#include "platform/sim/lab_selftest.h"

namespace ostra::lab {

namespace {

using namespace nvme_status;

// The opcodes that admin() dispatches on. Values are only unique within one queue: 0x02 is Get Log
// Page here but a read in IoOpcode, and 0x09 is Set Features here but Dataset Management there, so
// a command has to reach the right entry point.
enum AdminOpcode : uint8_t {
    kGetLogPage = 0x02,
    kIdentify = 0x06,
    kSetFeatures = 0x09,
    kGetFeatures = 0x0A,
    kNamespaceManagement = 0x0D,
    kFirmwareCommit = 0x10,
    kFirmwareImageDownload = 0x11,
    kDeviceSelfTest = 0x14,
    kFormatNvm = 0x80,
    kSanitize = 0x84,
};

enum IoOpcode : uint8_t {
    kFlush = 0x00,
    kWrite = 0x01,
    kRead = 0x02,
    kWriteUncorrectable = 0x04,
    kCompare = 0x05,
    kWriteZeroes = 0x08,
    kDatasetManagement = 0x09,
};

constexpr uint16_t kVendorId = 0x1B36; // the id emulated PCI devices commonly carry
// The broadcast namespace id. It matches no entry in namespaceDrive(), so each command that
// accepts it tests for it before the lookup.
constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;
constexpr uint8_t kFirmwareSlots = 2;
constexpr uint16_t kTemperatureKelvin = 308;
constexpr uint8_t kPercentageUsed = 2;
constexpr uint64_t kPowerOnHours = 1234;
constexpr uint64_t kPowerCycles = 321;
constexpr uint64_t kUnsafeShutdowns = 7;
// With the 4-byte header and 28-byte entries, 20 entries make a log of 4 + 20 * 28 = 564 bytes.
constexpr size_t kSelfTestEntries = 20;
constexpr size_t kSelfTestEntryLen = 28;

// Default values of the features the drive knows (feature identifier → dword 11).
const std::map<uint8_t, uint32_t> &defaultFeatures()
{
    // The keys double as the list of supported features: getFeatures() and setFeatures() refuse an
    // id that is absent here. A feature added to this map becomes readable, settable and saveable
    // at once.
    static const std::map<uint8_t, uint32_t> kDefaults = {
        {0x01, 0},          // arbitration
        {0x02, 0},          // power management
        {0x04, 0x0157},     // temperature threshold: 343 K
        {0x05, 0},          // error recovery
        {0x06, 1},          // volatile write cache enabled
        {0x07, 0x003F003F}, // number of queues
        {0x08, 0},          // interrupt coalescing
        {0x09, 0},          // interrupt vector configuration
        {0x0A, 0},          // write atomicity
        {0x0B, 0},          // asynchronous event configuration
    };
    return kDefaults;
}

// Gives the host a fixed-size structure in whatever buffer it brought: a short buffer gets the
// leading bytes, a longer one is zero-filled after the data. A null or empty buffer is skipped
// silently, so the calling command still succeeds.
void answer(uint8_t *buf, uint32_t len, const uint8_t *data, size_t size)
{
    if (buf != nullptr && len != 0) {
        const size_t n = std::min<size_t>(len, size);
        std::memcpy(buf, data, n);
        std::memset(buf + n, 0, len - n);
    }
}

uint64_t startLba(const NvmeCmd &cmd)
{
    // The high half must be widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    return cmd.cdw10 | static_cast<uint64_t>(cmd.cdw11) << 32;
}

uint64_t blockCount(const NvmeCmd &cmd)
{
    // The field is 0-based: 0 means one block and 0xFFFF means 65536, so a count of zero cannot be
    // expressed. The upper half of the dword holds flags and is masked off.
    return (cmd.cdw12 & 0xFFFF) + 1ull;
}

uint64_t ceilDiv(uint64_t a, uint64_t b)
{
    // Rounds up: with b = 1000, 0 gives 0, 1 gives 1, 1000 gives 1 and 1001 gives 2. b must not be
    // zero.
    return (a + b - 1) / b;
}

constexpr uint8_t kLbaFormats = 2; // format 0: 512-byte blocks, format 1: 4096-byte blocks
// The sanitize actions are values of CDW10 bits 2:0, while the kSanicap constants further down are
// capability bits. The two numberings differ (crypto erase is action 4 but bit 0x1), so sanitize()
// pairs them explicitly.
constexpr uint32_t kSanitizeExitFailure = 1;
constexpr uint32_t kSanitizeBlockErase = 2;
constexpr uint32_t kSanitizeOverwrite = 3;
constexpr uint32_t kSanitizeCryptoErase = 4;
constexpr uint32_t kSanicapCrypto = 0x1;
constexpr uint32_t kSanicapBlock = 0x2;
constexpr uint32_t kSanicapOverwrite = 0x4;
constexpr uint8_t kFnaFormatAll = 0x1;
constexpr uint8_t kFnaEraseAll = 0x2;
constexpr uint8_t kFnaCryptoErase = 0x4;

} // namespace

// Every drive starts as the sole namespace of its own controller, and joinController() may later
// merge it into another. The configuration must already be filled in, because the format and a
// resumed sanitize are read from it here. The controller keeps a plain pointer to the drive, which
// therefore has to outlive it.
NvmeModel::NvmeModel(Drive &drive) : drive_(drive), controller_(std::make_shared<Controller>())
{
    controller_->namespaces.push_back(&drive_);
    formatIndex_ = drive_.config.sectorSize == 4096 ? 1 : 0;
    if (drive_.config.nvmeErase.sanitizeResumed) {
        // A drive powered up in the middle of a sanitize starts it again and finishes it.
        controller_->sanitizeState = kSanitizing;
        controller_->sanitizeCdw10 = kSanitizeBlockErase;
        // The full sanitize time counts again from construction. Nothing is erased yet; that
        // happens in advanceSanitize() on a command that arrives after the time is up.
        controller_->sanitizeStart = std::chrono::steady_clock::now();
    }
}

// Replaces the drive's own controller, together with any sanitize state in it, by the one first
// belongs to. Each call adds the drive to the list, so a drive joins once.
void NvmeModel::joinController(NvmeModel &first)
{
    controller_ = first.controller_;
    controller_->namespaces.push_back(&drive_);
    // The active namespace list in identify() is sent in this order and has to be ascending.
    std::sort(controller_->namespaces.begin(), controller_->namespaces.end(),
              [](const Drive *a, const Drive *b) { return a->config.namespaceId < b->config.namespaceId; });
}

Drive *NvmeModel::namespaceDrive(uint32_t nsid) const
{
    for (Drive *ns : controller_->namespaces) {
        if (ns->config.namespaceId == nsid) {
            return ns;
        }
    }
    return nullptr;
}

std::array<uint8_t, 4096> NvmeModel::identifyController() const
{
    std::array<uint8_t, 4096> id{};
    const DriveConfig &cfg = drive_.config;
    // An identify image of exactly 4096 bytes is returned unchanged, so none of the fields built
    // below apply to it. Any other size, including an empty one, falls through to the built
    // structure.
    if (cfg.identify.size() == id.size()) {
        std::copy(cfg.identify.begin(), cfg.identify.end(), id.begin());
        return id;
    }
    uint8_t *p = id.data();
    putLe(p + 0, kVendorId, 2);
    putLe(p + 2, kVendorId, 2);
    putPadded(p + 4, cfg.serial, 20);
    putPadded(p + 24, cfg.model, 40);
    putPadded(p + 64, cfg.firmware, 8);
    p[72] = 6;                    // recommended arbitration burst
    // The field is a power of two: 2^5 = 32 pages.
    p[77] = 5;                    // maximum transfer: 32 pages
    putLe(p + 78, 1, 2);          // controller id
    putLe(p + 80, 0x00010400, 4); // version 1.4
    const uint16_t selfTest = drive_.selfTest->offers(kShortTest) ? 0x0010 : 0;
    // These bits mirror what admin() accepts: without the format bit it answers Format NVM with an
    // invalid opcode, and deviceSelfTest() does the same without the self-test bit. With both
    // offered the value is 0x0006 | 0x0010 = 0x0016.
    putLe(p + 256, (cfg.nvmeErase.format ? 0x0006 : 0x0004) | selfTest, 2); // OACS: format, firmware, self-test
    p[258] = 3;                                                             // abort command limit
    p[259] = 3;                                                             // asynchronous event request limit
    // The slot count sits in bits 3:1, so two slots give 0x10 | 2 << 1 = 0x14. firmwareCommit()
    // checks slots against the same constant.
    p[260] = 0x10 | kFirmwareSlots << 1;                                    // FRMW: activation without reset, two slots
    p[261] = 0x03;                                                          // log page attributes
    p[262] = errorLogLastEntry();                                           // error log page entries (0-based)
    putLe(p + 266, 343, 2);                                                 // warning composite temperature threshold
    putLe(p + 268, 353, 2);                                                 // critical composite temperature threshold
    putLe(p + 280, cfg.sizeBytes, 8);                                       // total NVM capacity
    putLe(p + 316, drive_.selfTest->minutes(kExtendedTest), 2);             // EDSTT, minutes
    putLe(p + 328, cfg.nvmeErase.sanicap, 4);                               // SANICAP
    p[512] = 0x66;                                                          // submission queue entry size
    p[513] = 0x44;                                                          // completion queue entry size
    putLe(p + 516, cfg.namespaceCount, 4);                                  // number of namespaces
    putLe(p + 520, 0x001F, 2);  // ONCS: compare, write uncorrectable, DSM, write zeroes, save/select
    p[524] = cfg.nvmeErase.fna; // FNA
    p[525] = 0x01;              // volatile write cache present
    const std::string nqn = "nqn.2024-01.org.tarnwell:lab:" + cfg.serial;
    // At most 255 bytes are copied into the 256-byte field, so the zeroed array keeps a
    // terminating null even for a long serial.
    std::memcpy(p + 768, nqn.data(), std::min<size_t>(nqn.size(), 255));
    // The unit is a hundredth of a watt, hence 900 for 9 W.
    putLe(p + 2048, 900, 2); // power state 0: 9 W
    return id;
}

// Describes the namespace of this model's own drive. identify() reaches another namespace by
// calling this on that drive's model.
std::array<uint8_t, 4096> NvmeModel::identifyNamespace() const
{
    std::array<uint8_t, 4096> ns{};
    uint8_t *p = ns.data();
    // Size, capacity and utilisation are the same number, so the namespace always shows as fully
    // allocated. The count comes from the drive and not from formatIndex_, so a format does not
    // change it.
    const uint64_t blocks = drive_.blockCount();
    putLe(p + 0, blocks, 8);  // size
    putLe(p + 8, blocks, 8);  // capacity
    putLe(p + 16, blocks, 8); // utilisation
    p[25] = kLbaFormats - 1;  // number of LBA formats, 0-based
    p[26] = formatIndex_;     // FLBAS: the format in use, no metadata
    // The promise of zeros is kept by the deallocate branch of io(), which zeroes the blocks it is
    // given.
    p[33] = 0x09;             // deallocated blocks read as zeros; write zeroes may deallocate
    // The LBA formats (metadata size, LBA data size as a power of two, relative performance). The
    // image keeps the drive's sector size whatever a format asks for; FLBAS shows what it asked.
    p[128 + 2] = 9;
    // Each format descriptor is 4 bytes, so format 1 starts at 132. Its size exponent is 12, for
    // 2^12 = 4096 bytes, against 9 for the 512 bytes of format 0.
    p[132 + 2] = 12;
    return ns;
}

// Starts from a given health page of exactly 512 bytes, or else from fixed base values plus the
// drive's live counters. Both paths end in the ageing step.
std::array<uint8_t, 512> NvmeModel::healthLog() const
{
    std::array<uint8_t, 512> log{};
    const DriveConfig &cfg = drive_.config;
    if (cfg.smart.size() == log.size()) {
        std::copy(cfg.smart.begin(), cfg.smart.end(), log.begin());
        // Ageing works on the local copy, so the configured page stays as it was and every call
        // ages from the same starting point.
        ageHealthLog(cfg.ageing, log.data());
        return log;
    }
    uint8_t *p = log.data();
    p[0] = 0; // critical warning
    putLe(p + 1, kTemperatureKelvin, 2);
    p[3] = 100; // available spare
    p[4] = 10;  // available spare threshold
    p[5] = kPercentageUsed;
    // Data units count thousands of 512-byte units, rounded up.
    putLe(p + 32, 123456 + ceilDiv(drive_.sectorsRead, 1000), 8);
    // One sector written already shows as 98765 + 1, and the next step comes with sector 1001.
    putLe(p + 48, 98765 + ceilDiv(drive_.sectorsWritten, 1000), 8);
    putLe(p + 64, 4567890 + drive_.readCommands, 8);
    putLe(p + 80, 3456789 + drive_.writeCommands, 8);
    putLe(p + 96, 321, 8); // controller busy time, minutes
    putLe(p + 112, kPowerCycles, 8);
    putLe(p + 128, kPowerOnHours, 8);
    putLe(p + 144, kUnsafeShutdowns, 8);
    putLe(p + 160, 0, 8); // media errors
    putLe(p + 176, 0, 8); // error log entries
    putLe(p + 200, kTemperatureKelvin, 2);
    ageHealthLog(cfg.ageing, log.data());
    return log;
}

// Byte 0 the running test, byte 1 its percent done; then the results, newest first: byte 0 the
// test (bits 7:4) and its result (3:0), byte 1 the failing segment, byte 2 which of the namespace
// (bit 0) and the failing LBA (bit 1) are valid.
std::vector<uint8_t> NvmeModel::selfTestLog() const
{
    constexpr uint8_t kSegmentsFailed = 0x7;
    constexpr uint8_t kFailingSegment = 2;
    SelfTestRunner &runner = *drive_.selfTest;
    const SelfTestRunner::Now now = runner.now();
    std::vector<uint8_t> log(4 + kSelfTestEntries * kSelfTestEntryLen, 0);
    log[0] = now.running;
    log[1] = static_cast<uint8_t>(now.percentDone);
    const auto &results = runner.log();
    for (size_t i = 0; i < kSelfTestEntries; ++i) {
        uint8_t *entry = log.data() + 4 + i * kSelfTestEntryLen;
        if (i >= results.size()) {
            // An entry left at zero would read as a test that completed without error, so unused
            // slots need the explicit marker.
            entry[0] = 0x0F; // entry not used
            continue;
        }
        const LabSelfTestEntry &r = results[i];
        // A failure is reported as a failed segment, which goes with the segment number set below.
        // Other results pass through as their enum value, which must therefore fit in four bits.
        const uint8_t code = r.result == LabResult::Failed ? kSegmentsFailed : static_cast<uint8_t>(r.result);
        // Test code 1 with a failure gives 1 << 4 | 7 = 0x17.
        entry[0] = static_cast<uint8_t>(r.test << 4 | code);
        entry[2] = 0x01;
        putLe(entry + 4, kPowerOnHours, 8);
        putLe(entry + 12, drive_.config.namespaceId, 4);
        if (r.result == LabResult::Failed) {
            entry[1] = kFailingSegment;
            // The failing LBA is only flagged valid for a failed test; validity becomes 0x01 |
            // 0x02 = 0x03. In other entries the LBA field stays zero and unflagged.
            entry[2] |= 0x02;
            putLe(entry + 16, r.failingLba, 8);
        }
    }
    return log;
}

uint16_t NvmeModel::admin(const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t *result)
{
    *result = 0;
    // Injected failures come first, before the opcode is looked at. A command failed this way has
    // no side effect on the sanitize state, even if a sanitize is due to finish.
    if (Drive::commandFails(drive_.config.faults.failCommands.nvmeAdmin,
                            drive_.config.faults.passingFailCommands.nvmeAdmin, cmd.opcode)) {
        return kInternalError;
    }
    // Must run before the check below, otherwise a sanitize whose time is over would still block
    // this command.
    advanceSanitize();
    // During a sanitize the host may still identify the drive, poll progress through the log page
    // and read features. A second sanitize command is let through because sanitize() gives its own
    // answer to it.
    if (controller_->sanitizeState == kSanitizing && cmd.opcode != kIdentify && cmd.opcode != kGetLogPage &&
        cmd.opcode != kGetFeatures && cmd.opcode != kSanitize) {
        return kSanitizeInProgress;
    }
    switch (cmd.opcode) {
    case kIdentify:
        return identify(cmd, buf, len);
    case kGetLogPage:
        return getLogPage(cmd, buf, len);
    case kGetFeatures:
        return getFeatures(cmd, result);
    case kSetFeatures:
        return setFeatures(cmd, result);
    case kFirmwareCommit:
        return firmwareCommit(cmd);
    case kFirmwareImageDownload: {
        // The dword count is 0-based: 0 means 4 bytes and 0x3FF means 1024 * 4 = 4096. Widening
        // before the addition keeps a count of 0xFFFFFFFF from wrapping to zero.
        const uint64_t bytes = (static_cast<uint64_t>(cmd.cdw10) + 1) * 4;
        if (buf == nullptr || len < bytes) {
            return kInvalidField;
        }
        // The image bytes are not kept, only the fact that some arrived, which is what
        // firmwareCommit() asks for.
        firmwareImageReceived_ = true;
        return kSuccess;
    }
    case kDeviceSelfTest:
        return deviceSelfTest(cmd);
    case kFormatNvm:
        return drive_.config.nvmeErase.format ? format(cmd) : kInvalidOpcode;
    case kSanitize:
        return sanitize(cmd);
    case kNamespaceManagement:
        return kInvalidField; // the drive has one fixed namespace
    default:
        return kInvalidOpcode;
    }
}

// Short (1h) or extended (2h) test, or the abort (Fh), of the controller and every namespace
// (FFFFFFFFh), of the controller only (0) or of this namespace.
uint16_t NvmeModel::deviceSelfTest(const NvmeCmd &cmd)
{
    constexpr uint32_t kAbort = 0xF;
    SelfTestRunner &runner = *drive_.selfTest;
    if (!runner.offers(kShortTest)) {
        return kInvalidOpcode;
    }
    // The id of a sibling namespace is refused as well as an unknown one, since the runner used
    // here belongs to this drive.
    if (cmd.nsid != 0 && cmd.nsid != kAllNamespaces && namespaceDrive(cmd.nsid) != &drive_) {
        return kInvalidNamespace;
    }
    const uint32_t code = cmd.cdw10 & 0xF;
    if (code == kAbort) {
        // An abort succeeds whether or not a test is running.
        runner.stop(LabResult::Aborted);
        return kSuccess;
    }
    if (code != kShortTest && code != kExtendedTest) {
        return kInvalidField;
    }
    // Any outcome other than a started test is reported as a test already in progress.
    return runner.start(static_cast<uint8_t>(code)) == SelfTestRunner::Start::Started ? kSuccess : kSelfTestInProgress;
}

uint16_t NvmeModel::identify(const NvmeCmd &cmd, uint8_t *buf, uint32_t len)
{
    switch (cmd.cdw10 & 0xFF) {
    case 0x00: {
        // The broadcast id is answered with this drive's own namespace. Otherwise the lookup may
        // return a sibling, whose model then builds the structure.
        const Drive *target = cmd.nsid == kAllNamespaces ? &drive_ : namespaceDrive(cmd.nsid);
        if (target == nullptr) {
            return kInvalidNamespace;
        }
        const auto ns = target->nvme->identifyNamespace();
        answer(buf, len, ns.data(), ns.size());
        return kSuccess;
    }
    case 0x01: {
        const auto id = identifyController();
        answer(buf, len, id.data(), id.size());
        return kSuccess;
    }
    case 0x02: { // active namespace ids above nsid
        std::array<uint8_t, 4096> list{};
        size_t at = 0;
        // With namespaces 1, 2 and 3, an nsid of 1 returns 2 and 3, and 0 returns all three. The
        // zeros that follow end the list, which holds at most 4096 / 4 = 1024 ids.
        for (const Drive *ns : controller_->namespaces) {
            if (ns->config.namespaceId > cmd.nsid && at + 4 <= list.size()) {
                putLe(list.data() + at, ns->config.namespaceId, 4);
                at += 4;
            }
        }
        answer(buf, len, list.data(), list.size());
        return kSuccess;
    }
    default:
        return kInvalidField;
    }
}

// ELPE: the lab file's error information log (01h) in whole or part 64-byte entries, 0-based; 63
// without one (an empty log of 64 entries).
uint8_t NvmeModel::errorLogLastEntry() const
{
    constexpr size_t kEntryBytes = 64;
    const auto given = drive_.config.logs.find(0x01);
    if (given == drive_.config.logs.end()) {
        // Matches the 64 * 64 zero bytes that getLogPage() returns for this log when no file is
        // given; change the two together.
        return 63;
    }
    // A partial entry counts as a whole one: 100 bytes give (100 + 63) / 64 = 2 entries, reported
    // as 1. The largest file gives 256 entries, reported as 255, which just fits the byte.
    const size_t entries = (given->second.size() + kEntryBytes - 1) / kEntryBytes; // 1..256: the file is 1..16384
    return static_cast<uint8_t>(entries - 1);
}

// Assembles the whole log first and then cuts out the window asked for, so the offset and length
// rules are the same for every log id.
uint16_t NvmeModel::getLogPage(const NvmeCmd &cmd, uint8_t *buf, uint32_t len)
{
    const uint8_t logId = cmd.cdw10 & 0xFF;
    // The 0-based dword count is split: its low 16 bits are in CDW10 bits 31:16, its high 16 bits
    // in CDW11 bits 15:0. CDW10 = 0x007F0002 asks for 0x7F + 1 = 128 dwords, or 512 bytes, of log
    // 0x02.
    const uint64_t dwords = ((cmd.cdw10 >> 16) | (cmd.cdw11 & 0xFFFF) << 16) + 1ull;
    const uint64_t offset = cmd.cdw12 | static_cast<uint64_t>(cmd.cdw13) << 32;

    std::vector<uint8_t> log;
    // A log from the lab file takes precedence over the built one and can also supply ids the
    // switch would refuse. The health log is excluded because healthLog() has its own source and
    // applies the ageing.
    const auto given = logId != 0x02 ? drive_.config.logs.find(logId) : drive_.config.logs.end();
    if (given != drive_.config.logs.end()) {
        log = given->second; // the answer below is zero-padded to the length asked for
    } else {
        switch (logId) {
        case 0x01: // error information: no errors recorded
            log.assign(64 * 64, 0);
            break;
        case 0x02: {
            const auto health = healthLog();
            log.assign(health.begin(), health.end());
            break;
        }
        case 0x03: // firmware slot information
            log.assign(512, 0);
            // Slot 1 is the active one, and its revision string is the first of the slot fields,
            // at byte 8.
            log[0] = 1;
            putPadded(log.data() + 8, drive_.config.firmware, 8);
            break;
        case 0x06:
            log = selfTestLog();
            break;
        case 0x81:
            log = sanitizeStatusLog();
            break;
        default:
            return kInvalidLogPage;
        }
    }
    // An offset equal to the log's size is allowed and yields only zeros. Rejecting larger ones
    // here keeps the subtraction below from wrapping around.
    if (offset > log.size() || (offset & 3) != 0) {
        return kInvalidField;
    }
    // The copy is bounded by the request, by what is left of the log and by the buffer. Asking for
    // 4096 bytes of the 512-byte health log with a 4096-byte buffer copies 512 and leaves the rest
    // zero.
    const uint64_t bytes = std::min<uint64_t>({dwords * 4, log.size() - offset, len});
    if (buf != nullptr && len != 0) {
        // Only the part asked for is cleared; buffer bytes past the requested length are left
        // untouched.
        std::memset(buf, 0, std::min<uint64_t>(len, dwords * 4));
        std::memcpy(buf, log.data() + offset, bytes);
    }
    return kSuccess;
}

uint16_t NvmeModel::getFeatures(const NvmeCmd &cmd, uint32_t *result)
{
    const uint8_t id = cmd.cdw10 & 0xFF;
    const uint32_t select = (cmd.cdw10 >> 8) & 0x7;
    const auto def = defaultFeatures().find(id);
    if (def == defaultFeatures().end()) {
        return kInvalidField;
    }
    switch (select) {
    case 0: { // current
        // A feature that was never set has no entry and reports its default. The saved value is
        // not consulted here.
        const auto it = current_.find(id);
        *result = it != current_.end() ? it->second : def->second;
        return kSuccess;
    }
    case 1: // default
        *result = def->second;
        return kSuccess;
    case 2: { // saved
        const auto it = saved_.find(id);
        *result = it != saved_.end() ? it->second : def->second;
        return kSuccess;
    }
    // Bit 0 is saveable and bit 2 is changeable. The answer is the same for every known feature.
    case 3:          // supported capabilities
        *result = 5; // saveable and changeable
        return kSuccess;
    default:
        return kInvalidField;
    }
}

// Values are stored and read back through getFeatures(); no other part of the model acts on them,
// so turning off the write cache, for example, does not change how writes behave.
uint16_t NvmeModel::setFeatures(const NvmeCmd &cmd, uint32_t *result)
{
    const uint8_t id = cmd.cdw10 & 0xFF;
    if (defaultFeatures().count(id) == 0) {
        return kInvalidField;
    }
    current_[id] = cmd.cdw11;
    // Bit 31 is the save bit. A saved value is also the current one, whereas a set without the bit
    // leaves an earlier saved value in place.
    if ((cmd.cdw10 & 0x80000000u) != 0) {
        saved_[id] = cmd.cdw11;
    }
    *result = id == 0x07 ? cmd.cdw11 : 0; // number of queues: all granted
    return kSuccess;
}

uint16_t NvmeModel::firmwareCommit(const NvmeCmd &cmd)
{
    const uint32_t slot = cmd.cdw10 & 0x7;
    const uint32_t action = (cmd.cdw10 >> 3) & 0x7;
    // The slot is checked before the action. Slots 1 and 2 pass, as does 0, which leaves the
    // choice to the controller; 3 to 7 are refused.
    if (slot > kFirmwareSlots) {
        return kInvalidFirmwareSlot;
    }
    switch (action) {
    case 0: // replace
    case 1: // replace and activate at reset
    case 3: // replace and activate now
        if (!firmwareImageReceived_) {
            return kInvalidFirmwareImage;
        }
        // A commit uses up the download, so the next replacing commit needs a new one. The
        // reported firmware revision does not change.
        firmwareImageReceived_ = false;
        return kSuccess;
    case 2: // activate the image in the slot
        return kSuccess;
    default:
        return kInvalidField;
    }
}

// All checks come before the loop, so a refused format neither erases anything nor changes the
// format in use.
uint16_t NvmeModel::format(const NvmeCmd &cmd)
{
    Drive *target = cmd.nsid == kAllNamespaces ? &drive_ : namespaceDrive(cmd.nsid);
    if (target == nullptr) {
        return kInvalidNamespace;
    }
    // The format index is split over bits 3:0 and 13:12. A CDW10 of 0x1001 gives 1 | 1 << 4 = 17,
    // which is refused, rather than passing as format 1.
    const uint32_t lbaFormat = (cmd.cdw10 & 0xF) | ((cmd.cdw10 >> 12) & 0x3) << 4;
    const uint32_t protection = (cmd.cdw10 >> 5) & 0x7;
    if (lbaFormat >= kLbaFormats || protection != 0) {
        return kInvalidFormat; // no such format; no protection information
    }
    const uint32_t ses = (cmd.cdw10 >> 9) & 0x7;
    // Setting 0 asks for no secure erase, 1 for a user data erase and 2 for a cryptographic erase,
    // which is accepted only when FNA offers it.
    if (ses > 2 || (ses == 2 && (drive_.config.nvmeErase.fna & kFnaCryptoErase) == 0)) {
        return kInvalidField;
    }
    // FNA bit 0: a format of one namespace formats them all; bit 1: so does its secure erase.
    const uint8_t fna = drive_.config.nvmeErase.fna;
    // With FNA = 0x2, a format of namespace 1 with a user data erase reaches all namespaces, while
    // the same format without a secure erase reaches namespace 1 only.
    const bool every =
        cmd.nsid == kAllNamespaces || (fna & kFnaFormatAll) != 0 || (ses != 0 && (fna & kFnaEraseAll) != 0);
    const std::vector<Drive *> reached = every ? controller_->namespaces : std::vector<Drive *>{target};
    uint16_t status = kSuccess;
    for (Drive *ns : reached) {
        NvmeModel &model = *ns->nvme;
        // Set before the erase, so the namespace shows the new format even when its erase fails.
        model.formatIndex_ = static_cast<uint8_t>(lbaFormat);
        // A plain format goes through eraseAll(), which does not look at the half-way fault; only
        // the secure erases can fail that way.
        const uint16_t done = ses == 0 ? model.eraseAll() : model.secureErase(ses == 2) ? kSuccess : kInternalError;
        // Keeps the first failure while the remaining namespaces are still formatted.
        status = status != kSuccess ? status : done;
    }
    return status;
}

// Only starts the operation. Success means the sanitize was accepted; whether the erase worked is
// seen later in the sanitize status log.
uint16_t NvmeModel::sanitize(const NvmeCmd &cmd)
{
    const uint32_t action = cmd.cdw10 & 0x7;
    const uint32_t sanicap = drive_.config.nvmeErase.sanicap;
    if (controller_->sanitizeState == kSanitizing) {
        return kSanitizeInProgress;
    }
    if (action == kSanitizeExitFailure) {
        if (controller_->sanitizeState == kSanitizeFailedState) {
            controller_->sanitizeState = kSanitized;
        }
        return kSuccess;
    }
    // The action needs its matching capability bit. Action 0 and the values above 4 match none of
    // the three lines and end as an invalid field.
    const bool offered = (action == kSanitizeBlockErase && (sanicap & kSanicapBlock) != 0) ||
                         (action == kSanitizeOverwrite && (sanicap & kSanicapOverwrite) != 0) ||
                         (action == kSanitizeCryptoErase && (sanicap & kSanicapCrypto) != 0);
    if (!offered) {
        return kInvalidField;
    }
    controller_->sanitizeState = kSanitizing;
    // The whole dword is kept because the status log reports it, and advanceSanitize() later reads
    // the action from its low three bits.
    controller_->sanitizeCdw10 = cmd.cdw10;
    controller_->sanitizeStart = std::chrono::steady_clock::now();
    advanceSanitize(); // a drive without a sanitize time finishes at once
    return kSuccess;
}

// There is no timer or thread: the sanitize ends on the first command or status query that gets
// here after its time is up. Until then the image is unchanged, and the erase happens in one go
// inside that call.
void NvmeModel::advanceSanitize()
{
    if (controller_->sanitizeState != kSanitizing) {
        return;
    }
    const auto runs = std::chrono::milliseconds(drive_.config.nvmeErase.sanitizeMs);
    if (std::chrono::steady_clock::now() - controller_->sanitizeStart < runs) {
        return;
    }
    // A sanitize works on the whole controller: every namespace.
    bool done = true;
    for (Drive *ns : controller_->namespaces) {
        // secureErase() has to stand left of the &&. The other way round, one failed namespace
        // would short-circuit the rest and leave them unerased.
        done = ns->nvme->secureErase((controller_->sanitizeCdw10 & 0x7) == kSanitizeCryptoErase) && done;
    }
    controller_->sanitizeState = done ? kSanitized : kSanitizeFailedState;
}

// Not const, because asking for the status can itself finish the sanitize and erase the image.
std::vector<uint8_t> NvmeModel::sanitizeStatusLog()
{
    advanceSanitize();
    std::vector<uint8_t> log(512, 0);
    const uint32_t runsMs = drive_.config.nvmeErase.sanitizeMs;
    uint32_t progress = 0xFFFF; // no sanitize running
    if (controller_->sanitizeState == kSanitizing && runsMs != 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   controller_->sanitizeStart);
        // Progress is a fraction of 65536: 500 ms of a 2000 ms run gives 500 * 65536 / 2000 =
        // 16384, a quarter. The cap keeps a late reading within 16 bits, and the 64-bit product
        // avoids overflow.
        progress =
            static_cast<uint32_t>(std::min<uint64_t>(65535, static_cast<uint64_t>(elapsed.count()) * 65536 / runsMs));
    }
    putLe(log.data(), progress, 2); // SPROG
    // A completed sanitize reads as 1 | 0x100 = 0x101; the other states are stored without the
    // extra bit.
    putLe(log.data() + 2, controller_->sanitizeState | (controller_->sanitizeState == kSanitized ? 0x100 : 0),
          2);                                             // SSTAT, global data erased
    putLe(log.data() + 4, controller_->sanitizeCdw10, 4); // SCDW10
    // Rounded up to whole seconds, so 1500 ms becomes 2 and only a time of zero is reported as 0.
    const uint32_t seconds = (runsMs + 999) / 1000;
    for (int i = 0; i < 3; ++i) { // estimated times: overwrite, block erase, crypto erase
        putLe(log.data() + 8 + 4 * i, seconds, 4);
    }
    return log;
}

// Works on this drive's image only; format() and advanceSanitize() loop over the namespaces. False
// means the erase did not complete, which they report as an internal error or a failed sanitize.
bool NvmeModel::secureErase(bool crypto)
{
    const NvmeEraseConfig &erase = drive_.config.nvmeErase;
    const uint64_t size = drive_.image.size();
    const uint64_t reach = erase.failsHalfWay ? size / 2 : size;
    // The marks go first, so they are gone even when the erase below fails or stops half way.
    uncorrectable_.clear();
    if (crypto && erase.cryptoRandom) {
        // The old key is gone: what reads back is noise.
        std::mt19937_64 noise(std::random_device{}());
        std::vector<uint8_t> chunk(1u << 20);
        // Writes the noise in 1 MiB pieces, with the last one cut to fit: a reach of 2.5 MiB is
        // written as 1, 1 and 0.5 MiB. The buffer is refilled each time so that the pattern does
        // not repeat.
        for (uint64_t at = 0; at < reach; at += chunk.size()) {
            for (size_t i = 0; i + 8 <= chunk.size(); i += 8) {
                const uint64_t word = noise();
                std::memcpy(chunk.data() + i, &word, 8);
            }
            if (drive_.image.write(at, chunk.data(), std::min<uint64_t>(chunk.size(), reach - at)) != 0) {
                return false;
            }
        }
    } else if (reach == size ? drive_.image.zeroAll() != 0 : drive_.image.zero(0, reach) != 0) {
        return false;
    }
    // With the half-way fault the result is false even though every write succeeded.
    return !erase.failsHalfWay;
}

uint16_t NvmeModel::eraseAll()
{
    // The marks are dropped only once the image has been zeroed, so a failed format leaves them in
    // force.
    if (drive_.image.zeroAll() != 0) {
        return kInternalError;
    }
    uncorrectable_.clear();
    return kSuccess;
}

bool NvmeModel::anyUncorrectable(uint64_t first, uint64_t count) const
{
    // The set is ordered, so the first mark at or above the start decides the answer. With a mark
    // on block 10, blocks 8 and 9 are clear (10 < 10 is false), but a count of 3 from block 8 hits
    // it.
    const auto it = uncorrectable_.lower_bound(first);
    return it != uncorrectable_.end() && *it < first + count;
}

void NvmeModel::clearUncorrectable(uint64_t first, uint64_t count)
{
    // Removes the half-open range from first up to, but not including, first + count. Callers pass
    // ranges that blocksInRange() has accepted.
    uncorrectable_.erase(uncorrectable_.lower_bound(first), uncorrectable_.lower_bound(first + count));
}

// The checks run in a fixed order: injected failure, namespace, sanitize, and then the command's
// own rules. The earliest one that applies decides the status.
uint16_t NvmeModel::io(const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t *result)
{
    *result = 0;
    if (Drive::commandFails(drive_.config.faults.failCommands.nvmeIo, drive_.config.faults.passingFailCommands.nvmeIo,
                            cmd.opcode)) {
        return kInternalError;
    }
    // Unlike admin commands, I/O is not forwarded to a sibling namespace: the id must be this
    // drive's own. Flush alone also takes the broadcast id.
    if (cmd.nsid != drive_.config.namespaceId && !(cmd.opcode == kFlush && cmd.nsid == kAllNamespaces)) {
        return kInvalidNamespace;
    }
    advanceSanitize();
    if (controller_->sanitizeState == kSanitizing) {
        return kSanitizeInProgress;
    }
    Faults &faults = drive_.config.faults;
    const uint64_t bs = drive_.blockSize();
    const uint64_t first = startLba(cmd);
    // Meaningful only for the commands that address a block range; Dataset Management carries its
    // ranges in the buffer and ignores both values.
    const uint64_t count = blockCount(cmd);

    switch (cmd.opcode) {
    case kFlush:
        return kSuccess;
    case kRead:
    case kWrite:
    case kCompare:
    case kWriteZeroes:
    case kWriteUncorrectable: {
        if (!drive_.blocksInRange(first, count)) {
            return kLbaOutOfRange;
        }
        // Write Zeroes and Write Uncorrectable carry no data, so they are accepted without a
        // buffer.
        const bool movesData = cmd.opcode == kRead || cmd.opcode == kWrite || cmd.opcode == kCompare;
        if (movesData && (buf == nullptr || len < count * bs)) {
            return kInvalidField; // the data buffer must hold every block
        }
        // Compare has to read the medium, so it meets the read faults. The passing fault is
        // consulted last, and only if neither a mark nor a lasting fault already fails the
        // command.
        if (cmd.opcode == kRead || cmd.opcode == kCompare) {
            if (anyUncorrectable(first, count) || Drive::touches(faults.readErrorSectors, first * bs, count * bs) ||
                Drive::passingFault(faults.passingReadErrors, first * bs, count * bs)) {
                return kUnrecoveredReadError;
            }
        } else if (Drive::touches(faults.writeErrorSectors, first * bs, count * bs) ||
                   Drive::passingFault(faults.passingWriteErrors, first * bs, count * bs)) {
            return kWriteFault;
        }
        switch (cmd.opcode) {
        case kRead:
            return drive_.readBlocks(first, count, buf) == 0 ? kSuccess : kInternalError;
        case kWrite:
            if (drive_.writeBlocks(first, count, buf) != 0) {
                return kWriteFault;
            }
            // Writing fresh data makes a marked block readable again, but only after the write has
            // succeeded.
            clearUncorrectable(first, count);
            return kSuccess;
        case kCompare: {
            std::vector<uint8_t> media(count * bs);
            if (drive_.readBlocks(first, count, media.data()) != 0) {
                return kInternalError;
            }
            return std::memcmp(media.data(), buf, media.size()) == 0 ? kSuccess : kCompareFailure;
        }
        case kWriteZeroes:
            if (drive_.zeroBlocks(first, count) != 0) {
                return kWriteFault;
            }
            clearUncorrectable(first, count);
            return kSuccess;
        default: // write uncorrectable
            // The image is left alone; only the marks make later reads and compares fail, until a
            // write, a zeroing, a deallocation or an erase removes them. Marking a block twice has
            // no further effect.
            for (uint64_t b = first; b < first + count; ++b) {
                uncorrectable_.insert(b);
            }
            return kSuccess;
        }
    }
    case kDatasetManagement: {
        // The range count is 0-based too, so a list holds 1 to 256 ranges of 16 bytes, at most
        // 4096 bytes.
        const uint32_t ranges = (cmd.cdw10 & 0xFF) + 1;
        if (buf == nullptr || len < ranges * 16) {
            return kInvalidField;
        }
        // Check every range before deallocating any, so that a bad list changes nothing.
        for (uint32_t i = 0; i < ranges; ++i) {
            const uint8_t *r = buf + 16 * i;
            // In each range the block count is at byte 4 and the first block at byte 8. This count
            // is not 0-based, unlike the one in CDW12.
            if (!drive_.blocksInRange(getLe(r + 8, 8), getLe(r + 4, 4))) {
                return kLbaOutOfRange;
            }
        }
        // Bit 2 of CDW11 requests deallocation. Hint-only lists still pass the range check above,
        // so a bad one is refused either way.
        if ((cmd.cdw11 & 0x4) == 0) {
            return kSuccess; // only hints, nothing to do
        }
        for (uint32_t i = 0; i < ranges; ++i) {
            const uint8_t *r = buf + 16 * i;
            const uint64_t lba = getLe(r + 8, 8);
            const uint64_t blocks = getLe(r + 4, 4);
            // A failure here stops the loop, and ranges already handled stay zeroed.
            if (drive_.zeroBlocks(lba, blocks) != 0) {
                return kInternalError;
            }
            clearUncorrectable(lba, blocks);
        }
        return kSuccess;
    }
    default:
        return kInvalidOpcode;
    }
}

} // namespace ostra::lab
