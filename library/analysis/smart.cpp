// SPDX-License-Identifier: LGPL-2.1-or-later
// S.M.A.R.T. analysis driven by a JSON configuration: which attributes a drive family has, which raw
// bytes form their values and how they are described.
#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "analysis/smart_analysis.h"
#include "core/log.h"
#include "core/text.h"
#include "ostraAPI.h"

namespace ostra::smart {

namespace {

constexpr int kSmartDataSize = 512;
constexpr int kAttributeSlots = 30;
constexpr int kSlotSize = 12;
constexpr int kFirstSlot = 2;
constexpr int kRawBytes = 6;
constexpr int kNvmeSlots = 42; // as many 12-byte slots as fit behind the 2-byte revision
// Critical Warning, byte 0 of the health log: spare below threshold, temperature, reliability
// degraded, read-only, volatile memory backup failed.
constexpr uint8_t kNvmeCriticalWarningBits = 0x1F;
constexpr std::size_t kDescribeSize = sizeof(SmartAttr::describe);
// Far above any real configuration; keeps a wrong path (a device, a huge file) from being slurped.
constexpr long kMaxConfigBytes = 4L * 1024 * 1024;

struct Special {
    const char *temperature;
    // Read as the temperature only when no row carries `temperature`: SATA drives without attribute
    // 194 often report attribute 190 (airflow temperature) instead.
    const char *fallbackTemperature;
    const char *life;
    const char *unknown;
};

const Special &specialOf(Protocol p)
{
    static const Special sata{"Current Temperature", "Airflow Temperature", "SSD Life Left Percent",
                              "Unknown Describe,No Find ID!"};
    static const Special nvme{"Composite Temperature", "", "Percentage Used", "Unknown Describe!"};
    return p == Protocol::Sata ? sata : nvme;
}

bool readWholeFile(const char *path, std::string &text)
{
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof(chunk), f);
        text.append(chunk, n);
        if (n < sizeof(chunk)) {
            ok = std::ferror(f) == 0;
            break;
        }
        if (static_cast<long>(text.size()) > kMaxConfigBytes) {
            ok = false;
            break;
        }
    }
    std::fclose(f);
    return ok;
}

// Entry keys are matched without regard to letter case, as family names are.
bool integerValue(const cJSON *entry, const char *key, int &value)
{
    const cJSON *item = cJSON_GetObjectItem(entry, key);
    if (!cJSON_IsNumber(item)) {
        return false;
    }
    const double v = item->valuedouble;
    if (!std::isfinite(v) || v != std::floor(v) || v < -1e6 || v > 1e6) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Checks one entry against what the tables can hold; an empty reason means the entry is usable.
std::string checkEntry(const cJSON *item, Protocol p, ConfEntry &e)
{
    if (!cJSON_IsObject(item)) {
        return "not an object";
    }
    static const char *const keys[] = {"id", "start", "end", "offset"};
    int *targets[] = {&e.id, &e.start, &e.end, &e.offset};
    const int numericKeys = p == Protocol::Nvme ? 4 : 3;
    for (int k = 0; k < numericKeys; ++k) {
        if (!cJSON_HasObjectItem(item, keys[k])) {
            return std::string("missing \"") + keys[k] + "\"";
        }
        if (!integerValue(item, keys[k], *targets[k])) {
            return std::string("\"") + keys[k] + "\" is not an integer";
        }
    }
    const cJSON *describe = cJSON_GetObjectItem(item, "describe");
    if (describe == nullptr) {
        return "missing \"describe\"";
    }
    if (!cJSON_IsString(describe) || describe->valuestring == nullptr) {
        return "\"describe\" is not a string";
    }
    e.describe = describe->valuestring;
    if (e.describe.size() >= kDescribeSize) {
        return "\"describe\" has " + std::to_string(e.describe.size()) + " bytes, at most " +
               std::to_string(kDescribeSize - 1) + " fit";
    }
    if (e.id < 0 || e.id > 255) {
        return "\"id\" " + std::to_string(e.id) + " is outside 0..255";
    }
    if (e.start < 0 || e.start >= kRawBytes) {
        return "\"start\" " + std::to_string(e.start) + " is outside 0..5";
    }
    // The NVMe conversion copies end - start bytes into the six raw bytes, so end 6 with start 0
    // fills all six; SATA values are read from raw[start..end] directly.
    const int maxEnd = p == Protocol::Nvme ? kRawBytes : kRawBytes - 1;
    if (e.end < 0 || e.end > maxEnd) {
        return "\"end\" " + std::to_string(e.end) + " is outside 0.." + std::to_string(maxEnd);
    }
    if (p == Protocol::Nvme) {
        const int copied = e.end > e.start ? e.end - e.start : 0;
        if (e.offset < 0 || e.offset + copied > kSmartDataSize) {
            return "\"offset\" " + std::to_string(e.offset) + " with " + std::to_string(copied) +
                   " bytes reaches past the 512-byte log page";
        }
    }
    return {};
}

} // namespace

namespace {

// What identifies the content of a configuration file without reading it: a file replaced or
// rewritten gets another inode, size or modification time.
struct FileIdentity {
    unsigned long long device = 0, inode = 0, size = 0;
    long long modifiedSec = 0, modifiedNsec = 0;
    bool operator==(const FileIdentity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedSec == o.modifiedSec &&
               modifiedNsec == o.modifiedNsec;
    }
};

bool identityOf(const char *path, FileIdentity &id)
{
    struct stat st {};
    if (::stat(path, &st) != 0) {
        return false;
    }
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.size = static_cast<unsigned long long>(st.st_size);
    id.modifiedSec = static_cast<long long>(st.st_mtime);
#ifndef _WIN32
    id.modifiedNsec = static_cast<long long>(st.st_mtim.tv_nsec);
#endif
    return true;
}

// Families loaded before, by file, family name and protocol: a process that rates many drives
// (a listing of 26) parses each configuration once, and again only when the file changes.
struct CachedFamily {
    std::string path;
    std::string smarttype;
    Protocol protocol;
    FileIdentity identity;
    std::vector<ConfEntry> entries;
};

std::mutex cacheMutex;
std::vector<CachedFamily> familyCache;

} // namespace

int loadFamily(const char *path, const char *smarttype, Protocol p, std::vector<ConfEntry> &entries)
{
    const std::string type = smarttype != nullptr ? smarttype : "";
    FileIdentity before;
    const bool identified = path != nullptr && identityOf(path, before);
    if (identified) {
        std::lock_guard<std::mutex> lock(cacheMutex);
        for (const CachedFamily &c : familyCache) {
            if (c.path == path && c.smarttype == type && c.protocol == p && c.identity == before) {
                entries = c.entries;
                return ST_OK;
            }
        }
    }
    std::string text;
    if (path == nullptr || !readWholeFile(path, text)) {
        ostra::log_error("open conf file: %s ,error!\n", path != nullptr ? path : "(null)");
        return ERR_NOT_SUPPORTED;
    }
    const int status = loadFamilyFromText(text, path, smarttype, p, entries);
    FileIdentity after;
    // Kept only when the file did not change while it was read; failures are never kept, so that
    // each call logs its own line.
    if (status == ST_OK && identified && identityOf(path, after) && after == before) {
        std::lock_guard<std::mutex> lock(cacheMutex);
        constexpr std::size_t kMaxCached = 16;
        if (familyCache.size() >= kMaxCached) {
            familyCache.erase(familyCache.begin());
        }
        familyCache.push_back({path, type, p, before, entries});
    }
    return status;
}

int loadFamilyFromText(const std::string &text, const char *path, const char *smarttype, Protocol p,
                       std::vector<ConfEntry> &entries)
{
    cJSON *root = cJSON_Parse(text.c_str());
    if (root == nullptr) {
        ostra::log_error("get cJSON_Parse error!\n");
        return ERR_NOT_SUPPORTED;
    }
    const cJSON *family = smarttype != nullptr ? cJSON_GetObjectItem(root, smarttype) : nullptr;
    if (family == nullptr) {
        family = cJSON_GetObjectItem(root, "normal");
    }
    if (family == nullptr) {
        cJSON_Delete(root);
        ostra::log_error("get smarttype : %s error, and normal not found!\n", smarttype != nullptr ? smarttype : "");
        return ERR_NOT_SUPPORTED;
    }

    const std::string familyName = family->string != nullptr ? family->string : "";
    std::string reason;
    int badEntry = -1;
    // A SATA family may be as long as it likes: the analysis clamps the rows it gives to the table.
    // The NVMe conversion needs a slot per entry.
    if (!cJSON_IsArray(family)) {
        reason = "the family is not an array of entries";
    } else if (p == Protocol::Nvme && cJSON_GetArraySize(family) > kNvmeSlots) {
        badEntry = kNvmeSlots;
        reason = "more than " + std::to_string(kNvmeSlots) + " entries";
    } else {
        const int size = cJSON_GetArraySize(family);
        for (int i = 0; i < size && reason.empty(); ++i) {
            ConfEntry e;
            reason = checkEntry(cJSON_GetArrayItem(family, i), p, e);
            if (reason.empty()) {
                entries.push_back(std::move(e));
            } else {
                badEntry = i;
            }
        }
    }
    cJSON_Delete(root);
    if (!reason.empty()) {
        entries.clear();
        ostra::log_error("smart configuration %s, family \"%s\", entry %d: %s; configuration refused", path,
                         familyName.c_str(), badEntry, reason.c_str());
        return ERR_NOT_SUPPORTED;
    }
    if (p == Protocol::Nvme && entries.size() > static_cast<std::size_t>(kAttributeSlots)) {
        // The synthesized table has room for them, but the analysis reads the ATA layout's 30 slots.
        ostra::log_warning("smart configuration %s, family \"%s\": %zu entries, only the first %d are read", path,
                           familyName.c_str(), entries.size(), kAttributeSlots);
    }
    return ST_OK;
}

namespace {

// The value of raw[start..end] as the analysis reads it: little-endian, with shift counts taken
// modulo the width of the arithmetic. Bytes past the six raw bytes read as the zero that follows
// them in the synthesized NVMe table.
template <typename T> T rangeValue(const uint8_t *raw, int start, int end)
{
    const int len = end >= start ? end - start + 1 : end - start - 1;
    const int bits = static_cast<int>(sizeof(T) * 8);
    T sum = 0;
    for (int j = 0; j < len; ++j) {
        const int index = start + j;
        const T byte = index < kRawBytes ? raw[index] : 0;
        sum += static_cast<T>(byte << ((8 * j) % bits));
    }
    return sum;
}

void fillRowFromSlot(SmartAttr &row, const uint8_t *slot)
{
    row.id = slot[0];
    row.flagL = slot[1];
    row.flagH = slot[2];
    row.attribute = slot[3];
    row.worst = slot[4];
    std::memcpy(row.raw, slot + 5, kRawBytes);
}

void analyse(const uint8_t *table, SmartInfo *out, const std::vector<ConfEntry> &entries, Protocol p)
{
    const Special &special = specialOf(p);
    std::memset(out, 0, sizeof(*out));
    out->remainLife = -1;
    out->tempeaure = -1;
    out->healthState = HEALTH_UNKNOWN;
    std::vector<bool> used(entries.size(), false);
    bool temperatureFound = false;
    bool primaryTemperatureFound = false;
    bool rowsDropped = false;
    int n = 0;

    auto nextRow = [&]() -> SmartAttr * {
        if (n >= OSTRA_MAX_SMART_ATTRS) {
            rowsDropped = true;
            return nullptr;
        }
        return &out->attrs[n++];
    };

    for (int s = 0; s < kAttributeSlots; ++s) {
        const uint8_t *slot = table + kFirstSlot + kSlotSize * s;
        if (slot[0] == 0) {
            continue;
        }
        bool matched = false;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const ConfEntry &e = entries[k];
            if (e.id != slot[0] || used[k]) {
                continue;
            }
            used[k] = true;
            matched = true;
            SmartAttr *row = nextRow();
            if (row == nullptr) {
                continue;
            }
            fillRowFromSlot(*row, slot);
            ostra::copyField(row->describe, e.describe.c_str());
            const bool primaryTemperature = e.describe == special.temperature;
            const bool fallbackTemperature =
                !primaryTemperatureFound && !e.describe.empty() && e.describe == special.fallbackTemperature;
            if (primaryTemperature || fallbackTemperature) {
                out->tempeaure = static_cast<int32_t>(rangeValue<uint32_t>(row->raw, e.start, e.end));
                temperatureFound = true;
                primaryTemperatureFound = primaryTemperatureFound || primaryTemperature;
            }
            if (e.describe == special.life) {
                // Unsigned, so that any raw value wraps as 32-bit arithmetic does instead of overflowing.
                out->remainLife = static_cast<int32_t>(100u - rangeValue<uint32_t>(row->raw, e.start, e.end));
                out->healthState =
                    out->remainLife >= 80 ? HEALTH_WELL : (out->remainLife >= 60 ? HEALTH_NORMAL : HEALTH_WARNING);
            }
            row->rawValue = rangeValue<uint64_t>(row->raw, e.start, e.end);
        }
        if (!matched) {
            SmartAttr *row = nextRow();
            if (row == nullptr) {
                continue;
            }
            fillRowFromSlot(*row, slot);
            ostra::copyField(row->describe, special.unknown);
            row->rawValue = rangeValue<uint64_t>(row->raw, 0, kRawBytes - 1);
        }
    }
    out->attrCount = n;
    if (rowsDropped) {
        ostra::log_warning("S.M.A.R.T. data gives more than %d rows; the rest are left out", OSTRA_MAX_SMART_ATTRS);
    }
    if (p == Protocol::Nvme) {
        if (temperatureFound) {
            // The log page reports kelvin; unsigned for the same reason as the life value.
            out->tempeaure = static_cast<int32_t>(static_cast<uint32_t>(out->tempeaure) - 273u);
        }
        ostra::log_info("smartinfo->tempeaure:%d\n", out->tempeaure);
        ostra::log_info("smartinfo->remainLife:%d\n", out->remainLife);
    }
}

// Lays the configured fields of the NVMe health log out as ATA attribute slots, so that one
// analysis serves both protocols.
void synthesizeTable(const uint8_t *logPage, const std::vector<ConfEntry> &entries, uint8_t *table)
{
    std::memset(table, 0, kSmartDataSize);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ConfEntry &e = entries[i];
        uint8_t *slot = table + kFirstSlot + kSlotSize * i;
        slot[0] = static_cast<uint8_t>(e.id & 0xFF);
        const int copied = e.end - e.start; // end - start, not end - start + 1: "end" 2 takes two bytes
        if (copied > 0) {
            std::memcpy(slot + 5, logPage + e.offset, static_cast<std::size_t>(copied));
        }
    }
}

} // namespace

void analyseSata(const uint8_t *buf, SmartInfo *out, const std::vector<ConfEntry> &entries)
{
    analyse(buf, out, entries, Protocol::Sata);
}

void analyseNvme(uint8_t *buf, SmartInfo *out, const std::vector<ConfEntry> &entries)
{
    const bool criticalWarning = (buf[0] & kNvmeCriticalWarningBits) != 0;
    uint8_t psmart[kSmartDataSize];
    synthesizeTable(buf, entries, psmart);
    // Callers read the synthesized table afterwards (the maker check looks at its bytes 400-408).
    std::memcpy(buf, psmart, kSmartDataSize);
    analyse(buf, out, entries, Protocol::Nvme);
    if (criticalWarning) {
        // A drive that reports itself failing is never shown as healthy, however much life it has left.
        out->healthState = HEALTH_WARNING;
    }
}

} // namespace ostra::smart

using ostra::smart::ConfEntry;
using ostra::smart::kSmartDataSize;
using ostra::smart::loadFamily;
using ostra::smart::Protocol;

extern "C" {

OSTRA_API int ostra_opsata_analyse_smart_data_withconf(const unsigned char *buf, SmartInfo *out,
                                                       const char *conffilepath, const char *smarttype)
{
    if (buf == nullptr || out == nullptr) {
        return ERR_NULL_ARG;
    }
    std::vector<ConfEntry> entries;
    const int status = loadFamily(conffilepath, smarttype, Protocol::Sata, entries);
    if (status != ST_OK) {
        return status;
    }
    ostra::smart::analyseSata(buf, out, entries);
    return ST_OK;
}

OSTRA_API int ostra_opnvme_analyse_smart_data_withconf(unsigned char *buf, SmartInfo *out, const char *conffilepath,
                                                       const char *smarttype)
{
    if (buf == nullptr || out == nullptr) {
        return ERR_NULL_ARG;
    }
    std::vector<ConfEntry> entries;
    const int status = loadFamily(conffilepath, smarttype, Protocol::Nvme, entries);
    if (status != ST_OK) {
        return status;
    }
    ostra::smart::analyseNvme(buf, out, entries);
    return ST_OK;
}

OSTRA_API int ostra_analyse_smart_data_withdescribe(int type, unsigned char *buf, SmartInfo *out,
                                                    const char *conffilepath, const char *smarttype)
{
    switch (type) {
    case BUS_SATA:
        return ostra_opsata_analyse_smart_data_withconf(buf, out, conffilepath, smarttype);
    case BUS_NVME:
        return ostra_opnvme_analyse_smart_data_withconf(buf, out, conffilepath, smarttype);
    case BUS_USB2SATA:
    case BUS_USB2NVME:
        return ERR_NOT_SUPPORTED;
    default:
        return ST_OK;
    }
}

OSTRA_API int ostra_opsata_analyse_smart_data(const unsigned char *src, unsigned char *dst)
{
    if (src == nullptr || dst == nullptr) {
        return ERR_NULL_ARG;
    }
    std::memmove(dst, src, kSmartDataSize);
    return ST_OK;
}

OSTRA_API int ostra_opnvme_analyse_getlogpage(const unsigned char *src, unsigned char *dst)
{
    if (src == nullptr || dst == nullptr) {
        return ERR_NULL_ARG;
    }
    std::memmove(dst, src, kSmartDataSize);
    return ST_OK;
}

OSTRA_API int ostra_get_smartinfo(void)
{
    return ERR_NOT_SUPPORTED;
}

OSTRA_API int ostra_get_smartinfo_sata(void)
{
    return ERR_NOT_SUPPORTED;
}

OSTRA_API int ostra_get_smartinfo_nvme(void)
{
    return ERR_NOT_SUPPORTED;
}

OSTRA_API int ostra_get_smartinfo_usb2sata(void)
{
    return ERR_NOT_SUPPORTED;
}

OSTRA_API int ostra_get_smartinfo_usb2nvme(void)
{
    return ERR_NOT_SUPPORTED;
}

} // extern "C"
