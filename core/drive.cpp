// SPDX-License-Identifier: GPL-3.0-or-later
#include "drive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "drive_handle.h"
#include "health.h"
#include "nvme_health_log.h"
#include "smart_values.h"
#include "text.h"

namespace core {

namespace {

// Also the size of the zeroed block that analyseSmart reads when it is given no identify data, so
// each fixed offset used below stays inside either buffer.
constexpr int kIdentifySize = 4096;

// The system's error is fetched for ERR_OPEN alone, the one status for which lackOfRights looks at
// it. It is fetched at once, before another library call can come between.
Failure failure(int status, const char *step)
{
    Failure f;
    f.status = status;
    f.step = step;
    if (status == ERR_OPEN) {
        f.osError = ostra_get_zelerror();
    }
    return f;
}

// Keeps the reason and its text in step. Passing None gives an empty text and so clears a reason
// set earlier.
void setHealthUnknown(DriveRead &r, HealthUnknown reason)
{
    r.healthUnknown = reason;
    r.healthUnknownText = healthUnknownText(reason);
}

// The S.M.A.R.T. data by the drive's route: ATA or NVMe directly, or through the bridge.
int smartDataByRoute(int bus, DEVICE_HANDLE handle, unsigned char *data)
{
    // The two bridge types need their own translation commands; the direct buses share one call.
    // Another bus is refused without a command being sent to the drive.
    switch (bus) {
    case BUS_USB2SATA:
        return ostra_scsi_ata_translation_smart_read_data(handle, data, kSmartDataSize);
    case BUS_USB2NVME:
        return ostra_scsi_nvme_translation_get_log_page(handle, data, kSmartDataSize);
    case BUS_SATA:
    case BUS_NVME:
        return ostra_smart(bus, handle, data, kSmartDataSize);
    default:
        return ERR_NOT_SUPPORTED;
    }
}

// The attribute table is 30 slots of 12 bytes from byte 2, so it ends at byte 361. In a slot, byte
// 0 is the id (0: slot unused), 1 and 2 the flags, 3 the value, 4 the worst value, and the raw
// value starts at 5.
constexpr int kAttributeSlots = 30;
constexpr int kSlotSize = 12;
constexpr int kFirstSlot = 2;
constexpr uint8_t kCriticalWarningBits = 0x3F; // bits 0-5; 6 and 7 are reserved
constexpr int kIdentifyElpe = 262;             // NVMe identify controller: error log page entries, 0-based
constexpr uint8_t kNormalizedMax = 0xFD;       // normalized values run from 01h to FDh

// Words are little-endian, whatever the host: word 217 is bytes 434 (low) and 435 (high).
uint16_t identifyWord(const unsigned char *identify, int word)
{
    return static_cast<uint16_t>(identify[2 * word] | identify[2 * word + 1] << 8);
}

// Word 217: 1 for a medium that does not rotate, the speed in rpm for one that does.
drivedb::DriveKind driveKindOf(const unsigned char *identify)
{
    // A drive of 5400 rpm reports 1518h and is an Hdd. Values outside both cases, such as 0
    // (nothing reported) or FFFFh, give Unknown, which also names unknown attributes neutrally.
    const uint16_t rate = identifyWord(identify, 217);
    if (rate == 1) {
        return drivedb::DriveKind::Ssd;
    }
    return rate >= 0x0401 && rate <= 0xFFFE ? drivedb::DriveKind::Hdd : drivedb::DriveKind::Unknown;
}

// Words 106 and 117-118: a logical sector longer than 256 words.
uint32_t logicalSectorSizeOf(const unsigned char *identify)
{
    const uint16_t w106 = identifyWord(identify, 106);
    // Word 106 is valid only when its top two bits are 01, and bit 12 says that words 117-118 hold
    // a size. With 2048 in them (word 117 low, 118 high) the sector is 4096 bytes. Zeroed identify
    // data fails the test and gives 512.
    if ((w106 & 0xC000) == 0x4000 && (w106 & 0x1000) != 0) {
        const uint32_t words = identifyWord(identify, 117) | static_cast<uint32_t>(identifyWord(identify, 118)) << 16;
        // A count below 256 words would be a sector shorter than 512 bytes; it is ignored and the
        // default of 512 is used.
        if (words >= 256) {
            return words * 2;
        }
    }
    return 512;
}

// A fixed-width field of a record as text, without its padding.
std::string fieldText(const char *field, std::size_t size)
{
    return trimmedText(std::string(field, strnlen(field, size)));
}

// What the maker's configuration calls the attributes that the rating and the figures read.
struct MakerMeaning {
    const char *describe;
    drivedb::Meaning meaning;
    uint64_t unitBytes;
};
constexpr uint64_t kGiB = 1ULL << 30;
// Matched by the exact text of the description, so a changed wording in the configuration loses
// its meaning here. The last column is the number of bytes one raw unit stands for, 0 where the
// figure is not an amount of data. Several descriptions may share a meaning.
const MakerMeaning kMakerMeanings[] = {
    {"Reallocated Sectors Count", drivedb::Meaning::ReallocatedSectors, 0},
    {"Reported Uncorrectable Errors", drivedb::Meaning::ReportedUncorrectable, 0},
    {"Command Timeout Count", drivedb::Meaning::CommandTimeouts, 0},
    {"Current Pending Sector Count", drivedb::Meaning::PendingSectors, 0},
    {"Offline Uncorrectable Sector Count", drivedb::Meaning::OfflineUncorrectable, 0},
    {"Power-On Hours", drivedb::Meaning::PowerOnHours, 0},
    {"Power Cycle Count", drivedb::Meaning::PowerCycles, 0},
    {"Unsafe Shutdown Count", drivedb::Meaning::UnsafeShutdowns, 0},
    {"Unexpected Power Loss Count", drivedb::Meaning::UnsafeShutdowns, 0},
    {"Current Temperature", drivedb::Meaning::Temperature, 0},
    {"Airflow Temperature", drivedb::Meaning::Temperature, 0},
    {"Total Host Writes (GiB)", drivedb::Meaning::HostWrites, kGiB},
    {"Total Host Reads (GiB)", drivedb::Meaning::HostReads, kGiB},
};

AttributeFacts factsOfRow(const SmartAttr &row, const unsigned char *thresholds)
{
    // Bit 0 of the flags marks an attribute whose failure predicts the drive's failure. A value of
    // 0, FEh or FFh is outside the normalized range and is marked invalid, so settleLife does not
    // take a remaining life from it.
    AttributeFacts f;
    f.prefailure = (row.flagL & 0x01) != 0;
    f.value = row.attribute;
    f.normalizedValid = row.attribute >= 1 && row.attribute <= kNormalizedMax;
    f.threshold = smartThreshold(thresholds, row.id);
    return f;
}

// The rows of a drive rated with the maker's configuration: their meanings by description.
void takeMakerFacts(DriveRead &r)
{
    const unsigned char *thresholds = r.thresholdsKnown ? r.smartThresholds : nullptr;
    // The library's count is held to the size of the array, so that the loop cannot run past
    // attrs.
    const int count = std::min<int>(r.smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    // The same record may be analysed again; rows left from an earlier pass would shift the new
    // ones.
    r.attributes.clear();
    for (int i = 0; i < count; ++i) {
        const SmartAttr &row = r.smart.attrs[i];
        AttributeFacts f = factsOfRow(row, thresholds);
        f.rawText = std::to_string(row.rawValue);
        const std::string describe = fieldText(row.describe, sizeof row.describe);
        for (const MakerMeaning &m : kMakerMeanings) {
            if (describe == m.describe) {
                f.meaning = m.meaning;
                f.unitBytes = m.unitBytes;
            }
        }
        // One entry for each row, matched or not: attributes[i] must describe smart.attrs[i],
        // since settleLife uses one index for both.
        r.attributes.push_back(std::move(f));
    }
}

std::string unknownAttributeName(drivedb::DriveKind kind)
{
    switch (kind) {
    case drivedb::DriveKind::Ssd:
        return "Unknown_SSD_Attribute";
    case drivedb::DriveKind::Hdd:
        return "Unknown_HDD_Attribute";
    case drivedb::DriveKind::Unknown:
        break;
    }
    return "Unknown_Attribute";
}

// The table of a drive of another maker: every attribute the drive reports, named and decoded as
// the drive database says for its family.
void analyseWithDatabase(DriveRead &r, const unsigned char *data, const unsigned char *identify)
{
    const drivedb::Database &db = drivedb::installedDatabase();
    const drivedb::DriveKind kind = driveKindOf(identify);
    // The lookup takes the trimmed texts, because the identify fields are padded to a fixed width,
    // and the drive's kind from word 217.
    const drivedb::Family family = db.lookup(fieldText(r.ssd.identifyInfo.mn, sizeof r.ssd.identifyInfo.mn),
                                             fieldText(r.ssd.identifyInfo.fw, sizeof r.ssd.identifyInfo.fw), kind);
    r.attributeNames = db.loaded() ? AttributeNames::DriveDatabase : AttributeNames::StandardNames;
    r.modelFamily = family.matched ? family.name : std::string();
    // The flags have to be set before the logs are read: readAtaLogs decides by them whether to
    // ask for the GP log directory.
    r.firmwareFlags = family.firmwareFlags;
    const unsigned char *thresholds = r.thresholdsKnown ? r.smartThresholds : nullptr;

    SmartInfo &out = r.smart;
    std::memset(&out, 0, sizeof out);
    // -1 stands for "no reading" in both figures, and settleHealth and settleLife test for it. The
    // 0 left by memset would pass for a drive at 0 degrees with no life left.
    out.remainLife = -1;
    out.tempeaure = -1;
    out.healthState = HEALTH_UNKNOWN;
    r.attributes.clear();
    int temperatureFrom = 0; // the attribute the temperature was taken from: 194 before 190
    int n = 0;
    // s walks the slots and n counts the rows filled: with slots 0 and 2 in use and 1 empty, the
    // rows are 0 and 1. A row's index is therefore not its slot number.
    for (int s = 0; s < kAttributeSlots && n < OSTRA_MAX_SMART_ATTRS; ++s) {
        const uint8_t *slot = data + kFirstSlot + kSlotSize * s;
        if (slot[0] == 0) {
            continue;
        }
        SmartAttr &row = out.attrs[n++];
        row.id = slot[0];
        row.flagL = slot[1];
        row.flagH = slot[2];
        row.attribute = slot[3];
        row.worst = slot[4];
        std::memcpy(row.raw, slot + 5, sizeof row.raw);
        const auto known = family.attributes.find(row.id);
        drivedb::AttributeFormat format;
        // An attribute the family does not describe keeps the default format. The name is checked
        // apart from this, because a known format may come without one.
        if (known != family.attributes.end()) {
            format = known->second;
        }
        if (format.name.empty()) {
            format.name = unknownAttributeName(kind);
        }
        // The decoder gets the whole slot, not just the raw bytes, so a format can draw on the
        // flags and the normalized values too.
        const drivedb::DecodedRaw decoded = drivedb::decodeRaw(format, slot);
        row.rawValue = decoded.value;
        // A name longer than the field is cut and still terminated. The meaning is looked up below
        // with the full name, so the cut does not affect it.
        std::snprintf(row.describe, sizeof row.describe, "%s", format.name.c_str());

        AttributeFacts f = factsOfRow(row, thresholds);
        f.rawText = decoded.text;
        const drivedb::AttributeMeaning meaning = drivedb::meaningOf(row.id, format.name);
        f.meaning = meaning.meaning;
        f.unitBytes = meaning.unitBytes;
        f.lifePriority = meaning.lifePriority;
        // With 190 before 194 in the table, the temperature comes from 190 first and is then
        // replaced by 194. With 194 first, temperatureFrom is already 194 and no later row
        // replaces it.
        if (f.meaning == drivedb::Meaning::Temperature &&
            (temperatureFrom == 0 || (row.id == 194 && temperatureFrom != 194))) {
            // The decoded value is unsigned; going through a signed 64-bit type keeps a
            // temperature below zero, so FFFFFFFFFFFFFFFBh becomes -5.
            out.tempeaure = static_cast<int32_t>(static_cast<int64_t>(decoded.value));
            temperatureFrom = row.id;
        }
        r.attributes.push_back(std::move(f));
    }
    out.attrCount = n;
}

void readSmart(DriveRead &r, const ReadOptions &options, DEVICE_HANDLE handle, unsigned char *data,
               const unsigned char *identify)
{
    const int bus = r.ssd.busType;
    // Tested before the read, so that a bus without a configuration is reported as having no route
    // and not as a drive that failed to answer.
    if (smartFamilyFor(bus) == nullptr) {
        setHealthUnknown(r, HealthUnknown::NoSmartRoute);
        return;
    }
    const int status = smartDataByRoute(bus, handle, data);
    if (status != ST_OK) {
        r.failure = failure(status, "S.M.A.R.T. read");
        setHealthUnknown(r, HealthUnknown::SmartReadFailed);
        return;
    }
    // The untouched data is kept in the record: analyseSmart starts from this copy, and the log
    // readers and settleLife take single bytes from it later.
    std::memcpy(r.smartData, data, sizeof r.smartData);
    if (protocolOf(bus) == BUS_SATA) {
        // Thresholds are optional: a failure only leaves thresholdsKnown false. They have to be
        // read before analyseSmart, which puts them into the attribute facts.
        r.thresholdsKnown = ostra_smart_thresholds(bus, handle, r.smartThresholds, sizeof r.smartThresholds) == ST_OK;
    }
    analyseSmart(r, options, identify, data);
}

// Pages of a log by its directory (log 00h: word N gives the pages of log N); 0 when the directory
// lists none, or when there is no directory.
int logPages(const std::vector<unsigned char> &directory, int address)
{
    // readDirectory gives an empty vector when there is no usable directory, and then each log
    // counts as having no pages.
    if (directory.size() < kAtaLogPageSize) {
        return 0;
    }
    // The count of log 07h is in bytes 14 (low) and 15 (high) of the directory.
    return directory[2 * address] | directory[2 * address + 1] << 8;
}

std::vector<unsigned char> readLog(int bus, DEVICE_HANDLE handle, bool gp, int address, int page, int count)
{
    std::vector<unsigned char> pages(core::kAtaLogPageSize * static_cast<std::size_t>(count));
    const int status =
        ostra_ata_read_log(bus, handle, gp ? 1 : 0, address, page, count, pages.data(), static_cast<int>(pages.size()));
    // A failed read gives an empty vector, never a partly filled one, so callers need only test
    // empty().
    if (status != ST_OK) {
        pages.clear();
    }
    return pages;
}

// A directory is one page whose first word is its version, 1.
std::vector<unsigned char> readDirectory(int bus, DEVICE_HANDLE handle, bool gp)
{
    std::vector<unsigned char> directory = readLog(bus, handle, gp, 0, 0, 1);
    // A page with another first word is not a directory. Its bytes would be taken for page counts,
    // so it is dropped as if the read had failed.
    if (directory.size() == kAtaLogPageSize && (directory[0] | directory[1] << 8) != 0x0001) {
        directory.clear();
    }
    return directory;
}

constexpr int kLogSummaryError = 0x01;
constexpr int kLogExtendedError = 0x03;
constexpr int kLogDeviceStatistics = 0x04;
constexpr int kMaxExtendedErrorPages = 16;
constexpr int kSmartCapabilityByte = 370;   // S.M.A.R.T. data: capabilities, bit 0 error logging
constexpr int kOfflineCapabilityByte = 367; // S.M.A.R.T. data: off-line capabilities, bit 4 self-tests
constexpr uint8_t kSelfTestSupported = 0x10;
constexpr uint8_t kErrorLoggingSupported = 0x01;
// Eight pages are 00h to 07h, just enough to reach the last page in kStatisticsPagesRead.
constexpr int kMaxSmartLogPages = 8;
constexpr uint8_t kStatisticsPagesRead[] = {0x01, 0x04, 0x05, 0x07};

void readDeviceStatistics(DriveRead &r, int bus, DEVICE_HANDLE handle, const std::vector<unsigned char> &gpDir,
                          const std::vector<unsigned char> &smartDir)
{
    DeviceStatistics &stats = r.deviceStatistics;
    // Set first, so that each early return below leaves the log as not offered; it becomes Read
    // once page 0 has given a list of pages.
    stats.state = LogState::NotOffered;
    const int gpPages = logPages(gpDir, kLogDeviceStatistics);
    const int smartPages = logPages(smartDir, kLogDeviceStatistics);
    std::vector<unsigned char> pages;
    if (gpPages > 0) {
        pages = readLog(bus, handle, true, kLogDeviceStatistics, 0, 1);
    } else if (smartPages > 0) {
        // SMART READ LOG reads from the log's start: the pages wanted come with the ones before.
        pages = readLog(bus, handle, false, kLogDeviceStatistics, 0, std::min(smartPages, kMaxSmartLogPages));
    }
    if (pages.empty()) {
        return;
    }
    stats.pages = deviceStatisticsPages(pages.data());
    if (stats.pages.empty()) {
        return;
    }
    stats.state = LogState::Read;
    // For the GP log this is the directory's count, for the SMART log the pages really in the
    // buffer.
    const int available = gpPages > 0 ? gpPages : static_cast<int>(pages.size() / kAtaLogPageSize);
    for (const uint8_t wanted : kStatisticsPagesRead) {
        // A page has to be named by page 0 and lie inside the log. If the SMART log was read with
        // 3 pages, page 04h is skipped even when listed, which keeps the offset into the buffer
        // below within bounds.
        if (std::find(stats.pages.begin(), stats.pages.end(), wanted) == stats.pages.end() || wanted >= available) {
            continue;
        }
        if (gpPages > 0) {
            const std::vector<unsigned char> page = readLog(bus, handle, true, kLogDeviceStatistics, wanted, 1);
            // A page that cannot be read leaves only its own figures unknown; the remaining pages
            // are still tried.
            if (!page.empty()) {
                takeDeviceStatisticsPage(page.data(), stats);
            }
        } else {
            takeDeviceStatisticsPage(pages.data() + kAtaLogPageSize * wanted, stats);
        }
    }
}

void readErrorLog(DriveRead &r, int bus, DEVICE_HANDLE handle, const std::vector<unsigned char> &gpDir,
                  const std::vector<unsigned char> &smartDir)
{
    AtaErrorLog &log = r.errorLog;
    log.state = LogState::NotOffered;
    const int extendedPages = std::min(logPages(gpDir, kLogExtendedError), kMaxExtendedErrorPages);
    if (extendedPages > 0) {
        const std::vector<unsigned char> pages = readLog(bus, handle, true, kLogExtendedError, 0, extendedPages);
        // When the extended log cannot be read or parsed, control falls through to the summary log
        // and the state is still NotOffered.
        if (!pages.empty() && parseExtendedErrorLog(pages.data(), pages.size() / kAtaLogPageSize, log)) {
            log.state = LogState::Read;
            return;
        }
    }
    // A drive without a SMART log directory may keep the summary log all the same: S.M.A.R.T. data
    // byte 370 bit 0 says so.
    const bool summaryOffered = logPages(smartDir, kLogSummaryError) > 0 ||
                                (smartDir.empty() && (r.smartData[kSmartCapabilityByte] & kErrorLoggingSupported) != 0);
    // smartDir is empty both when the drive has no directory and when reading it failed. In either
    // case the capability bit decides, so a drive that does not claim error logging is not asked.
    if (summaryOffered) {
        const std::vector<unsigned char> page = readLog(bus, handle, false, kLogSummaryError, 0, 1);
        if (!page.empty() && parseSummaryErrorLog(page.data(), log)) {
            log.state = LogState::Read;
        }
    }
}

constexpr int kLogSelfTest = 0x06;
constexpr int kLogExtSelfTest = 0x07;
constexpr int kMaxExtSelfTestPages = 4;

// The extended self-test log where the GP directory lists it, else the SMART log where the SMART
// directory lists it or, without a directory, where the drive answers for it.
void readAtaSelfTestLog(int bus, DEVICE_HANDLE handle, const std::vector<unsigned char> &gpDir,
                        const std::vector<unsigned char> &smartDir, SelfTestLog &log)
{
    log.state = LogState::NotOffered;
    // The directory's count is cut to four pages, so a drive that lists a longer log has only its
    // first pages read.
    const int gpPages = std::min(logPages(gpDir, kLogExtSelfTest), kMaxExtSelfTestPages);
    if (gpPages > 0) {
        const std::vector<unsigned char> pages = readLog(bus, handle, true, kLogExtSelfTest, 0, gpPages);
        if (!pages.empty() && parseAtaExtSelfTestLog(pages.data(), pages.size() / kAtaLogPageSize, log)) {
            log.state = LogState::Read;
            return;
        }
    }
    // Without a SMART directory the drive is simply asked. readAtaLogs has tested the self-test
    // capability bit before it comes here; readSelfTestLog has not, and relies on the drive's
    // answer.
    if (logPages(smartDir, kLogSelfTest) > 0 || smartDir.empty()) {
        const std::vector<unsigned char> page = readLog(bus, handle, false, kLogSelfTest, 0, 1);
        if (!page.empty() && parseAtaSelfTestLog(page.data(), log)) {
            log.state = LogState::Read;
        }
    }
}

// Flags are compared as whole strings. They are filled only by analyseWithDatabase, so a drive
// rated with the maker's configuration has none.
bool hasFirmwareFlag(const DriveRead &r, const char *flag)
{
    return std::find(r.firmwareFlags.begin(), r.firmwareFlags.end(), flag) != r.firmwareFlags.end();
}

// The ATA drive's verdict and logs. Each is optional: a drive or bridge that does not answer one
// leaves it unknown, and the read goes on.
void readAtaLogs(DriveRead &r, DEVICE_HANDLE handle)
{
    const int bus = r.ssd.busType;
    int failing = 0;
    // The call's status is kept beside the verdict. When the call fails, failing says nothing
    // about the drive, so the verdict is left as it was.
    r.verdictStatus = ostra_smart_return_status(bus, handle, &failing);
    if (r.verdictStatus == ST_OK) {
        r.verdict = failing != 0 ? SmartVerdict::Failing : SmartVerdict::Passed;
    }
    // Families whose GP log directory is known to be wrong are read through the SMART logs only.
    const std::vector<unsigned char> gpDir =
        hasFirmwareFlag(r, "nologdir") ? std::vector<unsigned char>() : readDirectory(bus, handle, true);
    // Both directories are read once and handed to the readers below, which choose between the GP
    // and the SMART form of each log by them.
    const std::vector<unsigned char> smartDir = readDirectory(bus, handle, false);
    readDeviceStatistics(r, bus, handle, gpDir, smartDir);
    readErrorLog(r, bus, handle, gpDir, smartDir);
    // Byte 367 comes from the S.M.A.R.T. data that readSmart stored. Without the bit the self-test
    // log is not asked for and keeps its initial state.
    if ((r.smartData[kOfflineCapabilityByte] & kSelfTestSupported) != 0) {
        readAtaSelfTestLog(bus, handle, gpDir, smartDir, r.selfTestLog);
    }
}

void readNvmeErrorLog(DriveRead &r, DEVICE_HANDLE handle, const unsigned char *identify)
{
    constexpr int kLogErrorInformation = 0x01;
    constexpr uint32_t kNsidController = 0xFFFFFFFF;
    // The newest entries come first: a few of them are enough.
    const std::size_t entries = std::min<std::size_t>(identify[kIdentifyElpe] + 1u, 64);
    // The identify field is 0-based: 3 means 4 entries, and 4 are read; 255 means 256 entries, of
    // which 64 are read. The buffer is sized to match, so the request never exceeds what the drive
    // says it keeps.
    std::vector<unsigned char> log(entries * kNvmeErrorEntrySize);
    const int status = ostra_nvme_get_log(handle, r.ssd.busType, kLogErrorInformation, kNsidController, log.data(),
                                          static_cast<int>(log.size()));
    if (status != ST_OK) {
        r.nvmeErrorLog.state = LogState::NotOffered;
        return;
    }
    r.nvmeErrorLog.state = LogState::Read;
    parseNvmeErrorLog(log.data(), log.size(), r.nvmeErrorLog);
}

constexpr int kIdentifyOacs = 256;         // NVMe identify controller: optional admin commands
constexpr uint16_t kOacsSelfTest = 0x0010; // bit 4: Device Self-test

void readNvmeSelfTestLog(DEVICE_HANDLE handle, int bus, SelfTestLog &log)
{
    constexpr int kLogSelfTest = 0x06;
    constexpr uint32_t kNsidController = 0xFFFFFFFF;
    // The length differs behind a bridge. The parser is given the length really requested, so it
    // can tell how many results the page may hold.
    const std::size_t bytes = bus == BUS_USB2NVME ? kNvmeSelfTestLogBridgeSize : kNvmeSelfTestLogSize;
    std::vector<unsigned char> page(bytes);
    if (ostra_nvme_get_log(handle, bus, kLogSelfTest, kNsidController, page.data(), static_cast<int>(bytes)) != ST_OK) {
        log.state = LogState::NotOffered;
        return;
    }
    log.state = LogState::Read;
    parseNvmeSelfTestLog(page.data(), page.size(), log);
}

// The remaining life from the first source that has it.
void settleLife(DriveRead &r)
{
    // The sources are tried in a fixed order: the NVMe log, the ATA device statistics, the maker's
    // attribute, then an attribute known from the database. Each of the first three returns when
    // it applies, so a later one cannot overwrite it.
    const bool nvme = protocolOf(r.ssd.busType) == BUS_NVME;
    if (nvme) {
        r.percentageUsed = r.smartData[nvmelog::kPercentageUsed];
        r.lifeSource = LifeSource::NvmePercentageUsed;
        // Percentage Used passes 100 once the rated life is used up; no life is left then.
        r.smart.remainLife = std::max(0, 100 - r.percentageUsed);
        return;
    }
    // Known only after readDeviceStatistics has run, which is why settleHealth is called after the
    // logs. A value of 3 gives 97 left; 120 gives 0, not -20.
    if (r.deviceStatistics.percentageUsed.known) {
        r.percentageUsed = static_cast<int>(r.deviceStatistics.percentageUsed.value);
        r.lifeSource = LifeSource::DeviceStatistics;
        r.smart.remainLife = std::max(0, 100 - r.percentageUsed);
        return;
    }
    if (r.attributeNames == AttributeNames::MakerConfiguration) {
        // The library has already worked out the figure from the maker's configuration. Only its
        // source and the attribute's id are recorded here; with -1 there was no such attribute and
        // the source is not set.
        if (r.smart.remainLife != -1) {
            r.lifeSource = LifeSource::MakerAttribute;
            const int count = std::min<int>(r.smart.attrCount, OSTRA_MAX_SMART_ATTRS);
            for (int i = 0; i < count; ++i) {
                // The comparison is limited to the field's width, as the description may fill it.
                if (std::strncmp(r.smart.attrs[i].describe, "SSD Life Left Percent",
                                 sizeof r.smart.attrs[i].describe) == 0) {
                    r.lifeAttributeId = r.smart.attrs[i].id;
                }
            }
        }
        return;
    }
    // Stays -1 when no attribute with a valid normalized value tells the life left.
    r.smart.remainLife = -1;
    int priority = 0;
    for (std::size_t i = 0; i < r.attributes.size(); ++i) {
        const AttributeFacts &f = r.attributes[i];
        if (f.meaning != drivedb::Meaning::LifeLeft || !f.normalizedValid) {
            continue;
        }
        // The lowest priority number wins, and the first row wins a tie: with priorities 2, 1, 1
        // the second row is taken. The test on lifeSource lets the first candidate in, whatever
        // its priority.
        if (r.lifeSource == LifeSource::None || f.lifePriority < priority) {
            r.lifeSource = LifeSource::DatabaseAttribute;
            r.lifeAttributeId = r.smart.attrs[i].id;
            // Normalized values may run up to 253, so a value of 200 is shown as 100 percent.
            r.smart.remainLife = std::min(f.value, 100);
            priority = f.lifePriority;
        }
    }
}

// Features and transfer mode from the identify data, by the drive's command set. Behind a bridge
// the ATA drive still tells the generations it supports; an NVMe drive's PCIe link is the bridge's
// business and stays unknown.
int readDetails(DriveRead &r, const unsigned char *identify)
{
    const int bus = r.ssd.busType;
    int status = ostra_analyse_feature_info(protocolOf(bus), identify, &r.ssd.featureInfo);
    if (status != ST_OK) {
        return status;
    }
    // An unknown transfer mode behind this bridge is an expected result and not an error, so the
    // details still count as known.
    if (bus == BUS_USB2NVME) {
        r.ssd.transferMode = TRANSFER_UNKNOWN;
        return ST_OK;
    }
    return ostra_analyse_transfer_mode(protocolOf(bus), identify, &r.ssd.transferMode, r.disk.diskNumber);
}

} // namespace

// Turns r.smartData into a rated table without touching the drive. r.smartData, the bus type and
// the identify texts must be set before, and thresholds if there are any. table is a work area of
// kSmartDataSize bytes that is overwritten. The health itself is left to settleHealth.
bool analyseSmart(DriveRead &r, const ReadOptions &options, const unsigned char *identify, unsigned char *table)
{
    // Lets the identify readers run without null checks: a zeroed block gives an Unknown drive
    // kind and 512-byte sectors.
    static const unsigned char noIdentify[kIdentifySize] = {};
    if (identify == nullptr) {
        identify = noIdentify;
    }
    const int bus = r.ssd.busType;
    const SmartFamily *family = smartFamilyFor(bus);
    if (family == nullptr) {
        setHealthUnknown(r, HealthUnknown::NoSmartRoute);
        return false;
    }
    // The library works on the copy, so the record keeps the bytes as the drive sent them.
    std::memcpy(table, r.smartData, kSmartDataSize);
    const bool sata = protocolOf(bus) == BUS_SATA;
    if (sata) {
        r.logicalSectorSize = logicalSectorSizeOf(identify);
        // The maker's drives are rated with its configuration; the data itself says whose it is.
        r.maker = ostra_is_zelssd(r.ssd.identifyInfo.mn, table) != 0;
        // A drive of another maker takes no part of the configuration file: it returns here,
        // before configDir is used, and this path has no failure case.
        if (!r.maker) {
            analyseWithDatabase(r, table, identify);
            r.smartKnown = true;
            setHealthUnknown(r, HealthUnknown::None);
            return true;
        }
    } else {
        r.warningTemperature = nvmeWarningTemperature(identify);
    }
    // The two are joined as they stand, so configDir has to bring its own trailing separator.
    const std::string config = options.configDir + family->file;
    const int status =
        ostra_analyse_smart_data_withdescribe(protocolOf(bus), table, &r.smart, config.c_str(), family->family);
    if (status != ST_OK) {
        r.failure = failure(status, "S.M.A.R.T. analysis");
        setHealthUnknown(r, HealthUnknown::SmartUnreadable);
        return false;
    }
    if (sata) {
        // settleLife tells the maker's drives from the others by this value; without it the life
        // found by the library would be reset to -1.
        r.attributeNames = AttributeNames::MakerConfiguration;
        takeMakerFacts(r);
    } else {
        // The NVMe check reads the table made from the log, as it always has.
        r.maker = ostra_is_zelssd(r.ssd.identifyInfo.mn, table) != 0;
        // An NVMe drive's own verdict is its critical warning, as smartctl -H reads it.
        r.verdict = (r.smartData[nvmelog::kCriticalWarning] & kCriticalWarningBits) != 0 ? SmartVerdict::Failing
                                                                                         : SmartVerdict::Passed;
    }
    r.smartKnown = true;
    setHealthUnknown(r, HealthUnknown::None);
    return true;
}

void settleHealth(DriveRead &r)
{
    // Without rated data there is nothing to settle, and healthUnknown already holds the reason.
    if (!r.smartKnown) {
        return;
    }
    settleLife(r);
    // The device statistics only fill a gap; a temperature found in the attribute table is kept.
    if (r.smart.tempeaure == -1 && r.deviceStatistics.currentTemperature.known) {
        r.smart.tempeaure = static_cast<int32_t>(r.deviceStatistics.currentTemperature.value);
    }
    // A figure the field cannot mean is no reading: an NVMe composite temperature of 0 K (a sensor
    // that reports nothing), or anything past kHighestTemperature.
    const bool nvmeNoSensor = protocolOf(r.ssd.busType) == BUS_NVME &&
                              (r.smartData[nvmelog::kTemperature] | r.smartData[nvmelog::kTemperature + 1]) == 0;
    // The bus test is needed because the same two bytes mean something else in ATA data. An
    // out-of-range figure becomes -1 so that it reads as missing, not as an overheated drive.
    if (nvmeNoSensor || r.smart.tempeaure > kHighestTemperature) {
        r.smart.tempeaure = -1;
    }
    // Comes last, because healthOf is given the whole record and has to see the final life and
    // temperature.
    r.smart.healthState = static_cast<int32_t>(healthOf(r).health);
}

// Gives the raw data by the same route as a full read, with no analysis and no record to fill.
int readSmartData(int bus, DEVICE_HANDLE handle, unsigned char *data)
{
    return smartDataByRoute(bus, handle, data);
}

void readSelfTestLog(int bus, DEVICE_HANDLE handle, SelfTestLog &log)
{
    if (protocolOf(bus) == BUS_NVME) {
        readNvmeSelfTestLog(handle, bus, log);
        return;
    }
    // There is no record here to keep the directories in, so each call reads both of them again.
    readAtaSelfTestLog(bus, handle, readDirectory(bus, handle, true), readDirectory(bus, handle, false), log);
}

bool nvmeOffersSelfTest(const unsigned char *identify)
{
    // Byte offset 256 is word 128; bit 4 of it says that the controller takes the self-test
    // command.
    return (identifyWord(identify, kIdentifyOacs / 2) & kOacsSelfTest) != 0;
}

bool Failure::lackOfRights() const
{
#ifdef _WIN32
    constexpr int kAccessDenied = 5; // ERROR_ACCESS_DENIED
    return status == ERR_OPEN && osError == kAccessDenied;
#else
    // Either error means that the system refused access to the device. The status is tested first
    // because osError is filled in for a failed open only.
    return status == ERR_OPEN && (osError == EACCES || osError == EPERM);
#endif
}

int protocolOf(int busType)
{
    // Maps a bridge to the protocol of the drive behind it. Other values, unknown ones included,
    // pass unchanged, so callers can compare the result with BUS_SATA and BUS_NVME for every bus.
    switch (busType) {
    case BUS_USB2SATA:
        return BUS_SATA;
    case BUS_USB2NVME:
        return BUS_NVME;
    default:
        return busType;
    }
}

const char *healthUnknownText(HealthUnknown reason)
{
    switch (reason) {
    case HealthUnknown::None:
        return "";
    case HealthUnknown::NotAsked:
        return "S.M.A.R.T. data was not read";
    case HealthUnknown::OpenFailed:
        return "the drive could not be opened";
    case HealthUnknown::BridgeSilent:
        return "the drive or its USB bridge answers neither the ATA nor the NVMe identify command";
    case HealthUnknown::IdentifyFailed:
        return "the drive did not answer its identify command";
    case HealthUnknown::NoSmartRoute:
        return "S.M.A.R.T. data cannot be read on this bus";
    case HealthUnknown::SmartReadFailed:
        return "the drive did not answer the S.M.A.R.T. read";
    case HealthUnknown::SmartUnreadable:
        return "the S.M.A.R.T. data could not be rated";
    }
    return "";
}

const SmartFamily *smartFamilyFor(int busType)
{
    // Static, so the returned pointers stay valid for the whole run. Bridged drives share the
    // entry of their protocol. smart_config.json is also the file by which findDataDir recognises
    // the data folder.
    static const SmartFamily sata{"smart_config.json", "Q482"};
    static const SmartFamily nvme{"smart_nvme_config.json", "normal"};
    switch (protocolOf(busType)) {
    case BUS_SATA:
        return &sata;
    case BUS_NVME:
        return &nvme;
    default:
        return nullptr;
    }
}

bool listDrives(std::vector<DiskInfo> &disks, int *status)
{
    DiskInfo list[OSTRA_MAX_DISKS] = {};
    int count = 0;
    *status = ostra_get_alldiskinfo(&count, list);
    // On failure disks keeps what it held, and the caller learns the cause from status.
    if (*status != ST_OK) {
        return false;
    }
    // The count is held to the array's size, so that a larger one cannot make the copy run past
    // list.
    disks.assign(list, list + (count < OSTRA_MAX_DISKS ? count : OSTRA_MAX_DISKS));
    return true;
}

// Goes from open to bus, identify, details, S.M.A.R.T. data and logs, each step needing the ones
// before. A failure in the first three ends the read and returns what is known so far; busKnown,
// identityKnown, detailsKnown and smartKnown tell the caller which parts of the record are filled.
DriveRead readDrive(const DiskInfo &disk, const ReadOptions &options)
{
    DriveRead r;
    r.disk = disk;
    DriveHandle handle;
    int status = handle.openReadOnly(disk.diskPath);
    if (status != ST_OK) {
        r.failure = failure(status, "open");
        setHealthUnknown(r, HealthUnknown::OpenFailed);
        return r;
    }
    // The bus probe of a drive on USB or an unknown bus sends identify commands; the buffer takes
    // the largest identify data (NVMe's 4096 bytes).
    unsigned char identify[kIdentifySize] = {};
    int bus = 0;
    status = ostra_get_bus_type(disk.diskPath, handle.get(), &bus, identify, kIdentifySize);
    if (status != ST_OK) {
        r.failure = failure(status, "basic information");
        // An unknown bus means that the drive was opened but neither identify command was
        // answered, which gets its own reason; another status is reported as a failed open.
        setHealthUnknown(r, status == ERR_BUS_UNKNOWN ? HealthUnknown::BridgeSilent : HealthUnknown::OpenFailed);
        return r;
    }
    r.ssd.busType = bus;
    r.busKnown = true;
    // The probe may have left its own answer in the buffer. Cleared, a shorter ATA answer cannot
    // be mixed with what remains of it.
    std::memset(identify, 0, sizeof identify);
    status = ostra_identify_device(bus, handle.get(), identify, kIdentifySize);
    if (status != ST_OK) {
        r.failure = failure(status, "basic information");
        setHealthUnknown(r, HealthUnknown::IdentifyFailed);
        return r;
    }
    ostra_analyse_identify_data(bus, identify, &r.ssd.identifyInfo);
    r.identityKnown = true;
    status = readDetails(r, identify);
    if (status == ST_OK) {
        r.detailsKnown = true;
    } else {
        // Missing details do not end the read: the drive is identified, and its health can still
        // be rated.
        r.failure = failure(status, "basic information");
    }
    unsigned char data[kSmartDataSize] = {};
    if (options.withSmart) {
        // readSmart may replace r.failure with its own, so an earlier failure from the details is
        // set aside and put back.
        const Failure before = r.failure;
        readSmart(r, options, handle.get(), data, identify);
        if (before.failed()) {
            r.failure = before; // the first failure is the one reported
        }
        // The logs need the analysis done first: readAtaLogs uses the firmware flags, and the ATA
        // readers use the capability bytes of r.smartData.
        if (r.smartKnown && options.withLogs) {
            if (protocolOf(bus) == BUS_SATA) {
                readAtaLogs(r, handle.get());
            } else {
                readNvmeErrorLog(r, handle.get(), identify);
                if (nvmeOffersSelfTest(identify)) {
                    readNvmeSelfTestLog(handle.get(), bus, r.selfTestLog);
                }
            }
        }
        // After the logs, since the device statistics can supply the life and the temperature; it
        // also runs when no logs were asked for.
        settleHealth(r);
    }
    if (!r.smartKnown) {
        // Without S.M.A.R.T. data only the model can tell.
        r.maker = ostra_is_zelssd(r.ssd.identifyInfo.mn, data) != 0;
    }
    return r;
}

} // namespace core
