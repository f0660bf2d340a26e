// SPDX-License-Identifier: GPL-3.0-or-later
#include "health.h"

#include <algorithm>
#include <cstring>

#include "drive_figures.h"
#include "nvme_health_log.h"
#include "selftest.h"

namespace core {

namespace {

// Why nothing could be rated, from how the read ended.
HealthReason unknownReason(const DriveRead &read)
{
    switch (read.healthUnknown) {
    case HealthUnknown::OpenFailed:
    case HealthUnknown::IdentifyFailed:
        return {HealthReasonCode::NotAnswering, read.failure.status, 0};
    case HealthUnknown::BridgeSilent:
        return {HealthReasonCode::BridgeNotAnswering, read.failure.status, 0};
    case HealthUnknown::NoSmartRoute:
        // No read was tried on this way, so the status is a fixed one and not that of a failure.
        return {HealthReasonCode::SmartUnreadable, ERR_NOT_SUPPORTED, 0};
    case HealthUnknown::SmartReadFailed:
        return {HealthReasonCode::SmartUnreadable, read.failure.status, 0};
    case HealthUnknown::SmartUnreadable:
    case HealthUnknown::NotAsked:
    case HealthUnknown::None:
        // These carry no reason of their own and end as SmartNotRated below.
        break;
    }
    return {HealthReasonCode::SmartNotRated, read.failure.status, 0};
}

} // namespace

// Bytes 266 and 267 of the NVMe Identify Controller data are the warning temperature in kelvin,
// low byte first: 0x57 0x01 is 0x0157, 343 K, which gives 70 C. The buffer must hold at least 268
// bytes. -1 means that there is no usable figure.
int nvmeWarningTemperature(const unsigned char *identify)
{
    const unsigned kelvin = identify[266] | (identify[267] << 8);
    // Zero means that the drive reports none. Values under 273 would come out negative and could
    // be mistaken for the -1 answer, so they count as none too.
    if (kelvin == 0 || kelvin < 273) {
        return -1;
    }
    return static_cast<int>(kelvin) - 273;
}

// Rates one reason by itself; healthOf takes the worst of these as the drive's health. A code
// moved to another group here changes the rating of every drive that has that reason.
Health severityOf(const HealthReason &reason)
{
    switch (reason.code) {
    case HealthReasonCode::SmartFailing:
    case HealthReasonCode::ReadOnly:
    case HealthReasonCode::ReliabilityDegraded:
    case HealthReasonCode::SpareBelowThreshold:
    case HealthReasonCode::BackupFailed:
    case HealthReasonCode::CriticalTemperature:
    case HealthReasonCode::PersistentMemoryReadOnly:
    case HealthReasonCode::AttributeFailing:
    case HealthReasonCode::ReallocatedSectors:
    case HealthReasonCode::PendingSectors:
    case HealthReasonCode::OfflineUncorrectable:
    case HealthReasonCode::ReportedUncorrectable:
    case HealthReasonCode::CommandTimeouts:
    case HealthReasonCode::MediaErrors:
    case HealthReasonCode::SelfTestFailed:
    case HealthReasonCode::LifeUsedUp:
        return Health::Warning;
    case HealthReasonCode::LifeLow:
        // The one code whose rating depends on its value: a life under kNormalLife is a warning,
        // and one from there up to kGoodLife still counts as normal.
        return reason.value < kNormalLife ? Health::Warning : Health::Normal;
    case HealthReasonCode::AttributeAtThreshold:
    case HealthReasonCode::ErrorLogEntries:
    case HealthReasonCode::TemperatureHigh:
    case HealthReasonCode::LifeUnknown:
        // Worth telling, but these leave the rating at Good.
        return Health::Good;
    case HealthReasonCode::NotAnswering:
    case HealthReasonCode::BridgeNotAnswering:
    case HealthReasonCode::SmartUnreadable:
    case HealthReasonCode::SmartNotRated:
        // Nothing was measured, so there is nothing to rate; healthOf leaves such reasons out when
        // it looks for the worst.
        return Health::Unknown;
    }
    return Health::Unknown;
}

namespace {

struct ReasonName {
    HealthReasonCode code;
    const char *name;
};

// One row for each code. A new code needs a row here as well, or healthReasonName answers with an
// empty string.
const ReasonName kReasonNames[] = {
    {HealthReasonCode::SmartFailing, "smart_failing"},
    {HealthReasonCode::ReadOnly, "read_only"},
    {HealthReasonCode::ReliabilityDegraded, "reliability_degraded"},
    {HealthReasonCode::SpareBelowThreshold, "spare_below_threshold"},
    {HealthReasonCode::BackupFailed, "volatile_backup_failed"},
    {HealthReasonCode::CriticalTemperature, "critical_temperature"},
    {HealthReasonCode::PersistentMemoryReadOnly, "pmr_read_only"},
    {HealthReasonCode::AttributeFailing, "attribute_failing"},
    {HealthReasonCode::ReallocatedSectors, "reallocated_sectors"},
    {HealthReasonCode::PendingSectors, "pending_sectors"},
    {HealthReasonCode::OfflineUncorrectable, "offline_uncorrectable"},
    {HealthReasonCode::ReportedUncorrectable, "reported_uncorrectable"},
    {HealthReasonCode::CommandTimeouts, "command_timeouts"},
    {HealthReasonCode::MediaErrors, "media_errors"},
    {HealthReasonCode::SelfTestFailed, "self_test_failed"},
    {HealthReasonCode::LifeUsedUp, "life_used_up"},
    {HealthReasonCode::LifeLow, "life_low"},
    {HealthReasonCode::AttributeAtThreshold, "attribute_at_threshold"},
    {HealthReasonCode::ErrorLogEntries, "error_log_entries"},
    {HealthReasonCode::TemperatureHigh, "temperature_high"},
    {HealthReasonCode::LifeUnknown, "life_unknown"},
    {HealthReasonCode::NotAnswering, "not_answering"},
    {HealthReasonCode::BridgeNotAnswering, "bridge_not_answering"},
    {HealthReasonCode::SmartUnreadable, "smart_unreadable"},
    {HealthReasonCode::SmartNotRated, "smart_not_rated"},
};

std::string number(int64_t v)
{
    return std::to_string(v);
}

// The error counts that go with failing drives, where the family means the attribute so.
struct CountRule {
    drivedb::Meaning meaning;
    HealthReasonCode code;
};
// The order of the rows is the order in which sataReasons lists these counts, whatever order the
// drive keeps its attributes in.
const CountRule kCountRules[] = {
    {drivedb::Meaning::ReallocatedSectors, HealthReasonCode::ReallocatedSectors},
    {drivedb::Meaning::PendingSectors, HealthReasonCode::PendingSectors},
    {drivedb::Meaning::OfflineUncorrectable, HealthReasonCode::OfflineUncorrectable},
    {drivedb::Meaning::ReportedUncorrectable, HealthReasonCode::ReportedUncorrectable},
    {drivedb::Meaning::CommandTimeouts, HealthReasonCode::CommandTimeouts},
};

// Counts above INT64_MAX stop there: a raw value of 2^63 would otherwise turn negative in the
// reason's signed field.
int64_t asCount(uint64_t v)
{
    return v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
}

// Reads the warning bits straight from the raw health log page. Each bit is tested by itself, so
// 0x0C gives two reasons, ReadOnly and then ReliabilityDegraded.
void nvmeReasons(const DriveRead &read, const HealthView &view, std::vector<HealthReason> &reasons)
{
    const unsigned char *log = read.smartData;
    const unsigned bits = log[nvmelog::kCriticalWarning];
    // Worst first: a drive that has gone read-only or lost its reliability before the rest.
    if (bits & 0x08) {
        reasons.push_back({HealthReasonCode::ReadOnly, 0, 0});
    }
    if (bits & 0x04) {
        reasons.push_back({HealthReasonCode::ReliabilityDegraded, 0, 0});
    }
    // A threshold of 0 means there is none to compare with. The comparison is strict: spare 9 with
    // threshold 10 is low, 10 with 10 is not.
    const bool spareLow =
        log[nvmelog::kSpareThreshold] > 0 && log[nvmelog::kAvailableSpare] < log[nvmelog::kSpareThreshold];
    // The drive's own bit and the comparison lead to one reason, so a drive that shows both is not
    // listed twice.
    if ((bits & 0x01) || spareLow) {
        reasons.push_back(
            {HealthReasonCode::SpareBelowThreshold, log[nvmelog::kAvailableSpare], log[nvmelog::kSpareThreshold]});
    }
    if (bits & 0x10) {
        reasons.push_back({HealthReasonCode::BackupFailed, 0, 0});
    }
    if (bits & 0x20) {
        reasons.push_back({HealthReasonCode::PersistentMemoryReadOnly, 0, 0});
    }
    if (bits & 0x02) {
        // The two temperatures travel with the reason, though healthReasonText does not print them
        // for this code.
        reasons.push_back({HealthReasonCode::CriticalTemperature, read.smart.tempeaure, view.warningTemperature});
    }
}

// Fills two lists: reasons for what speaks of a failing drive, advisory for attributes that only
// give a hint. The caller appends the second after the life reasons, so that the grave ones stand
// first.
void sataReasons(const DriveRead &read, std::vector<HealthReason> &reasons, std::vector<HealthReason> &advisory)
{
    if (read.verdict == SmartVerdict::Failing) {
        reasons.push_back({HealthReasonCode::SmartFailing, 0, 0});
    }
    // attributes[i] and attrs[i] describe the same attribute, so the loops stop at the shorter
    // count. A negative attrCount becomes 0 before the cast, which would otherwise make it huge.
    const std::size_t count =
        std::min<std::size_t>(read.attributes.size(), static_cast<std::size_t>(std::max(read.smart.attrCount, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        const AttributeFacts &f = read.attributes[i];
        if (f.atOrBelowThreshold()) {
            // The prefailure flag picks both the code and the list: AttributeFailing rates as a
            // warning, AttributeAtThreshold leaves the drive at Good.
            const HealthReason reason{f.prefailure ? HealthReasonCode::AttributeFailing
                                                   : HealthReasonCode::AttributeAtThreshold,
                                      f.value, f.threshold, read.smart.attrs[i].id};
            (f.prefailure ? reasons : advisory).push_back(reason);
        }
    }
    for (const CountRule &rule : kCountRules) {
        for (std::size_t i = 0; i < count; ++i) {
            if (read.attributes[i].meaning == rule.meaning && read.smart.attrs[i].rawValue > 0) {
                // The first attribute with this meaning and a count above 0 is taken and the
                // search ends, so a code appears at most once. One with a count of 0 does not end
                // the search.
                reasons.push_back({rule.code, asCount(read.smart.attrs[i].rawValue), 0, read.smart.attrs[i].id});
                break;
            }
        }
    }
}

} // namespace

// The pointer is to a string literal and stays valid; a code without a row gives an empty string,
// never null.
const char *healthReasonName(HealthReasonCode code)
{
    for (const ReasonName &n : kReasonNames) {
        if (n.code == code) {
            return n.name;
        }
    }
    return "";
}

// What value and limit hold depends on the code: percentages, counts, temperatures, or for a
// failed self-test the LBA and the kind of test. A change to what healthOf or its helpers put in a
// reason must be made here too.
std::string healthReasonText(const HealthReason &r)
{
    const std::string id = "attribute " + number(r.attribute);
    switch (r.code) {
    case HealthReasonCode::SmartFailing:
        return "the drive reports that it is failing (S.M.A.R.T. threshold exceeded)";
    case HealthReasonCode::ReadOnly:
        return "the media has become read-only";
    case HealthReasonCode::ReliabilityDegraded:
        return "reliability degraded by media or internal errors";
    case HealthReasonCode::SpareBelowThreshold:
        return "available spare " + number(r.value) + "% below its threshold of " + number(r.limit) + "%";
    case HealthReasonCode::BackupFailed:
        return "the volatile memory backup failed";
    case HealthReasonCode::CriticalTemperature:
        return "a temperature beyond the drive's limits";
    case HealthReasonCode::PersistentMemoryReadOnly:
        return "the persistent memory region has become read-only";
    case HealthReasonCode::AttributeFailing:
        return id + " at or below its threshold (value " + number(r.value) + ", threshold " + number(r.limit) + ")";
    case HealthReasonCode::ReallocatedSectors:
        return number(r.value) + " reallocated sectors";
    case HealthReasonCode::PendingSectors:
        return number(r.value) + " sectors pending reallocation";
    case HealthReasonCode::OfflineUncorrectable:
        return number(r.value) + " offline uncorrectable sectors";
    case HealthReasonCode::ReportedUncorrectable:
        return number(r.value) + " reported uncorrectable errors";
    case HealthReasonCode::CommandTimeouts:
        return number(r.value) + " command timeouts";
    case HealthReasonCode::MediaErrors:
        return number(r.value) + " media and data integrity errors";
    case HealthReasonCode::SelfTestFailed: {
        // healthOf stores the kind of test in limit, and -1 in value when the LBA is not known.
        // With no name for the kind and value 1234 the text is "the last self-test failed at LBA
        // 1234"; with -1 it ends after "failed".
        const std::string test = selfTestKindName(static_cast<SelfTestKind>(r.limit));
        return "the last " + (test.empty() ? std::string() : test + " ") + "self-test failed" +
               (r.value >= 0 ? " at LBA " + number(r.value) : std::string());
    }
    case HealthReasonCode::LifeUsedUp:
        return "rated life used up (" + number(r.value) + "% used)";
    case HealthReasonCode::LifeLow:
        // The limit is the mark that healthOf found the life to be under, so the text names the
        // one that was crossed.
        return "remaining life " + number(r.value) + "%, below " + number(r.limit) + "%";
    case HealthReasonCode::AttributeAtThreshold:
        return id + " (advisory) at or below its threshold (value " + number(r.value) + ", threshold " +
               number(r.limit) + ")";
    case HealthReasonCode::ErrorLogEntries:
        return "the drive has logged " + number(r.value) + " errors";
    case HealthReasonCode::TemperatureHigh:
        return "temperature " + number(r.value) + " C, above the warning threshold of " + number(r.limit) + " C";
    case HealthReasonCode::LifeUnknown:
        return "the drive reports no remaining life";
    case HealthReasonCode::NotAnswering:
        return "the drive does not answer";
    case HealthReasonCode::BridgeNotAnswering:
        return "the USB bridge answers no probe";
    case HealthReasonCode::SmartUnreadable:
        return "the S.M.A.R.T. data could not be read";
    case HealthReasonCode::SmartNotRated:
        return "the S.M.A.R.T. data could not be rated";
    }
    return "";
}

const char *lifeSourceName(LifeSource source)
{
    switch (source) {
    case LifeSource::None:
        return "";
    case LifeSource::NvmePercentageUsed:
        return "nvme_percentage_used";
    case LifeSource::DeviceStatistics:
        return "device_statistics";
    case LifeSource::MakerAttribute:
        return "maker_attribute";
    case LifeSource::DatabaseAttribute:
        return "database_attribute";
    }
    return "";
}

// lifeAttributeId is used only for the two sources that are attributes; for the others it is not
// shown.
std::string lifeSourceText(const DriveRead &read)
{
    const std::string attribute = std::to_string(read.lifeAttributeId);
    switch (read.lifeSource) {
    case LifeSource::None:
        return "";
    case LifeSource::NvmePercentageUsed:
        return "from NVMe Percentage Used";
    case LifeSource::DeviceStatistics:
        return "from Device Statistics, Percentage Used Endurance Indicator";
    case LifeSource::MakerAttribute:
        return "from the maker's attribute " + attribute;
    case LifeSource::DatabaseAttribute:
        return "from the drive database's wear attribute " + attribute;
    }
    return "";
}

const char *verdictName(SmartVerdict verdict)
{
    switch (verdict) {
    case SmartVerdict::Passed:
        return "passed";
    case SmartVerdict::Failing:
        return "failing";
    case SmartVerdict::Unknown:
        // Shares the answer below with values outside the enum, so the name is never empty.
        break;
    }
    return "unknown";
}

// Gathers the reasons first and rates last: the protocol's own findings, media errors, the last
// self-test, life, then the advisory ones. The order of the pushes is the order in which the
// reasons are listed; it does not change the rating.
HealthView healthOf(const DriveRead &read, int warningTemperature)
{
    HealthView view;
    // The caller's threshold goes before the drive's own. Zero or less means not given, and with
    // neither the view keeps its default.
    if (warningTemperature > 0) {
        view.warningTemperature = warningTemperature;
    } else if (read.warningTemperature > 0) {
        view.warningTemperature = read.warningTemperature;
    }
    // Without S.M.A.R.T. data the view carries this single reason and otherwise its defaults; the
    // fields read below would mean nothing.
    if (!read.smartKnown) {
        view.reasons.push_back(unknownReason(read));
        return view;
    }
    const SmartInfo &smart = read.smart;
    // -1 stands for no source, but a maker's attribute counted past its end can be negative as
    // well, so the code below tells the two apart by lifeSource.
    view.remainingLife = read.lifeSource == LifeSource::None ? -1 : smart.remainLife;
    view.temperature = smart.tempeaure;
    view.lifeSource = read.lifeSource;
    view.verdict = read.verdict;

    std::vector<HealthReason> &reasons = view.reasons;
    // Held back here so that these follow the reasons about errors, self-test and life.
    std::vector<HealthReason> advisory;
    const bool nvme = protocolOf(read.ssd.busType) == BUS_NVME;
    if (nvme) {
        nvmeReasons(read, view, reasons);
    } else {
        sataReasons(read, reasons, advisory);
    }
    if (nvme) {
        // A missing figure counts as no errors.
        const uint64_t errors = figuresOf(read).mediaErrors.value_or(0);
        if (errors > 0) {
            reasons.push_back({HealthReasonCode::MediaErrors, asCount(errors), 0});
        }
    }
    // Only the newest entry counts: an older failure followed by a test that did not fail gives no
    // reason.
    const SelfTestEntry *lastTest = read.selfTestLog.newest.empty() ? nullptr : &read.selfTestLog.newest.front();
    if (lastTest != nullptr && lastTest->result == SelfTestResult::Failed) {
        // The LBA goes into value, or -1 when it is not known, and the kind of test into limit;
        // healthReasonText reads them back the same way.
        reasons.push_back({HealthReasonCode::SelfTestFailed,
                           lastTest->lbaKnown ? static_cast<int64_t>(lastTest->failingLba) : -1,
                           static_cast<int64_t>(lastTest->kind)});
    }
    // percentageUsed is relied on only when the life came from one of these two sources. It may
    // pass 100: 120 gives LifeUsedUp with 120, and the else keeps LifeLow from being added for the
    // same wear.
    if (read.percentageUsed >= 100 &&
        (read.lifeSource == LifeSource::NvmePercentageUsed || read.lifeSource == LifeSource::DeviceStatistics)) {
        reasons.push_back({HealthReasonCode::LifeUsedUp, read.percentageUsed, 100});
    } else if (view.remainingLife >= 0 && view.remainingLife < kGoodLife) {
        // The limit is the lower mark when the life is under both. severityOf compares the value
        // with kNormalLife again, so the limit and the rating agree.
        reasons.push_back({HealthReasonCode::LifeLow, view.remainingLife,
                           view.remainingLife < kNormalLife ? kNormalLife : kGoodLife});
    } else if (view.remainingLife < 0 && read.lifeSource != LifeSource::None) {
        // The maker's attribute counts past its end: 100 - used is below 0.
        reasons.push_back({HealthReasonCode::LifeLow, view.remainingLife, kNormalLife});
    }
    reasons.insert(reasons.end(), advisory.begin(), advisory.end());
    // The log must have been read, or its count says nothing. NVMe drives are left out here.
    if (!nvme && read.errorLog.state == LogState::Read && read.errorLog.errorCount > 0) {
        reasons.push_back({HealthReasonCode::ErrorLogEntries, read.errorLog.errorCount, 0});
    }
    // Comes after temperature and warningTemperature are set in the view, which the test and the
    // reason go by.
    if (view.temperatureHigh()) {
        reasons.push_back({HealthReasonCode::TemperatureHigh, smart.tempeaure, view.warningTemperature});
    }
    if (read.lifeSource == LifeSource::None) {
        reasons.push_back({HealthReasonCode::LifeUnknown, 0, 0});
    }
    // A drive with data starts at Good and can only go down. Worse ratings must have the smaller
    // numbers in Health for this comparison to work, and Unknown is skipped so that its number
    // never takes part.
    view.health = Health::Good;
    for (const HealthReason &r : reasons) {
        const Health h = severityOf(r);
        if (h != Health::Unknown && static_cast<int>(h) < static_cast<int>(view.health)) {
            view.health = h;
        }
    }
    return view;
}

} // namespace core
