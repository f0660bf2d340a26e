// SPDX-License-Identifier: LGPL-2.1-or-later
// Lab file parsing. The format (all sizes in bytes, paths relative to the lab file):
//
//   { "systemDisk": 0, "systemPartition": 2,
//     "drives": [ { "number": 0, "bus": "sata", "image": "disk0.img", "sizeBytes": 256060514304,
//                   "sectorSize": 512, "identify": "disk0.identify", "smart": "disk0.smart",
//                   "smartThresholds": { "5": 10, "202": 10 },
//                   "model": "...", "serial": "...", "firmware": "...", "wwn": "5002538E40A1B2C3",
//                   "pcieLinkWidth": 4, "throughputBytesPerSecond": 200000000,
//                   "vendor": { "infoBlock": "disk0.info", "log": "disk0.log", "microcodeOut": "disk0.microcode" },
//                   "volumes": [ { "name": "sda1", "mountDir": "vol0", "totalBytes": 1, "freeBytes": 0 } ],
//                   "faults": { "readErrorSectors": [ 2048 ], "writeErrorSectors": [],
//                               "failCommands": [ "ata:B0", "nvme-admin:06", "nvme-io:02", "scsi:35" ],
//                               "securityFrozen": false, "openRefused": false,
//                               "failAllCommands": false } } ],
//     "activityFile": "activity.json" }
//
// "failCommands" entries name a command family and its command byte in hex: "ata:XX" (ATA command
// register; the drive aborts it), "nvme-admin:XX" / "nvme-io:XX" (opcode; internal error status) and
// "scsi:XX" (operation code; CHECK CONDITION). The sector numbers of the faults count 512-byte sectors.
// Passing faults fail a given number of times and then let the request succeed, counted per
// process: "passingReadErrors" / "passingWriteErrors" ([ { "sector": 2048, "times": 2 } ]: a raw or
// NVMe read / write touching the sector fails twice), "passingFailCommands"
// ([ { "command": "ata:92", "times": 1 } ]: as "failCommands", once), "flushFailures" and
// "reloadFailures" (the first N cache flushes / partition-table reloads fail with EIO).
// "answerDelayMs": N (up to 600000) answers every command of the drive N milliseconds late.
// "openRefused" makes opening the drive fail with EACCES, as a container or a security policy
// refuses raw access even to root; "failAllCommands" makes every device command (ATA, SCSI, NVMe)
// fail with EIO. "activityFile" names a file (below the lab's folder) where the lab writes, when the
// process ends, what reached each drive: { "drives": [ { "number": 0, "readOnlyOpens": 1,
// "writableOpens": 0, "commands": 2 } ] }. A SATA drive without "wwn" reports no world wide name in its
// identify data. "systemDisk" may be left out: then no listed drive holds the system.
// Images, side files and the microcode output must be regular files (symbolic links are refused);
// a missing image or microcode output is created only inside the lab file's folder, and an existing
// image is never extended. The files the lab writes (the activity file, the microcode outputs) may be
// none of the files it reads or keeps its drives in, nor one another: a lab naming such a pair is
// refused with the two fields.
// A SATA drive keeps its ATA security passwords in the side file "<image>.security" (made inside the
// lab's folder only), so that they last from one process to the next as on a drive across power
// cycles; "securityPassword": "text" gives a drive whose user password was set before that (it comes
// up locked).
// "smartThresholds" gives a SATA drive's S.M.A.R.T. thresholds (READ THRESHOLDS) by attribute
// identifier (1 to 255, as a decimal text) over the drive's own table of defaults; attributes that
// neither names have threshold 0.
// An NVMe drive's "nvmeErase": { "sanicap": 3, "fna": 4, "format": true, "sanitizeMs": 300, "cryptoRandom": true,
// "failsHalfWay": false, "sanitizeResumed": false } sets the secure erase it offers (SANICAP and FNA
// of its identify data; by default block erase only; "format": false takes FORMAT NVM away), how long a sanitize runs
// in the background, whether a crypto erase leaves random bytes, a format or sanitize that fails half-way, and a
// sanitize that a power loss interrupted, running again when the lab starts.
// NVMe drives with the same "controller": "name" are the namespaces 1, 2, ... (in the lab file's
// order) of one controller: its sanitize, and a format that reaches every namespace, erase them all.
// The first of them gives the controller's "nvmeErase"; the others may not.
// "logs": { "0x04": "disk0.devstat", "0x01": "disk0.error" } gives a drive's logs from files: for SATA
// and USB-SATA drives by log address, whole 512-byte pages, answered by READ LOG EXT and SMART READ
// LOG (log 00h, the directory, is built from them unless given); for NVMe drives by log identifier,
// up to 16384 bytes, answered by Get Log Page (zero-padded to the length asked; the health log 02h
// stays the drive's own, and an error log 01h sets ELPE to its 64-byte entries - 1).
// "ageing": { "since": 1767225600, "percentageUsedPerDay": 0.05, "reallocatedPerDay": 1, "pendingPerDay": 0,
// "uncorrectablePerDay": 0, "mediaErrorsPerDay": 0, "errorLogEntriesPerDay": 0, "writtenBytesPerDay": 5e10,
// "temperaturePerDay": 0 } makes the drive's figures grow with the lab's clock (TARNWELL_CLOCK, seconds
// since the epoch, else the system clock): each by its rate a day since "since", in whole steps.
// "selfTest": { "shortSeconds": 2, "extendedSeconds": 6, "conveyanceSeconds": 3, "fails": "extended",
// "failLba": 123456 } makes a drive's self-tests run in the background for those seconds (up to a day;
// 0 or absent: over at the next command), the one named by "fails" failing at "failLba"; conveyance
// is offered by SATA drives that give its seconds only. A SATA drive offers self-tests only with a
// "selfTest", an NVMe drive unless "offered": false. "bridgePasses": false (usb-sata and usb-nvme
// drives) makes the bridge refuse the self-test command (ILLEGAL REQUEST) without passing it on. The
// state and log are kept in the side file "<image>.selftest".
// "smartStatus": "passed" (the default) or "failing" is SMART RETURN STATUS's verdict.
// The first problem found ends the parse with one message naming the field.
#include "platform/sim/lab_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <cjson/cJSON.h>

#include "platform/sim/lab_file.h"

namespace ostra::lab {

namespace {

constexpr int kMaxDrives = 26;
constexpr uint64_t kMaxExactJsonInteger = 1ull << 53;      // cJSON keeps numbers as doubles
constexpr uint64_t kMaxSideFileBytes = 64ll * 1024 * 1024; // identify, S.M.A.R.T. and vendor files are small
constexpr uint64_t kMaxLabFileBytes = 64ll * 1024 * 1024;
// What a lab file may describe. A parsed JSON value takes some 80 bytes however short its text ("1,"),
// so these keep the parse of any lab file within a few megabytes beyond its text.
constexpr size_t kMaxVolumes = 26;
constexpr size_t kMaxFaultSectors = 4096;   // per list of a drive's faults
constexpr size_t kMaxFaultCommands = 1024;  // 256 command bytes of 4 families
constexpr size_t kMaxOtherEntries = 64;     // members of any other object, entries of any other array
constexpr size_t kMaxJsonValues = 1u << 18; // in the whole lab file
constexpr size_t kMaxJsonDepth = 16;

struct ParseError {
    std::string field;
    std::string message;
};

struct CjsonDeleter {
    void operator()(cJSON *json) const { cJSON_Delete(json); }
};

class Parser {
public:
    Parser(std::string labDir, const std::string &labFile) : labDir_(std::move(labDir))
    {
        described_.push_back({"the lab file", labFile});
    }

    void parse(const cJSON *root, LabConfig &config);

private:
    void parseDrive(const cJSON *json, const std::string &where, size_t index, DriveConfig &drive);
    void parseVendor(const cJSON *json, const std::string &where, DriveConfig &drive);
    void parseSmartThresholds(const cJSON *json, const std::string &where, DriveConfig &drive);
    void parseLogs(const cJSON *json, const std::string &where, DriveConfig &drive);
    void parseVolumes(const cJSON *json, const std::string &where, DriveConfig &drive);
    void parseFaults(const cJSON *json, const std::string &where, DriveConfig &drive);
    void parseSelfTest(const cJSON *json, const std::string &where, DriveConfig &drive);

    std::string resolve(const std::string &path) const { return isAbsolutePath(path) ? path : labDir_ + "/" + path; }
    std::vector<uint8_t> readSideFile(const std::string &field, const std::string &relPath);
    void refuseOutputsOverLabFiles() const;

    struct NamedFile {
        std::string field;
        std::string path; // absolute
    };

    std::string labDir_;
    std::vector<NamedFile> described_; // what the lab reads or keeps its drives in
    std::vector<NamedFile> outputs_;   // what the lab writes over, in the lab file's order
};

[[noreturn]] void fail(const std::string &field, const std::string &message)
{
    throw ParseError{field, message};
}

std::string join(const std::string &where, const char *name)
{
    return where.empty() ? name : where + "." + name;
}

// How many entries the array or object under a member of this name may have, and how that reads.
struct EntryBound {
    size_t max;
    std::string message;
};

EntryBound entryBound(const std::string &name)
{
    static const struct {
        const char *name;
        size_t max;
        const char *what;
    } kBounds[] = {
        {"drives", kMaxDrives, "drives"},
        {"volumes", kMaxVolumes, "volumes"},
        {"smartThresholds", 255, "thresholds"},
        {"logs", 256, "logs"},
        {"readErrorSectors", kMaxFaultSectors, "sectors"},
        {"writeErrorSectors", kMaxFaultSectors, "sectors"},
        {"passingReadErrors", kMaxFaultSectors, "sectors"},
        {"passingWriteErrors", kMaxFaultSectors, "sectors"},
        {"failCommands", kMaxFaultCommands, "commands"},
        {"passingFailCommands", kMaxFaultCommands, "commands"},
    };
    for (const auto &b : kBounds) {
        if (name == b.name) {
            return {b.max, "more than " + std::to_string(b.max) + " " + b.what};
        }
    }
    return {kMaxOtherEntries, "more than " + std::to_string(kMaxOtherEntries) + " entries"};
}

// Refuses, before the text is parsed, a lab file that describes more than a lab may hold: the
// parse itself would take tens of times the text's size. Only the structure is followed (strings,
// brackets, separators); what is not valid JSON is left to the parser to report.
void boundLabText(const std::string &text)
{
    struct Open {
        bool object;
        std::string field;
        size_t entries;
        EntryBound bound;
    };
    std::vector<Open> open;
    std::string key;
    bool expectKey = false;
    size_t values = 0;
    const auto fieldOf = [](const std::string &field) { return field.empty() ? std::string("(top level)") : field; };
    const auto countEntry = [&]() {
        Open &top = open.back();
        if (++top.entries > top.bound.max) {
            fail(fieldOf(top.field), top.bound.message);
        }
    };
    const auto startValue = [&]() {
        if (++values > kMaxJsonValues) {
            fail(open.empty() ? "(top level)" : fieldOf(open.back().field),
                 "the lab file holds more than " + std::to_string(kMaxJsonValues) + " values");
        }
        if (!open.empty() && !open.back().object) {
            countEntry();
        }
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':') {
            ++i;
        } else if (c == ',') {
            expectKey = !open.empty() && open.back().object;
            ++i;
        } else if (c == '"') {
            size_t end = i + 1;
            while (end < n && text[end] != '"') {
                end += text[end] == '\\' ? 2 : 1;
            }
            if (end >= n) {
                return;
            }
            if (expectKey) {
                // Long names are cut: they name no field a lab knows.
                key.assign(text, i + 1, std::min<size_t>(end - i - 1, 64));
                countEntry();
                expectKey = false;
            } else {
                startValue();
            }
            i = end + 1;
        } else if (c == '{' || c == '[') {
            startValue();
            std::string field;
            std::string name;
            if (!open.empty()) {
                const Open &top = open.back();
                field =
                    top.object ? join(top.field, key.c_str()) : top.field + "[" + std::to_string(top.entries - 1) + "]";
                name = top.object ? key : std::string();
            }
            if (open.size() >= kMaxJsonDepth) {
                fail(fieldOf(field), "nested more than " + std::to_string(kMaxJsonDepth) + " deep");
            }
            open.push_back({c == '{', field, 0, entryBound(name)});
            expectKey = c == '{';
            ++i;
        } else if (c == '}' || c == ']') {
            if (open.empty()) {
                return;
            }
            open.pop_back();
            expectKey = false;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n') {
            startValue();
            do {
                ++i;
            } while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.' || text[i] == '+' ||
                               text[i] == '-'));
        } else {
            return;
        }
    }
}

const cJSON *member(const cJSON *object, const char *name)
{
    return cJSON_GetObjectItemCaseSensitive(object, name);
}

// An integer in [min, max]; false when absent.
bool getInteger(const cJSON *object, const char *name, const std::string &where, uint64_t min, uint64_t max,
                uint64_t &out)
{
    const cJSON *item = member(object, name);
    if (item == nullptr) {
        return false;
    }
    const std::string field = join(where, name);
    if (!cJSON_IsNumber(item)) {
        fail(field, "expected a number");
    }
    const double value = item->valuedouble;
    if (!(value >= 0) || value > static_cast<double>(kMaxExactJsonInteger) || std::floor(value) != value) {
        fail(field, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    const uint64_t whole = static_cast<uint64_t>(value);
    if (whole < min || whole > max) {
        fail(field, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    out = whole;
    return true;
}

uint64_t requireInteger(const cJSON *object, const char *name, const std::string &where, uint64_t min, uint64_t max)
{
    uint64_t value = 0;
    if (!getInteger(object, name, where, min, max, value)) {
        fail(join(where, name), "missing");
    }
    return value;
}

bool getString(const cJSON *object, const char *name, const std::string &where, std::string &out)
{
    const cJSON *item = member(object, name);
    if (item == nullptr) {
        return false;
    }
    if (!cJSON_IsString(item) || item->valuestring == nullptr) {
        fail(join(where, name), "expected a string");
    }
    out = item->valuestring;
    return true;
}

std::string requireString(const cJSON *object, const char *name, const std::string &where)
{
    std::string value;
    if (!getString(object, name, where, value)) {
        fail(join(where, name), "missing");
    }
    if (value.empty()) {
        fail(join(where, name), "must not be empty");
    }
    return value;
}

// Identify strings: printable ASCII that fits the identify field.
std::string identityString(const cJSON *object, const char *name, const std::string &where, size_t maxLen,
                           const std::string &fallback)
{
    std::string value;
    if (!getString(object, name, where, value)) {
        return fallback;
    }
    if (value.size() > maxLen) {
        fail(join(where, name), "longer than " + std::to_string(maxLen) + " characters");
    }
    for (const char c : value) {
        if (c < 0x20 || c > 0x7E) {
            fail(join(where, name), "expected printable ASCII characters");
        }
    }
    return value;
}

const cJSON *optionalObject(const cJSON *object, const char *name, const std::string &where)
{
    const cJSON *item = member(object, name);
    if (item != nullptr && !cJSON_IsObject(item)) {
        fail(join(where, name), "expected an object");
    }
    return item;
}

const cJSON *optionalArray(const cJSON *object, const char *name, const std::string &where)
{
    const cJSON *item = member(object, name);
    if (item != nullptr && !cJSON_IsArray(item)) {
        fail(join(where, name), "expected an array");
    }
    return item;
}

// A true/false member; false when absent.
bool flag(const cJSON *object, const char *name, const std::string &where)
{
    const cJSON *item = member(object, name);
    if (item != nullptr && !cJSON_IsBool(item)) {
        fail(join(where, name), "expected true or false");
    }
    return cJSON_IsTrue(item);
}

std::set<uint64_t> sectorList(const cJSON *object, const char *name, const std::string &where)
{
    std::set<uint64_t> sectors;
    const cJSON *list = optionalArray(object, name, where);
    if (list == nullptr) {
        return sectors;
    }
    const std::string field = join(where, name);
    int i = 0;
    for (const cJSON *item = list->child; item != nullptr; item = item->next, ++i) {
        const double value = cJSON_IsNumber(item) ? item->valuedouble : -1;
        if (!(value >= 0) || value > static_cast<double>(kMaxExactJsonInteger) || std::floor(value) != value) {
            fail(field + "[" + std::to_string(i) + "]", "expected a sector number");
        }
        sectors.insert(static_cast<uint64_t>(value));
    }
    return sectors;
}

bool parseHexByte(const std::string &text, uint8_t &out)
{
    if (text.empty() || text.size() > 2) {
        return false;
    }
    unsigned value = 0;
    for (const char c : text) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
    }
    out = static_cast<uint8_t>(value);
    return true;
}

// The family's set and map of a command name "ata:XX", "nvme-admin:XX", "nvme-io:XX" or "scsi:XX".
template <typename Lasting, typename Passing>
void commandName(const std::string &field, const std::string &entry, Lasting &lasting, Passing &passing,
                 std::set<uint8_t> *&set, std::map<uint8_t, uint32_t> *&map, uint8_t &code)
{
    static const char *const kExpected =
        "expected \"ata:XX\", \"nvme-admin:XX\", \"nvme-io:XX\" or \"scsi:XX\" (XX a hex byte)";
    const size_t colon = entry.find(':');
    if (colon == std::string::npos || !parseHexByte(entry.substr(colon + 1), code)) {
        fail(field, kExpected);
    }
    const std::string family = entry.substr(0, colon);
    if (family == "ata") {
        set = &lasting.ata;
        map = &passing.ata;
    } else if (family == "nvme-admin") {
        set = &lasting.nvmeAdmin;
        map = &passing.nvmeAdmin;
    } else if (family == "nvme-io") {
        set = &lasting.nvmeIo;
        map = &passing.nvmeIo;
    } else if (family == "scsi") {
        set = &lasting.scsi;
        map = &passing.scsi;
    } else {
        fail(field, kExpected);
    }
}

void addFailCommand(const std::string &field, const std::string &entry, Faults &faults)
{
    std::set<uint8_t> *set = nullptr;
    std::map<uint8_t, uint32_t> *map = nullptr;
    uint8_t code = 0;
    commandName(field, entry, faults.failCommands, faults.passingFailCommands, set, map, code);
    set->insert(code);
}

// A passing fault's count of failures: a whole number from 1 on.
uint32_t failureCount(const cJSON *object, const std::string &where)
{
    return static_cast<uint32_t>(requireInteger(object, "times", where, 1, UINT32_MAX));
}

// "passingReadErrors" / "passingWriteErrors": [ { "sector": N, "times": N }, ... ]
std::map<uint64_t, uint32_t> passingSectorList(const cJSON *object, const char *name, const std::string &where)
{
    std::map<uint64_t, uint32_t> sectors;
    const cJSON *list = optionalArray(object, name, where);
    if (list == nullptr) {
        return sectors;
    }
    int i = 0;
    for (const cJSON *item = list->child; item != nullptr; item = item->next, ++i) {
        const std::string at = join(where, name) + "[" + std::to_string(i) + "]";
        if (!cJSON_IsObject(item)) {
            fail(at, "expected an object with \"sector\" and \"times\"");
        }
        const uint64_t sector = requireInteger(item, "sector", at, 0, kMaxExactJsonInteger);
        if (sectors.count(sector) != 0) {
            fail(at + ".sector", "sector " + std::to_string(sector) + " is named twice");
        }
        sectors[sector] = failureCount(item, at);
    }
    return sectors;
}

bool parseBus(const std::string &text, Bus &bus)
{
    static const struct {
        const char *name;
        Bus bus;
    } kBuses[] = {{"sata", Bus::Sata},
                  {"usb-sata", Bus::UsbSata},
                  {"nvme", Bus::Nvme},
                  {"usb-nvme", Bus::UsbNvme},
                  {"other", Bus::Other}};
    for (const auto &b : kBuses) {
        if (text == b.name) {
            bus = b.bus;
            return true;
        }
    }
    return false;
}

std::string defaultModel(Bus bus)
{
    return bus == Bus::Nvme || bus == Bus::UsbNvme ? "Lab NVMe SSD" : "Lab SATA SSD";
}

void parseWwn(const std::string &field, const std::string &text, uint8_t wwn[8])
{
    if (text.size() != 16) {
        fail(field, "expected 16 hexadecimal digits");
    }
    for (size_t i = 0; i < 8; ++i) {
        if (!parseHexByte(text.substr(2 * i, 2), wwn[i])) {
            fail(field, "expected 16 hexadecimal digits");
        }
    }
}

// The whole of a regular file of at most kMaxSideFileBytes; false with why set.
bool readRegularFile(const OpenRequest &request, std::vector<uint8_t> &data, std::string &why)
{
    RegularFile file;
    if (!RegularFile::open(request, file, why)) {
        return false;
    }
    if (file.size() > kMaxSideFileBytes) {
        why = request.path + " is larger than 64 MiB";
        return false;
    }
    data.assign(static_cast<size_t>(file.size()), 0);
    uint64_t got = 0;
    if (const int err = file.readAt(0, data.data(), data.size(), got)) {
        why = "cannot read " + request.path + ": " + errorText(err);
        return false;
    }
    if (got != data.size()) {
        why = "cannot read " + request.path + ": it became shorter while it was read";
        return false;
    }
    return true;
}

std::vector<uint8_t> Parser::readSideFile(const std::string &field, const std::string &relPath)
{
    std::vector<uint8_t> data;
    std::string why;
    const std::string path = resolve(relPath);
    if (!readRegularFile({path, labDir_, Access::Read, false, false}, data, why)) {
        fail(field, why);
    }
    described_.push_back({field, path});
    return data;
}

// An output file that is one of the lab's own files would replace it (an activity file over an
// image or the lab file, a microcode download over the drive's image); two outputs that are one
// file would overwrite each other.
void Parser::refuseOutputsOverLabFiles() const
{
    std::vector<std::pair<const NamedFile *, FileKey>> seen;
    for (const auto &file : described_) {
        seen.emplace_back(&file, fileKey(file.path));
    }
    for (const auto &out : outputs_) {
        const FileKey key = fileKey(out.path);
        for (const auto &[other, otherKey] : seen) {
            if (key.sameFile(otherKey)) {
                fail(out.field, out.path + " is the same file as " + other->field +
                                    (other->path == out.path ? "" : " (" + other->path + ")") +
                                    ": the lab would write over it");
            }
        }
        seen.emplace_back(&out, key);
    }
}

void parseAgeing(const cJSON *json, const std::string &where, AgeingConfig &ageing)
{
    ageing.given = true;
    uint64_t since = 0;
    getInteger(json, "since", where, 0, kMaxExactJsonInteger, since);
    ageing.since = static_cast<int64_t>(since);
    const struct {
        const char *name;
        double AgeingConfig::*rate;
        bool signedRate;
    } rates[] = {
        {"percentageUsedPerDay", &AgeingConfig::percentageUsedPerDay, false},
        {"reallocatedPerDay", &AgeingConfig::reallocatedPerDay, false},
        {"pendingPerDay", &AgeingConfig::pendingPerDay, false},
        {"uncorrectablePerDay", &AgeingConfig::uncorrectablePerDay, false},
        {"mediaErrorsPerDay", &AgeingConfig::mediaErrorsPerDay, false},
        {"errorLogEntriesPerDay", &AgeingConfig::errorLogEntriesPerDay, false},
        {"writtenBytesPerDay", &AgeingConfig::writtenBytesPerDay, false},
        {"temperaturePerDay", &AgeingConfig::temperaturePerDay, true},
    };
    for (const auto &r : rates) {
        const cJSON *item = member(json, r.name);
        if (item == nullptr) {
            continue;
        }
        const double value = cJSON_IsNumber(item) ? item->valuedouble : std::nan("");
        if (!std::isfinite(value) || (!r.signedRate && value < 0) || std::fabs(value) > 1e15) {
            fail(join(where, r.name), r.signedRate ? "expected a number" : "expected a number of 0 or more");
        }
        ageing.*r.rate = value;
    }
}

void Parser::parse(const cJSON *root, LabConfig &config)
{
    if (!cJSON_IsObject(root)) {
        fail("(top level)", "expected an object");
    }
    const cJSON *drives = member(root, "drives");
    if (drives == nullptr) {
        fail("drives", "missing");
    }
    if (!cJSON_IsArray(drives)) {
        fail("drives", "expected an array");
    }
    size_t index = 0;
    for (const cJSON *item = drives->child; item != nullptr; item = item->next, ++index) {
        const std::string where = "drives[" + std::to_string(index) + "]";
        if (index >= kMaxDrives) {
            fail(where, "a lab holds at most 26 drives");
        }
        if (!cJSON_IsObject(item)) {
            fail(where, "expected an object");
        }
        DriveConfig drive;
        parseDrive(item, where, index, drive);
        const DriveConfig *first = nullptr;
        for (const auto &other : config.drives) {
            if (other.number == drive.number) {
                fail(where + ".number", "drive number " + std::to_string(drive.number) + " is used twice");
            }
            if (!drive.controller.empty() && other.controller == drive.controller) {
                first = first != nullptr ? first : &other;
                ++drive.namespaceId;
            }
        }
        if (first != nullptr) {
            // The erase a controller offers is the controller's: its first namespace says it.
            if (member(item, "nvmeErase") != nullptr) {
                fail(where + ".nvmeErase", "given by namespace 1 of controller \"" + drive.controller + "\" (drives[" +
                                               std::to_string(first->fileIndex) + "])");
            }
            drive.nvmeErase = first->nvmeErase;
        }
        config.drives.push_back(std::move(drive));
    }
    for (auto &drive : config.drives) {
        drive.namespaceCount = static_cast<uint32_t>(
            drive.controller.empty()
                ? 1
                : std::count_if(config.drives.begin(), config.drives.end(),
                                [&](const DriveConfig &d) { return d.controller == drive.controller; }));
    }
    std::sort(config.drives.begin(), config.drives.end(),
              [](const DriveConfig &a, const DriveConfig &b) { return a.number < b.number; });

    uint64_t value = 0;
    if (getInteger(root, "systemDisk", "", 0, kMaxDrives - 1, value)) {
        const bool present = std::any_of(config.drives.begin(), config.drives.end(),
                                         [&](const DriveConfig &d) { return d.number == static_cast<int>(value); });
        if (!present) {
            fail("systemDisk", "no drive has number " + std::to_string(value));
        }
        config.hasSystemDisk = true;
        config.systemDisk = static_cast<int>(value);
    }
    if (getInteger(root, "systemPartition", "", 1, 128, value)) {
        config.systemPartition = static_cast<int>(value);
    }
    if (member(root, "activityFile") != nullptr) {
        config.activityFile = resolve(requireString(root, "activityFile", ""));
        outputs_.push_back({"activityFile", config.activityFile});
    }
    refuseOutputsOverLabFiles();
}

void Parser::parseDrive(const cJSON *json, const std::string &where, size_t index, DriveConfig &drive)
{
    drive.fileIndex = index;
    uint64_t value = index;
    getInteger(json, "number", where, 0, kMaxDrives - 1, value);
    drive.number = static_cast<int>(value);

    std::string text;
    if (!getString(json, "bus", where, text)) {
        fail(where + ".bus", "missing");
    }
    if (!parseBus(text, drive.bus)) {
        fail(where + ".bus", "expected one of sata, usb-sata, nvme, usb-nvme, other");
    }

    drive.imagePath = resolve(requireString(json, "image", where));
    described_.push_back({where + ".image", drive.imagePath});
    if (drive.bus == Bus::Sata || drive.bus == Bus::UsbSata) {
        // Where the SATA model keeps the drive's security passwords.
        described_.push_back({where + ".image's security file", drive.imagePath + ".security"});
    }
    if (getInteger(json, "sectorSize", where, 512, 4096, value)) {
        if (value != 512 && value != 4096) {
            fail(where + ".sectorSize", "expected 512 or 4096");
        }
        drive.sectorSize = static_cast<uint32_t>(value);
    }
    drive.sizeBytes = requireInteger(json, "sizeBytes", where, 1, static_cast<uint64_t>(INT64_MAX));
    if (drive.sizeBytes % drive.sectorSize != 0) {
        fail(where + ".sizeBytes", "not a multiple of the sector size " + std::to_string(drive.sectorSize));
    }

    const bool nvmeData = drive.bus == Bus::Nvme || drive.bus == Bus::UsbNvme;
    if (getString(json, "identify", where, text)) {
        drive.identify = readSideFile(where + ".identify", text);
        const size_t expected = nvmeData ? 4096 : 512;
        if (drive.bus != Bus::Other && drive.identify.size() != expected) {
            fail(where + ".identify", "expected " + std::to_string(expected) + " bytes, the file has " +
                                          std::to_string(drive.identify.size()));
        }
    }
    if (getString(json, "smart", where, text)) {
        drive.smart = readSideFile(where + ".smart", text);
        if (drive.smart.size() != 512) {
            fail(where + ".smart", "expected 512 bytes, the file has " + std::to_string(drive.smart.size()));
        }
    }

    if (const cJSON *thresholds = optionalObject(json, "smartThresholds", where)) {
        parseSmartThresholds(thresholds, where + ".smartThresholds", drive);
    }
    if (const cJSON *logs = optionalObject(json, "logs", where)) {
        parseLogs(logs, where + ".logs", drive);
    }
    if (getString(json, "smartStatus", where, text)) {
        if (text != "passed" && text != "failing") {
            fail(where + ".smartStatus", "expected passed or failing");
        }
        drive.smartFailing = text == "failing";
    }

    drive.model = identityString(json, "model", where, 40, defaultModel(drive.bus));
    drive.serial = identityString(json, "serial", where, 20, "LAB" + std::to_string(10000 + drive.number));
    drive.firmware = identityString(json, "firmware", where, 8, "LAB00001");
    if (getString(json, "wwn", where, text)) {
        parseWwn(where + ".wwn", text, drive.wwn);
        drive.hasWwn = true;
    }
    if (getString(json, "securityPassword", where, text)) {
        if (text.size() > 32) {
            fail(where + ".securityPassword", "at most 32 bytes");
        }
        drive.hasSecurityPassword = true;
        drive.securityPassword = text;
    }
    if (getInteger(json, "pcieLinkWidth", where, 0, 32, value)) {
        drive.pcieLinkWidth = static_cast<int>(value);
    }
    if (getInteger(json, "throughputBytesPerSecond", where, 0, kMaxExactJsonInteger, value)) {
        drive.throughputBytesPerSecond = value;
    }
    if (const cJSON *vendor = optionalObject(json, "vendor", where)) {
        parseVendor(vendor, where + ".vendor", drive);
    }
    parseVolumes(json, where, drive);
    if (const cJSON *ageing = optionalObject(json, "ageing", where)) {
        parseAgeing(ageing, where + ".ageing", drive.ageing);
    }
    if (const cJSON *faults = optionalObject(json, "faults", where)) {
        parseFaults(faults, where + ".faults", drive);
    }
    if (const cJSON *erase = optionalObject(json, "nvmeErase", where)) {
        if (!nvmeData) {
            fail(where + ".nvmeErase", "only for nvme and usb-nvme drives");
        }
        const std::string at = where + ".nvmeErase";
        NvmeEraseConfig &config = drive.nvmeErase;
        if (getInteger(erase, "sanicap", at, 0, 0x7, value)) {
            config.sanicap = static_cast<uint32_t>(value);
        }
        if (getInteger(erase, "fna", at, 0, 0x7, value)) {
            config.fna = static_cast<uint8_t>(value);
        }
        if (getInteger(erase, "sanitizeMs", at, 0, 600000, value)) {
            config.sanitizeMs = static_cast<uint32_t>(value);
        }
        if (member(erase, "format") != nullptr) {
            config.format = flag(erase, "format", at);
        }
        config.cryptoRandom = flag(erase, "cryptoRandom", at);
        config.failsHalfWay = flag(erase, "failsHalfWay", at);
        config.sanitizeResumed = flag(erase, "sanitizeResumed", at);
    }
    parseSelfTest(json, where, drive);
    if (member(json, "controller") != nullptr) {
        if (drive.bus != Bus::Nvme) {
            fail(where + ".controller", "only for nvme drives (a bridge shows one namespace)");
        }
        drive.controller = requireString(json, "controller", where);
    }
}

void Parser::parseSelfTest(const cJSON *json, const std::string &where, DriveConfig &drive)
{
    constexpr uint64_t kMaxSeconds = 24 * 3600;
    const bool nvmeData = drive.bus == Bus::Nvme || drive.bus == Bus::UsbNvme;
    SelfTestConfig &config = drive.selfTest;
    config.offered = nvmeData;
    const cJSON *test = optionalObject(json, "selfTest", where);
    if (test == nullptr) {
        return;
    }
    const std::string at = where + ".selfTest";
    config.offered = member(test, "offered") == nullptr || flag(test, "offered", at);
    uint64_t value = 0;
    if (getInteger(test, "shortSeconds", at, 0, kMaxSeconds, value)) {
        config.shortSeconds = static_cast<uint32_t>(value);
    }
    if (getInteger(test, "extendedSeconds", at, 0, kMaxSeconds, value)) {
        config.extendedSeconds = static_cast<uint32_t>(value);
    }
    if (getInteger(test, "conveyanceSeconds", at, 0, kMaxSeconds, value)) {
        if (nvmeData) {
            fail(at + ".conveyanceSeconds", "only for sata and usb-sata drives (NVMe has no conveyance test)");
        }
        config.conveyance = true;
        config.conveyanceSeconds = static_cast<uint32_t>(value);
    }
    std::string text;
    if (getString(test, "fails", at, text)) {
        static const char *const kTests[] = {"short", "extended", "conveyance"};
        const auto named = std::find_if(std::begin(kTests), std::end(kTests), [&](const char *t) { return text == t; });
        if (named == std::end(kTests)) {
            fail(at + ".fails", "expected short, extended or conveyance");
        }
        config.fails = static_cast<uint8_t>(named - std::begin(kTests) + 1);
    }
    if (getInteger(test, "failLba", at, 0, drive.sizeBytes / drive.sectorSize - 1, value)) {
        config.failLba = value;
    }
    if (member(test, "bridgePasses") != nullptr) {
        if (drive.bus != Bus::UsbSata && drive.bus != Bus::UsbNvme) {
            fail(at + ".bridgePasses", "only for usb-sata and usb-nvme drives");
        }
        config.bridgePasses = flag(test, "bridgePasses", at);
    }
}

void Parser::parseSmartThresholds(const cJSON *json, const std::string &where, DriveConfig &drive)
{
    for (const cJSON *item = json->child; item != nullptr; item = item->next) {
        const std::string name = item->string != nullptr ? item->string : "";
        const std::string field = where + "." + name;
        char *end = nullptr;
        const unsigned long id = std::strtoul(name.c_str(), &end, 10);
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || *end != '\0' || id < 1 ||
            id > 255) {
            fail(field, "expected an attribute identifier from 1 to 255 as the name");
        }
        uint64_t value = 0;
        getInteger(json, name.c_str(), where, 0, 255, value);
        drive.smartThresholds[static_cast<uint8_t>(id)] = static_cast<uint8_t>(value);
    }
}

// Keys are log addresses / identifiers as hexadecimal texts ("0x04"), values files: ATA logs whole
// 512-byte pages, NVMe logs at most what one Get Log Page of the library reads.
void Parser::parseLogs(const cJSON *json, const std::string &where, DriveConfig &drive)
{
    constexpr size_t kAtaLogPage = 512;
    constexpr size_t kMaxNvmeLog = 16384;
    const bool nvmeLogs = drive.bus == Bus::Nvme || drive.bus == Bus::UsbNvme;
    for (const cJSON *item = json->child; item != nullptr; item = item->next) {
        const std::string name = item->string != nullptr ? item->string : "";
        const std::string field = where + "." + name;
        const bool hex = name.size() > 2 && name.size() <= 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') &&
                         name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
        if (!hex) {
            fail(field, "expected a log address from 0x00 to 0xFF as the name");
        }
        const auto address = static_cast<uint8_t>(std::strtoul(name.c_str() + 2, nullptr, 16));
        if (drive.logs.count(address) != 0) {
            fail(field, "log " + name + " is named twice");
        }
        if (!cJSON_IsString(item) || item->valuestring == nullptr || item->valuestring[0] == '\0') {
            fail(field, "expected the name of a file");
        }
        std::vector<uint8_t> data = readSideFile(field, item->valuestring);
        if (nvmeLogs) {
            if (data.empty() || data.size() > kMaxNvmeLog) {
                fail(field, "expected 1 to " + std::to_string(kMaxNvmeLog) + " bytes, the file has " +
                                std::to_string(data.size()));
            }
        } else if (data.empty() || data.size() % kAtaLogPage != 0) {
            fail(field, "expected whole 512-byte pages, the file has " + std::to_string(data.size()) + " bytes");
        }
        drive.logs[address] = std::move(data);
    }
}

void Parser::parseVendor(const cJSON *json, const std::string &where, DriveConfig &drive)
{
    drive.hasVendor = true;
    std::string text;
    if (getString(json, "infoBlock", where, text)) {
        drive.infoBlock = readSideFile(where + ".infoBlock", text);
        drive.hasInfoBlock = true;
    }
    if (getString(json, "log", where, text)) {
        drive.log = readSideFile(where + ".log", text);
        drive.hasLog = true;
    }
    if (getString(json, "microcodeOut", where, text)) {
        if (text.empty()) {
            fail(where + ".microcodeOut", "must not be empty");
        }
        drive.microcodeOut = resolve(text);
        outputs_.push_back({where + ".microcodeOut", drive.microcodeOut});
    }
}

void Parser::parseVolumes(const cJSON *json, const std::string &where, DriveConfig &drive)
{
    const cJSON *volumes = optionalArray(json, "volumes", where);
    if (volumes == nullptr) {
        return;
    }
    size_t i = 0;
    for (const cJSON *item = volumes->child; item != nullptr; item = item->next, ++i) {
        const std::string at = where + ".volumes[" + std::to_string(i) + "]";
        if (!cJSON_IsObject(item)) {
            fail(at, "expected an object");
        }
        if (i >= 26) {
            fail(at, "a drive holds at most 26 volumes");
        }
        VolumeConfig volume;
        volume.name = requireString(item, "name", at);
        if (volume.name.size() > 31) {
            fail(at + ".name", "longer than 31 characters");
        }
        volume.mountPoint = resolve(requireString(item, "mountDir", at));
        volume.totalBytes = requireInteger(item, "totalBytes", at, 0, kMaxExactJsonInteger);
        volume.freeBytes = requireInteger(item, "freeBytes", at, 0, kMaxExactJsonInteger);
        if (volume.freeBytes > volume.totalBytes) {
            fail(at + ".freeBytes", "larger than totalBytes");
        }
        for (const auto &other : drive.volumes) {
            if (other.name == volume.name) {
                fail(at + ".name", "volume " + volume.name + " is named twice");
            }
        }
        drive.volumes.push_back(std::move(volume));
    }
    std::sort(drive.volumes.begin(), drive.volumes.end(),
              [](const VolumeConfig &a, const VolumeConfig &b) { return a.name < b.name; });
}

void Parser::parseFaults(const cJSON *json, const std::string &where, DriveConfig &drive)
{
    drive.faults.readErrorSectors = sectorList(json, "readErrorSectors", where);
    drive.faults.writeErrorSectors = sectorList(json, "writeErrorSectors", where);
    if (const cJSON *list = optionalArray(json, "failCommands", where)) {
        int i = 0;
        for (const cJSON *item = list->child; item != nullptr; item = item->next, ++i) {
            const std::string at = where + ".failCommands[" + std::to_string(i) + "]";
            if (!cJSON_IsString(item) || item->valuestring == nullptr) {
                fail(at, "expected a string");
            }
            addFailCommand(at, item->valuestring, drive.faults);
        }
    }
    drive.faults.passingReadErrors = passingSectorList(json, "passingReadErrors", where);
    drive.faults.passingWriteErrors = passingSectorList(json, "passingWriteErrors", where);
    if (const cJSON *list = optionalArray(json, "passingFailCommands", where)) {
        int i = 0;
        for (const cJSON *item = list->child; item != nullptr; item = item->next, ++i) {
            const std::string at = where + ".passingFailCommands[" + std::to_string(i) + "]";
            if (!cJSON_IsObject(item)) {
                fail(at, "expected an object with \"command\" and \"times\"");
            }
            std::set<uint8_t> *set = nullptr;
            std::map<uint8_t, uint32_t> *map = nullptr;
            uint8_t code = 0;
            commandName(at + ".command", requireString(item, "command", at), drive.faults.failCommands,
                        drive.faults.passingFailCommands, set, map, code);
            if (map->count(code) != 0) {
                fail(at + ".command", "the command is named twice");
            }
            (*map)[code] = failureCount(item, at);
        }
    }
    uint64_t count = 0;
    if (getInteger(json, "flushFailures", where, 0, UINT32_MAX, count)) {
        drive.faults.flushFailures = static_cast<uint32_t>(count);
    }
    if (getInteger(json, "reloadFailures", where, 0, UINT32_MAX, count)) {
        drive.faults.reloadFailures = static_cast<uint32_t>(count);
    }
    if (getInteger(json, "answerDelayMs", where, 0, 600000, count)) {
        drive.faults.answerDelayMs = static_cast<uint32_t>(count);
    }
    drive.faults.securityFrozen = flag(json, "securityFrozen", where);
    drive.faults.openRefused = flag(json, "openRefused", where);
    drive.faults.failAllCommands = flag(json, "failAllCommands", where);
}

} // namespace

std::string drivePath(int number)
{
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
}

const char *busName(Bus bus)
{
    switch (bus) {
    case Bus::Sata:
        return "sata";
    case Bus::UsbSata:
        return "usb-sata";
    case Bus::Nvme:
        return "nvme";
    case Bus::UsbNvme:
        return "usb-nvme";
    case Bus::Other:
        break;
    }
    return "other";
}

bool parseLabText(const std::string &text, const std::string &path, LabConfig &config, std::string &error)
{
    config = LabConfig{};
    config.file = path;
    try {
        boundLabText(text);
    } catch (const ParseError &e) {
        error = "lab " + path + ": " + e.field + ": " + e.message;
        return false;
    }
    std::unique_ptr<cJSON, CjsonDeleter> root(cJSON_ParseWithLength(text.data(), text.size()));
    if (!root) {
        const char *where = cJSON_GetErrorPtr();
        size_t offset = where != nullptr && where >= text.data() && where <= text.data() + text.size()
                            ? static_cast<size_t>(where - text.data())
                            : text.size();
        error = "lab " + path + ": not valid JSON (near byte " + std::to_string(offset) + ")";
        return false;
    }
    try {
        config.labDir = folderOf(path);
        Parser parser(config.labDir, path);
        parser.parse(root.get(), config);
    } catch (const ParseError &e) {
        error = "lab " + path + ": " + e.field + ": " + e.message;
        config = LabConfig{};
        config.file = path;
        return false;
    }
    return true;
}

bool readLabText(const std::string &path, std::string &text, std::string &error)
{
    text.clear();
    RegularFile file;
    std::string why;
    // The lab file itself may be reached through a link; the files it names may not.
    if (!RegularFile::open({path, "", Access::Read, false, true}, file, why)) {
        error = "lab " + path + ": cannot read the lab file: " + why;
        return false;
    }
    if (file.size() > kMaxLabFileBytes) {
        error = "lab " + path + ": cannot read the lab file: " + path + " is larger than 64 MiB";
        return false;
    }
    // Read straight into the text: a large lab file is held once.
    text.assign(static_cast<size_t>(file.size()), '\0');
    uint64_t got = 0;
    if (const int err = file.readAt(0, reinterpret_cast<uint8_t *>(text.data()), text.size(), got)) {
        why = errorText(err);
    } else if (got != text.size()) {
        why = "it became shorter while it was read";
    } else {
        return true;
    }
    error = "lab " + path + ": cannot read the lab file: " + why;
    text.clear();
    return false;
}

bool parseLabFile(const std::string &path, LabConfig &config, std::string &error)
{
    std::string text;
    if (!readLabText(path, text, error)) {
        config = LabConfig{};
        config.file = path;
        return false;
    }
    return parseLabText(text, path, config, error);
}

} // namespace ostra::lab
