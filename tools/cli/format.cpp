// SPDX-License-Identifier: GPL-3.0-or-later
// Text and JSON helpers shared by the subcommands.
#include <cinttypes>
#include <cstring>

#include "cli.h"
#include "drive_figures.h"
#include "platform.h"
#include "size_text.h"

namespace cli {

// Turns status codes, drive fields and whole drive reports into the words and cJSON trees that the
// subcommands print. Lookup functions map codes to fixed strings, failureText and failureJson
// build on them, and driveJson combines those with the health view computed from the report. The
// JSON builders write null for most values that could not be learned, so a reader can tell unknown
// from zero or empty. Each builder returns a new tree that its caller must attach to a parent or
// delete. Nothing here changes a report.
std::string trimmed(const char *field, std::size_t size)
{
    std::size_t len = 0;
    // The size bound matters as much as the NUL: a fixed-width field may be filled to its last
    // byte with no terminator.
    while (len < size && field[len] != '\0') {
        ++len;
    }
    std::string s;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        // Bytes outside printable ASCII become question marks one for one, so the result holds no
        // control characters and is valid UTF-8 for JSON.
        s.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    // Only the outer spaces go: "  AB C  " has its first other character at 2 and its last at 5,
    // giving the 4 characters "AB C". A field of nothing but spaces has no such position and must
    // return before substr.
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string formatSize(uint64_t bytes)
{
    return core::sizeText(bytes);
}

namespace {

// The pointers refer to string literals, so names and meanings handed out from these tables stay
// valid for the whole run.
struct StatusText {
    int status;
    const char *name;
    const char *meaning;
};

// Searched from the top by statusText. A status without a row here still prints, but under the
// fallback words of statusName and statusMeaning.
const StatusText kStatuses[] = {
    {ST_OK, "ST_OK", "success"},
    {ERR_NOT_SUPPORTED, "ERR_NOT_SUPPORTED", "not available for this drive, or a required file is missing"},
    {ERR_OPEN, "ERR_OPEN", "the drive cannot be opened"},
    {ERR_CLOSE, "ERR_CLOSE", "closing the drive failed"},
    {ERR_IOCTL, "ERR_IOCTL", "the request to the drive failed"},
    {ERR_DEVICE, "ERR_DEVICE", "the drive reported an error"},
    {ERR_NOT_EXECUTED, "ERR_NOT_EXECUTED", "the drive did not execute the command"},
    {ERR_BUS_UNKNOWN, "ERR_BUS_UNKNOWN", "the drive answered neither probe"},
    {ERR_WRITE, "ERR_WRITE", "a sector write failed"},
    {ERR_READ, "ERR_READ", "a sector read failed"},
    {ERR_VERIFY, "ERR_VERIFY", "data read back differs"},
    {ERR_RANGE, "ERR_RANGE", "range out of bounds"},
    {ERR_LOGICAL_DRIVES, "ERR_LOGICAL_DRIVES", "the volume list is unavailable"},
    {ERR_NULL_ARG, "ERR_NULL_ARG", "a required argument is missing"},
    {ERR_BUFFER_SIZE, "ERR_BUFFER_SIZE", "buffer too small"},
    {ERR_SEEK, "ERR_SEEK", "positioning failed"},
    {ERR_FW_DRIVE, "ERR_FW_DRIVE", "firmware update refused: drive or image of the wrong kind"},
    {ERR_FW_VERSION, "ERR_FW_VERSION", "firmware update refused: version check failed"},
    {ERR_FW_IMAGE, "ERR_FW_IMAGE", "firmware update refused: image does not match"},
    {ERR_HOST_INFO, "ERR_HOST_INFO", "host information query failed"},
    {ERR_BUSY, "ERR_BUSY", "the drive is in use: another task holds it (a migration reading it, an erase)"},
};

// What a status means when the failed step was a query about the host.
const StatusText kHostStatuses[] = {
    {ERR_NOT_SUPPORTED, "ERR_NOT_SUPPORTED",
     "the host gave no answer: the query tool printed nothing, failed or did not finish"},
    {ERR_READ, "ERR_READ", "the query tool cannot be started"},
};

// The same number can mean another thing for a host query: ERR_READ is a failed sector read for a
// drive, but a query tool that did not start for the host. Statuses without a host wording fall
// back to the general table.
const char *hostMeaning(int status)
{
    for (const auto &s : kHostStatuses) {
        if (s.status == status) {
            return s.meaning;
        }
    }
    return statusMeaning(status);
}

// Null for a status not in the table; both callers below replace it with fixed words.
const StatusText *statusText(int status)
{
    for (const auto &s : kStatuses) {
        if (s.status == status) {
            return &s;
        }
    }
    return nullptr;
}

} // namespace

// Never null, so failureText can append the result to a string and failureJson can store it
// unchecked.
const char *statusName(int status)
{
    const StatusText *s = statusText(status);
    return s != nullptr ? s->name : "ERR_UNKNOWN_STATUS";
}

const char *statusMeaning(int status)
{
    const StatusText *s = statusText(status);
    return s != nullptr ? s->meaning : "an unknown status";
}

// Gives, for a failed open with a system error, "open failed: ", the number, then "ERR_OPEN (the
// drive cannot be opened: " and the system's text. The closing bracket is added last so that the
// system's text lands inside it.
std::string failureText(const Failure &f)
{
    std::string text = f.step + " failed: " + std::to_string(f.status) + " " + statusName(f.status) + " (" +
                       (f.hostQuery ? hostMeaning(f.status) : statusMeaning(f.status));
    // Zero stands for no system error, and then the colon and the text are both left out.
    if (f.osError != 0) {
        text += ": " + platform::osErrorText(f.osError);
    }
    return text + ")";
}

int notInThisBuild(const char *what)
{
    say("%s is not available in this build of tarnwell-cli", what);
    return kExitFailed;
}

// Null for a bus without a name, unlike healthName. Callers must test it before printing:
// findSataDrive puts "unknown" in its place and driveJson writes null.
const char *busName(int busType)
{
    switch (busType) {
    case BUS_SATA:
        return "sata";
    case BUS_USB2SATA:
        return "usb-sata";
    case BUS_NVME:
        return "nvme";
    case BUS_USB2NVME:
        return "usb-nvme";
    default:
        return nullptr;
    }
}

const char *healthName(int healthState)
{
    switch (healthState) {
    case HEALTH_WARNING:
        return "warning";
    case HEALTH_NORMAL:
        return "normal";
    case HEALTH_WELL:
        return "well";
    default:
        return "unknown";
    }
}

// Relies on both enumerations sharing their numbers; renumbering only one would give wrong words
// without a compile error.
const char *healthName(core::Health health)
{
    // The core's ratings carry the library's values.
    return healthName(static_cast<int>(health));
}

// Both conditions count: a life figure is reported only if the S.M.A.R.T. data was read and the
// health view names a source for it. Otherwise driveJson writes null for remainLife.
bool lifeKnown(const DriveReport &r, const core::HealthView &view)
{
    return r.smartKnown && view.lifeSource != core::LifeSource::None;
}

// Shows the first reason in full and only counts the rest: three reasons give the first one's text
// followed by " (+2 more)".
std::string reasonSummary(const core::HealthView &view)
{
    if (view.reasons.empty()) {
        return {};
    }
    std::string text = core::healthReasonText(view.reasons.front());
    if (view.reasons.size() > 1) {
        text += " (+" + std::to_string(view.reasons.size() - 1) + " more)";
    }
    return text;
}

const char *attributeNamesName(core::AttributeNames names)
{
    switch (names) {
    case core::AttributeNames::MakerConfiguration:
        return "maker_configuration";
    case core::AttributeNames::DriveDatabase:
        return "drive_database";
    case core::AttributeNames::StandardNames:
        return "standard_names";
    // None leaves the switch instead of sharing a default label, so a compiler that checks
    // switches can point out an enumerator added later. Null becomes a JSON null in
    // addHealthDetails.
    case core::AttributeNames::None:
        break;
    }
    return nullptr;
}

const char *transferModeLabel(int transferMode)
{
    switch (transferMode) {
    case TRANSFER_SATA_150:
        return "SATA_150";
    case TRANSFER_SATA_300:
        return "SATA_300";
    case TRANSFER_SATA_600:
        return "SATA_600";
    case TRANSFER_PCIE_X1:
        return "PCIE_X1";
    case TRANSFER_PCIE_X2:
        return "PCIE_X2";
    case TRANSFER_PCIE_X4:
        return "PCIE_X4";
    case TRANSFER_PCIE_X8:
        return "PCIE_X8";
    case TRANSFER_PCIE_X16:
        return "PCIE_X16";
    case TRANSFER_PCIE_X32:
        return "PCIE_X32";
    default:
        return "Unknow"; // the overview page's label, x12 included
    }
}

std::vector<std::string> featureNames(int featureInfo)
{
    // The position in this list is the bit number, so the order must not change, and the loop
    // bound must grow with the list. A featureInfo of 0x21 has bits 0 and 5 set and gives
    // "S.M.A.R.T." and "Trim"; bits from 12 up are ignored.
    static const char *const names[] = {"S.M.A.R.T.", "NCQ", "Dev Sleep", "HIPM", "DIPM", "Trim",
                                        "WWN",        "AES", "SM4",       "Opal", "PLD",  "PLP"};
    std::vector<std::string> out;
    for (int bit = 0; bit < 12; ++bit) {
        if ((featureInfo >> bit) & 1) {
            out.emplace_back(names[bit]);
        }
    }
    return out;
}

// The caller must supply six bytes, since the array size in the parameter is not enforced. They
// are printed from the last to the first, as a little-endian number reads: 10 27 00 00 00 00
// becomes "000000002710".
std::string rawHex(const uint8_t raw[6])
{
    // Twelve digits and the terminating NUL.
    char buf[13];
    std::snprintf(buf, sizeof(buf), "%02X%02X%02X%02X%02X%02X", raw[5], raw[4], raw[3], raw[2], raw[1], raw[0]);
    return buf;
}

namespace {

// The key is written in either case, so readers find the same keys for each drive. cJSON copies
// the text, which lets callers pass temporaries.
void addText(cJSON *obj, const char *key, bool known, const std::string &value)
{
    if (known) {
        cJSON_AddStringToObject(obj, key, value.c_str());
    } else {
        cJSON_AddNullToObject(obj, key);
    }
}

} // namespace

// Success yields a JSON null node, not a null pointer, so the result can be attached under "error"
// without a test.
cJSON *failureJson(const Failure &f)
{
    if (!f.failed()) {
        return cJSON_CreateNull();
    }
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "step", f.step.c_str());
    cJSON_AddNumberToObject(e, "status", f.status);
    cJSON_AddStringToObject(e, "name", statusName(f.status));
    if (f.osError != 0) {
        cJSON_AddNumberToObject(e, "osError", f.osError);
    }
    cJSON_AddStringToObject(e, "message", failureText(f).c_str());
    return e;
}

namespace {

// The value is computed by the caller even when it is unknown, so the expression passed must be
// valid then too.
void addNumberOrNull(cJSON *obj, const char *key, bool known, double value)
{
    if (known) {
        cJSON_AddNumberToObject(obj, key, value);
    } else {
        cJSON_AddNullToObject(obj, key);
    }
}

} // namespace

// No reasons give an empty array, not null.
cJSON *reasonsJson(const core::HealthView &view)
{
    cJSON *list = cJSON_CreateArray();
    for (const core::HealthReason &reason : view.reasons) {
        cJSON *o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "code", core::healthReasonName(reason.code));
        cJSON_AddStringToObject(o, "text", core::healthReasonText(reason).c_str());
        // cJSON keeps numbers as doubles, hence the casts; whole numbers are exact up to 2^53.
        cJSON_AddNumberToObject(o, "value", static_cast<double>(reason.value));
        cJSON_AddNumberToObject(o, "limit", static_cast<double>(reason.limit));
        // Zero means the reason belongs to no attribute, and the key is then left out.
        if (reason.attribute != 0) {
            cJSON_AddNumberToObject(o, "attribute", reason.attribute);
        }
        cJSON_AddItemToArray(list, o);
    }
    return list;
}

cJSON *deviceStatisticsJson(const DriveReport &r)
{
    const core::DeviceStatistics &s = r.deviceStatistics;
    // Null says the statistics were not read. A log that was read but holds no known figure gives
    // an empty object instead.
    if (!r.smartKnown || s.state != core::LogState::Read) {
        return cJSON_CreateNull();
    }
    // The rows hold references into the report, so nothing is copied and the table must not
    // outlive r.
    const struct {
        const char *name;
        const core::DeviceStatistic &statistic;
    } named[] = {
        {"powerOnResets", s.powerOnResets},
        {"powerOnHours", s.powerOnHours},
        {"logicalSectorsWritten", s.logicalSectorsWritten},
        {"writeCommands", s.writeCommands},
        {"logicalSectorsRead", s.logicalSectorsRead},
        {"readCommands", s.readCommands},
        {"reportedUncorrectable", s.reportedUncorrectable},
        {"currentTemperature", s.currentTemperature},
        {"highestTemperature", s.highestTemperature},
        {"lowestTemperature", s.lowestTemperature},
        {"percentageUsed", s.percentageUsed},
    };
    cJSON *o = cJSON_CreateObject();
    for (const auto &n : named) {
        if (n.statistic.known) {
            cJSON_AddNumberToObject(o, n.name, static_cast<double>(n.statistic.value));
        }
    }
    return o;
}

// Both protocols share the keys source, count and entries, but their entries differ, so a reader
// must look at source before reading one.
cJSON *errorLogJson(const DriveReport &r)
{
    if (!r.smartKnown) {
        return cJSON_CreateNull();
    }
    // The protocol decides, not the bus type itself, because the two kinds of log are kept in
    // separate members of the report.
    if (core::protocolOf(r.ssd.busType) == BUS_NVME) {
        if (r.nvmeErrorLog.state != core::LogState::Read) {
            return cJSON_CreateNull();
        }
        cJSON *o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "source", "error_information");
        // The health log counts every error the controller logged, over its life.
        const core::DriveFigures figures = core::figuresOf(r);
        // The count comes from other data than the entries, so it can be null while entries are
        // listed. The 0 from value_or is never written; it only keeps the argument valid.
        addNumberOrNull(o, "count", figures.errorLogEntries.has_value(),
                        static_cast<double>(figures.errorLogEntries.value_or(0)));
        // The array belongs to the object from here on; the returned pointer is only for filling
        // it, and deleting the object frees both.
        cJSON *entries = cJSON_AddArrayToObject(o, "entries");
        for (const core::NvmeErrorEntry &e : r.nvmeErrorLog.newest) {
            cJSON *entry = cJSON_CreateObject();
            cJSON_AddNumberToObject(entry, "errorCount", static_cast<double>(e.errorCount));
            cJSON_AddNumberToObject(entry, "submissionQueue", e.submissionQueue);
            cJSON_AddNumberToObject(entry, "commandId", e.commandId);
            cJSON_AddNumberToObject(entry, "status", e.status);
            cJSON_AddNumberToObject(entry, "lba", static_cast<double>(e.lba));
            cJSON_AddNumberToObject(entry, "nsid", e.nsid);
            cJSON_AddItemToArray(entries, entry);
        }
        return o;
    }
    const core::AtaErrorLog &log = r.errorLog;
    if (log.state != core::LogState::Read) {
        return cJSON_CreateNull();
    }
    cJSON *o = cJSON_CreateObject();
    // Names which of the two ATA logs the entries came from.
    cJSON_AddStringToObject(o, "source", log.extended ? "extended" : "summary");
    cJSON_AddNumberToObject(o, "count", log.errorCount);
    cJSON *entries = cJSON_AddArrayToObject(o, "entries");
    for (const core::AtaErrorEntry &e : log.newest) {
        cJSON *entry = cJSON_CreateObject();
        cJSON_AddNumberToObject(entry, "powerOnHours", e.powerOnHours);
        cJSON_AddNumberToObject(entry, "command", e.command);
        cJSON_AddNumberToObject(entry, "error", e.error);
        cJSON_AddNumberToObject(entry, "status", e.status);
        cJSON_AddNumberToObject(entry, "lba", static_cast<double>(e.lba));
        cJSON_AddItemToArray(entries, entry);
    }
    return o;
}

// Adds to an object the caller already owns and returns nothing. These keys are not part of
// driveJson, so output that needs them must call this as well.
void addHealthDetails(cJSON *doc, const DriveReport &r)
{
    addText(doc, "modelFamily", !r.modelFamily.empty(), r.modelFamily);
    const char *names = attributeNamesName(r.attributeNames);
    // The second test is needed because arguments are evaluated even when the value is unknown,
    // and a std::string cannot be built from a null pointer.
    addText(doc, "attributeNames", names != nullptr, names != nullptr ? names : "");
    cJSON_AddItemToObject(doc, "deviceStatistics", deviceStatisticsJson(r));
    cJSON_AddItemToObject(doc, "errorLog", errorLogJson(r));
}

cJSON *driveJson(const DriveReport &r)
{
    // Computed once, so health, life, temperature, verdict and reasons all come from the same
    // judgement.
    const core::HealthView view = core::healthOf(r);
    cJSON *d = cJSON_CreateObject();
    cJSON_AddNumberToObject(d, "number", r.disk.diskNumber);
    const DriveNames names = driveNames(r.disk);
    cJSON_AddStringToObject(d, "device", names.device.c_str());
    addText(d, "byId", !names.stable.empty(), names.stable);
    // The bus type is looked up only if the bus was determined; an unknown bus and one without a
    // name both end as null.
    const char *bus = r.busKnown ? busName(r.ssd.busType) : nullptr;
    addText(d, "bus", bus != nullptr, bus != nullptr ? bus : "");
    addText(d, "model", r.identityKnown, trimmed(r.ssd.identifyInfo.mn));
    addText(d, "serial", r.identityKnown, trimmed(r.ssd.identifyInfo.sn));
    addText(d, "firmware", r.identityKnown, trimmed(r.ssd.identifyInfo.fw));
    cJSON_AddNumberToObject(d, "sizeBytes", static_cast<double>(r.disk.diskSize));
    cJSON_AddStringToObject(d, "health", healthName(view.health));
    addNumberOrNull(d, "remainLife", lifeKnown(r, view), view.remainingLife);
    // A temperature of -1 in the view marks a missing reading.
    addNumberOrNull(d, "temperature", r.smartKnown && view.temperature != -1, view.temperature);
    const char *source = core::lifeSourceName(view.lifeSource);
    addText(d, "lifeSource", *source != '\0', source);
    cJSON_AddStringToObject(d, "verdict", core::verdictName(view.verdict));
    // Negative means not reported, while 0 is a real figure and is written as a number.
    addNumberOrNull(d, "percentageUsed", r.smartKnown && r.percentageUsed >= 0, r.percentageUsed);
    cJSON_AddItemToObject(d, "reasons", reasonsJson(view));
    // With no identity the maker flag says nothing, so null is written instead of a false that
    // would look like an answer.
    if (r.identityKnown) {
        cJSON_AddBoolToObject(d, "maker", r.maker);
    } else {
        cJSON_AddNullToObject(d, "maker");
    }
    cJSON_AddItemToObject(d, "error", failureJson(r.failure));
    // Unlike the keys above, note and healthUnknown are left out when there is nothing to say, so
    // readers must not expect them.
    if (!r.note.empty()) {
        cJSON_AddStringToObject(d, "note", r.note.c_str());
    }
    if (!r.smartKnown && !r.healthUnknownText.empty()) {
        cJSON_AddStringToObject(d, "healthUnknown", r.healthUnknownText.c_str());
    }
    return d;
}

} // namespace cli
