// SPDX-License-Identifier: GPL-3.0-or-later
// Text and JSON helpers shared by the subcommands.
#include <cinttypes>
#include <cstring>

#include "cli.h"
#include "platform.h"
#include "size_text.h"

namespace cli {

// Turns raw drive fields, status codes and whole drive reports into the text and JSON that the
// commands print. Status codes go through table lookups, which failureText joins into one message
// and failureJson wraps as an object. driveJson draws on most of the other helpers to build one
// drive's object, with null for values that were not determined. The JSON builders return trees
// owned by the caller, and printJson writes such a tree to the command's own output stream and
// frees it.
std::string trimmed(const char *field, std::size_t size)
{
    std::size_t len = 0;
    // The field need not end in a NUL: one filled to its last byte stops at size instead.
    while (len < size && field[len] != '\0') {
        ++len;
    }
    std::string s;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        // Bytes outside printable ASCII become one '?' each, so the result holds no control
        // characters and is valid UTF-8 for JSON. A tab becomes '?' too, and is therefore not
        // trimmed below.
        s.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    const auto first = s.find_first_not_of(' ');
    // An empty or all-blank field must leave here, as substr throws when it starts at npos.
    if (first == std::string::npos) {
        return {};
    }
    // For "  AB 1 " first is 2 and the last non-space is 5, so 4 characters remain: "AB 1". Inner
    // spaces stay.
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string formatSize(uint64_t bytes)
{
    return core::sizeText(bytes);
}

namespace {

// One row of a status table. Its strings are literals, so the pointers handed out stay valid for
// the whole run.
struct StatusText {
    int status;
    const char *name;
    const char *meaning;
};

// Searched from the top by statusText. A status without a row here is shown as ERR_UNKNOWN_STATUS.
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
};

// What a status means when the failed step was a query about the host.
const StatusText kHostStatuses[] = {
    {ERR_NOT_SUPPORTED, "ERR_NOT_SUPPORTED",
     "the host gave no answer: the query tool printed nothing, failed or did not finish"},
    {ERR_READ, "ERR_READ", "the query tool cannot be started"},
};

// Looks in the host table first and falls back to the general meaning. ERR_READ thus reads "the
// query tool cannot be started" here, but "a sector read failed" for a drive.
const char *hostMeaning(int status)
{
    for (const auto &s : kHostStatuses) {
        if (s.status == status) {
            return s.meaning;
        }
    }
    return statusMeaning(status);
}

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

// Builds "STEP failed: NUMBER NAME (MEANING: SYSTEM TEXT)". The system text is left out when
// osError is 0, and hostQuery changes only the meaning, not the name.
std::string failureText(const Failure &f)
{
    std::string text = f.step + " failed: " + std::to_string(f.status) + " " + statusName(f.status) + " (" +
                       (f.hostQuery ? hostMeaning(f.status) : statusMeaning(f.status));
    if (f.osError != 0) {
        text += ": " + platform::osErrorText(f.osError);
    }
    return text + ")";
}

// Returns the exit code, so that a command can report and return in one statement.
int notInThisBuild(const char *what)
{
    std::fprintf(stderr, "tarnwell-cli: %s is not available in this build of tarnwell-cli\n", what);
    return kExitFailed;
}

// Gives nullptr for any other bus type, so callers must check before making a string of it;
// driveJson writes null then.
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

// Bit n of featureInfo stands for names[n], so the order of the table must not change. For example
// 0x21 has bits 0 and 5 set and gives "S.M.A.R.T." and "Trim". Bits from 12 up are ignored.
std::vector<std::string> featureNames(int featureInfo)
{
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

// The bytes come least significant first and are printed in reverse, as one 48-bit number: 10 27
// 00 00 00 00 becomes "000000002710", which is 10000.
std::string rawHex(const uint8_t raw[6])
{
    // Twelve hex digits and the terminating NUL.
    char buf[13];
    std::snprintf(buf, sizeof(buf), "%02X%02X%02X%02X%02X%02X", raw[5], raw[4], raw[3], raw[2], raw[1], raw[0]);
    return buf;
}

// Takes ownership of doc and deletes it even when no text could be made, so the caller must not
// use it afterwards.
void printJson(cJSON *doc)
{
    char *text = cJSON_Print(doc);
    if (text != nullptr) {
        std::fprintf(out(), "%s\n", text);
        cJSON_free(text);
    }
    cJSON_Delete(doc);
}

namespace {

// Writes the key in both cases, so a reader can tell an unknown value (null) from an empty string.
void addText(cJSON *obj, const char *key, bool known, const std::string &value)
{
    if (known) {
        cJSON_AddStringToObject(obj, key, value.c_str());
    } else {
        cJSON_AddNullToObject(obj, key);
    }
}

} // namespace

// Without a failure this is a JSON null rather than a null pointer, so the result can be attached
// to a parent directly. The osError key appears only when there is a system error.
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

cJSON *driveJson(const DriveReport &r)
{
    cJSON *d = cJSON_CreateObject();
    cJSON_AddNumberToObject(d, "number", r.disk.diskNumber);
    cJSON_AddStringToObject(d, "path", trimmed(r.disk.diskPath).c_str());
    const char *bus = r.busKnown ? busName(r.ssd.busType) : nullptr;
    addText(d, "bus", bus != nullptr, bus != nullptr ? bus : "");
    addText(d, "model", r.identityKnown, trimmed(r.ssd.identifyInfo.mn));
    addText(d, "serial", r.identityKnown, trimmed(r.ssd.identifyInfo.sn));
    addText(d, "firmware", r.identityKnown, trimmed(r.ssd.identifyInfo.fw));
    // JSON numbers are doubles here, exact for whole byte counts up to 2^53 (8 PiB).
    cJSON_AddNumberToObject(d, "sizeBytes", static_cast<double>(r.disk.diskSize));
    // r.smart is consulted only when smartKnown is set.
    cJSON_AddStringToObject(d, "health", healthName(r.smartKnown ? r.smart.healthState : HEALTH_UNKNOWN));
    // The library's -1 means "no life attribute"; a worn-out drive may really report a negative life.
    if (r.smartKnown && r.smart.healthState != HEALTH_UNKNOWN) {
        cJSON_AddNumberToObject(d, "remainLife", r.smart.remainLife);
    } else {
        cJSON_AddNullToObject(d, "remainLife");
    }
    // A reading of -1 counts as no temperature and becomes null.
    if (r.smartKnown && r.smart.tempeaure != -1) {
        cJSON_AddNumberToObject(d, "temperature", r.smart.tempeaure);
    } else {
        cJSON_AddNullToObject(d, "temperature");
    }
    // Without an identity the answer is null, as false would claim that the drive is known to be
    // another maker's.
    if (r.identityKnown) {
        cJSON_AddBoolToObject(d, "maker", r.maker);
    } else {
        cJSON_AddNullToObject(d, "maker");
    }
    // The new node now belongs to d and is freed with it.
    cJSON_AddItemToObject(d, "error", failureJson(r.failure));
    if (!r.note.empty()) {
        cJSON_AddStringToObject(d, "note", r.note.c_str());
    }
    if (!r.smartKnown && !r.healthUnknownText.empty()) {
        cJSON_AddStringToObject(d, "healthUnknown", r.healthUnknownText.c_str());
    }
    return d;
}

} // namespace cli
