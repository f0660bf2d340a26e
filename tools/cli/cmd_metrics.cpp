// SPDX-License-Identifier: GPL-3.0-or-later
// metrics [--out FILE]: every listed drive's health in the Prometheus text exposition format, for
// node exporter's textfile collector. Every series carries the labels people search a drive by
// (device, model, serial, firmware, bus); a drive that could not be read is there with up 0 and
// the reason. Figures follow Prometheus' naming rules: base units (seconds, bytes, ratios),
// counters end in _total.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "cli.h"
#include "platform.h"

namespace cli {

namespace {

// One metric family: its samples are printed together, after the HELP and TYPE lines, as the
// format requires.
struct Family {
    std::string name;
    const char *type; // "gauge" or "counter"
    std::string help;
    std::vector<std::string> samples; // "{labels} value"
};

std::string escapeLabel(const std::string &value)
{
    std::string escaped;
    for (const char c : value) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

using Labels = std::vector<std::pair<std::string, std::string>>;

std::string labelText(const Labels &labels)
{
    if (labels.empty()) {
        return {};
    }
    std::string text = "{";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        text += (i > 0 ? "," : "") + labels[i].first + "=\"" + escapeLabel(labels[i].second) + "\"";
    }
    return text + "}";
}

std::string number(double value)
{
    char buf[64];
    // Whole numbers (counters scaled to bytes or seconds) in full, fractions without binary noise.
    if (value == std::floor(value) && std::fabs(value) < 1e18) {
        std::snprintf(buf, sizeof(buf), "%.0f", value);
    } else {
        std::snprintf(buf, sizeof(buf), "%.15g", value);
    }
    return buf;
}

std::string number(uint64_t value)
{
    return std::to_string(value);
}

class Exposition {
public:
    Family &family(const std::string &name, const char *type, const std::string &help)
    {
        for (auto &f : families_) {
            if (f.name == name) {
                return f;
            }
        }
        families_.push_back({name, type, help, {}});
        return families_.back();
    }
    void add(const std::string &name, const char *type, const std::string &help, const Labels &labels,
             const std::string &value)
    {
        family(name, type, help).samples.push_back(labelText(labels) + " " + value);
    }
    std::string text() const
    {
        std::string text;
        for (const auto &f : families_) {
            if (f.samples.empty()) {
                continue;
            }
            text += "# HELP " + f.name + " " + f.help + "\n# TYPE " + f.name + " " + f.type + "\n";
            for (const auto &s : f.samples) {
                text += f.name + s + "\n";
            }
        }
        return text;
    }

private:
    std::vector<Family> families_;
};

uint64_t littleEndian(const unsigned char *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// A 128-bit counter of the NVMe health log as a double (exact up to 2^53, close beyond).
double counter128(const unsigned char *p)
{
    return static_cast<double>(littleEndian(p + 8, 8)) * 18446744073709551616.0 +
           static_cast<double>(littleEndian(p, 8));
}

// The NVMe critical-warning bits, by their meaning in the health log.
struct WarningBit {
    int bit;
    const char *name;
};
const WarningBit kCriticalWarnings[] = {
    {0, "spare_below_threshold"},  {1, "temperature"},   {2, "reliability_degraded"}, {3, "read_only"},
    {4, "volatile_backup_failed"}, {5, "pmr_read_only"},
};

// A SATA attribute the family names, by its description in the configuration file.
const SmartAttr *namedAttribute(const SmartInfo &smart, const char *const (&names)[2])
{
    const int count = std::min(smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    for (const char *name : names) {
        for (int i = 0; name != nullptr && i < count; ++i) {
            if (trimmed(smart.attrs[i].describe) == name) {
                return &smart.attrs[i];
            }
        }
    }
    return nullptr;
}

Labels driveLabels(const DriveReport &r)
{
    const char *bus = r.busKnown ? busName(r.ssd.busType) : nullptr;
    const auto field = [&](const std::string &text) { return r.identityKnown ? text : std::string(); };
    return {{"device", trimmed(r.disk.diskPath)},
            {"model", field(trimmed(r.ssd.identifyInfo.mn))},
            {"serial", field(trimmed(r.ssd.identifyInfo.sn))},
            {"firmware", field(trimmed(r.ssd.identifyInfo.fw))},
            {"bus", bus != nullptr ? bus : "unknown"}};
}

Labels with(Labels labels, const std::string &name, const std::string &value)
{
    labels.emplace_back(name, value);
    return labels;
}

void addNvmeFigures(Exposition &e, const Labels &l, const unsigned char *log)
{
    const unsigned warning = log[0];
    for (const auto &w : kCriticalWarnings) {
        e.add("tarnwell_drive_critical_warning", "gauge",
              "NVMe critical-warning bit of the health log (1 set, 0 clear)", with(l, "warning", w.name),
              number(static_cast<uint64_t>((warning >> w.bit) & 1U)));
    }
    e.add("tarnwell_drive_available_spare_ratio", "gauge", "NVMe available spare capacity (0 to 1)", l,
          number(log[3] / 100.0));
    e.add("tarnwell_drive_available_spare_threshold_ratio", "gauge", "NVMe available spare threshold (0 to 1)", l,
          number(log[4] / 100.0));
    e.add("tarnwell_drive_life_used_ratio", "gauge",
          "NVMe estimate of the life used (0 to 1 and beyond when the rated life is exceeded)", l,
          number(log[5] / 100.0));
    // Data units are thousands of 512-byte units.
    e.add("tarnwell_drive_data_read_bytes_total", "counter", "Data read by the host (NVMe data units)", l,
          number(counter128(log + 32) * 512000.0));
    e.add("tarnwell_drive_data_written_bytes_total", "counter", "Data written by the host (NVMe data units)", l,
          number(counter128(log + 48) * 512000.0));
    e.add("tarnwell_drive_power_cycles_total", "counter", "Power cycles", l, number(counter128(log + 112)));
    e.add("tarnwell_drive_power_on_seconds_total", "counter", "Power-on time (counted in hours by the drive)", l,
          number(counter128(log + 128) * 3600.0));
    e.add("tarnwell_drive_unsafe_shutdowns_total", "counter", "Shutdowns without notice to the drive", l,
          number(counter128(log + 144)));
    e.add("tarnwell_drive_media_errors_total", "counter", "Unrecovered media and data-integrity errors", l,
          number(counter128(log + 160)));
    e.add("tarnwell_drive_error_log_entries_total", "counter", "Entries of the drive's error information log", l,
          number(counter128(log + 176)));
}

void addSataFigures(Exposition &e, const Labels &l, const SmartInfo &smart)
{
    struct Named {
        const char *metric;
        const char *type;
        const char *help;
        const char *names[2]; // the family's descriptions, the first one found counts
        double scale;
    };
    const Named named[] = {
        {"tarnwell_drive_power_on_seconds_total",
         "counter",
         "Power-on time (counted in hours by the drive)",
         {"Power-On Hours"},
         3600.0},
        {"tarnwell_drive_power_cycles_total", "counter", "Power cycles", {"Power Cycle Count"}, 1.0},
        {"tarnwell_drive_unsafe_shutdowns_total",
         "counter",
         "Shutdowns without notice to the drive",
         {"Unsafe Shutdown Count", "Unexpected Power Loss Count"},
         1.0},
        {"tarnwell_drive_reallocated_sectors",
         "gauge",
         "Sectors the drive has replaced by spare ones",
         {"Reallocated Sectors Count"},
         1.0},
        {"tarnwell_drive_pending_sectors",
         "gauge",
         "Sectors waiting to be replaced after a read failure",
         {"Current Pending Sector Count"},
         1.0},
        {"tarnwell_drive_offline_uncorrectable_sectors",
         "gauge",
         "Sectors the drive could not correct in its off-line scan",
         {"Offline Uncorrectable Sector Count"},
         1.0},
        {"tarnwell_drive_reported_uncorrectable_errors_total",
         "counter",
         "Errors the drive could not correct",
         {"Reported Uncorrectable Errors"},
         1.0},
    };
    for (const auto &n : named) {
        if (const SmartAttr *a = namedAttribute(smart, n.names)) {
            const std::string value = n.scale == 1.0 ? number(static_cast<uint64_t>(a->rawValue))
                                                     : number(static_cast<double>(a->rawValue) * n.scale);
            e.add(n.metric, n.type, n.help, l, value);
        }
    }
}

void addAttributes(Exposition &e, const Labels &l, const SmartInfo &smart, bool sata)
{
    // Two rows with the same identifier and description would be one series twice, which makes
    // node exporter drop the whole file: the first one counts.
    std::set<std::pair<int, std::string>> seen;
    const int count = std::min(smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    for (int i = 0; i < count; ++i) {
        const SmartAttr &a = smart.attrs[i];
        const std::string describe = trimmed(a.describe);
        if (!seen.insert({a.id, describe}).second) {
            continue;
        }
        const Labels al = with(with(l, "id", std::to_string(a.id)), "attribute", describe);
        if (sata) {
            e.add("tarnwell_drive_smart_attribute_value", "gauge", "S.M.A.R.T. attribute's current normalised value",
                  al, number(static_cast<uint64_t>(a.attribute)));
            e.add("tarnwell_drive_smart_attribute_worst", "gauge", "S.M.A.R.T. attribute's worst normalised value", al,
                  number(static_cast<uint64_t>(a.worst)));
        }
        e.add("tarnwell_drive_smart_attribute_raw", "gauge",
              "S.M.A.R.T. attribute's raw value (the bytes the drive family names)", al,
              number(static_cast<uint64_t>(a.rawValue)));
    }
}

void addDrive(Exposition &e, const DriveReport &r)
{
    const Labels l = driveLabels(r);
    e.add("tarnwell_drive_up", "gauge", "Whether the drive could be read (1) or not (0)", l,
          r.failure.failed() ? "0" : "1");
    if (r.failure.failed()) {
        e.add("tarnwell_drive_read_error", "gauge", "A drive that could not be read, with the reason",
              with(l, "reason", failureText(r.failure)), "1");
        return;
    }
    e.add("tarnwell_drive_smart_available", "gauge", "Whether the drive's S.M.A.R.T. data could be read", l,
          r.smartKnown ? "1" : "0");
    if (!r.smartKnown) {
        return;
    }
    const SmartInfo &s = r.smart;
    for (const int state : {HEALTH_WELL, HEALTH_NORMAL, HEALTH_WARNING, HEALTH_UNKNOWN}) {
        e.add("tarnwell_drive_health", "gauge", "The drive's health rating: 1 for its state, 0 for the others",
              with(l, "state", healthName(state)), s.healthState == state ? "1" : "0");
    }
    if (s.healthState != HEALTH_UNKNOWN) {
        e.add("tarnwell_drive_remaining_life_ratio", "gauge", "Remaining life (1 new, 0 the rated life used up)", l,
              number(s.remainLife / 100.0));
    }
    if (s.tempeaure != -1) {
        e.add("tarnwell_drive_temperature_celsius", "gauge", "Temperature", l,
              number(static_cast<double>(s.tempeaure)));
    }
    if (core::protocolOf(r.ssd.busType) == BUS_NVME) {
        addNvmeFigures(e, l, r.smartData);
    } else {
        addSataFigures(e, l, s);
    }
    addAttributes(e, l, s, core::protocolOf(r.ssd.busType) == BUS_SATA);
}

} // namespace

int cmdMetrics(const Options &options, const Args &args)
{
    std::string outPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size() && !args[i + 1].empty() && outPath.empty()) {
            outPath = args[++i];
        } else {
            std::fprintf(stderr, "tarnwell-cli: metrics: usage: metrics [--out FILE]\n");
            return kExitUsage;
        }
    }
    if (options.json) {
        std::fprintf(stderr, "tarnwell-cli: metrics writes the Prometheus text format; --json does not apply\n");
        return kExitUsage;
    }
    if (!outPath.empty()) {
        // Refused before the drives are read: a folder or a device is never replaced.
        const std::string why = notRegularFile(outPath);
        if (!why.empty()) {
            std::fprintf(stderr, "tarnwell-cli: metrics: %s\n", why.c_str());
            return kExitUsage;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    Exposition e;
    std::vector<DiskInfo> disks;
    int status = ST_OK;
    const bool listed = listDrives(disks, &status);
    std::vector<DriveReport> reports;
    reports.reserve(disks.size());
    for (const auto &d : disks) {
        reports.push_back(readDrive(d));
    }
    for (const auto &r : reports) {
        addDrive(e, r);
    }
    hintAboutRights(reports);
    e.add("tarnwell_scrape_success", "gauge", "Whether the drive list could be read (1) or not (0)", {},
          listed ? "1" : "0");
    if (!listed) {
        Failure f;
        f.status = status;
        f.step = "the drive list";
        e.add("tarnwell_scrape_error", "gauge", "Why the drive list could not be read", {{"reason", failureText(f)}},
              "1");
        std::fprintf(stderr, "tarnwell-cli: %s\n", failureText(f).c_str());
    }
    e.add("tarnwell_drives", "gauge", "Drives listed", {}, number(static_cast<uint64_t>(reports.size())));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    e.add("tarnwell_scrape_duration_seconds", "gauge", "How long reading the drives took", {}, number(took.count()));

    const std::string text = e.text();
    if (outPath.empty()) {
        std::fputs(text.c_str(), out());
    } else {
        std::string why;
        if (!platform::replaceFile(outPath, text, why)) {
            std::fprintf(stderr, "tarnwell-cli: metrics: %s\n", why.c_str());
            return kExitFailed;
        }
    }
    // Drives that could not be read are part of the metrics (tarnwell_drive_up 0); only a failed
    // drive list fails the command.
    return listed ? kExitOk : kExitFailed;
}

} // namespace cli
