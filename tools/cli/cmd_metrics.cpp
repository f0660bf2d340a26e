// SPDX-License-Identifier: GPL-3.0-or-later
// metrics [--out FILE]: every listed drive's health in the Prometheus text exposition format, for
// node exporter's textfile collector. Every series is keyed by the drive's stable name ("drive":
// its WWN, else its model and serial) and its device node, so that a firmware update starts no
// new series and a renamed device keeps its drive; tarnwell_drive_info carries the rest of the
// identity (model, serial, firmware, bus, WWN) for joins. A drive that could not be read is there
// with up 0 and the reason. Figures follow Prometheus' naming rules: base units (seconds, bytes,
// ratios), counters end in _total.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "cli.h"
#include "tarnwell_version.h"
#include "drive_figures.h"
#include "forecast.h"
#include "history.h"
#include "nvme_health_log.h"
#include "platform.h"
#include "selftest.h"

namespace cli {

namespace {

// One metric family: its samples are printed together, after the HELP and TYPE lines, as the
// format requires.
struct Family {
    std::string name;
    // Kept as a pointer, not a copy, so it must outlive the family; the callers here pass string
    // literals.
    const char *type; // "gauge" or "counter"
    std::string help;
    // A sample without labels starts with the space before its value, so the name can be put in
    // front of it as it is.
    std::vector<std::string> samples; // "{labels} value"
};

// Backslash, quote and line feed are the three characters the format wants escaped in label
// values. Handling one character at a time keeps added backslashes from being escaped again: a"b
// becomes a\"b.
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
    // Without labels the braces are left out too, which gives lines such as "tarnwell_drives 3".
    if (labels.empty()) {
        return {};
    }
    std::string text = "{";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        text += (i > 0 ? "," : "") + labels[i].first + "=\"" + escapeLabel(labels[i].second) + "\"";
    }
    return text + "}";
}

// Ratios, temperatures and durations; counters are printed from their exact integers or decimal texts.
std::string number(double value)
{
    char buf[64];
    // Whole numbers in full, fractions without binary noise.
    if (value == std::floor(value) && std::fabs(value) < 1e18) {
        std::snprintf(buf, sizeof(buf), "%.0f", value);
    } else {
        // 15 significant digits print 0.29 as 0.29, where 17 would show 0.28999999999999998.
        std::snprintf(buf, sizeof(buf), "%.15g", value);
    }
    return buf;
}

// Keeps 64-bit counters exact where a double would round above 2^53. Callers cast their argument
// to choose an overload, as a plain int would be ambiguous between the two.
std::string number(uint64_t value)
{
    return std::to_string(value);
}

// Collects samples by metric name and renders them at the end. Drives are added one after another,
// but the format wants the samples of a metric together, so nothing can be printed while drives
// are still being added. Families appear in the order of their first use.
class Exposition {
public:
    // Finds the family or creates it. For a known name the type and help of the first call stay
    // and the new ones are ignored. The reference points into the vector and is valid only until
    // another family is added; add uses it at once.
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
            // A family without samples would leave HELP and TYPE lines with nothing below them.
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

// The NVMe critical-warning bits, by their meaning in the health log.
struct WarningBit {
    int bit;
    const char *name;
};
const WarningBit kCriticalWarnings[] = {
    {0, "spare_below_threshold"},  {1, "temperature"},   {2, "reliability_degraded"}, {3, "read_only"},
    {4, "volatile_backup_failed"}, {5, "pmr_read_only"},
};

// The world wide name of the identify data; "" for none (all zeros).
std::string wwnOf(const DriveReport &r)
{
    const std::string wwn = r.identityKnown ? trimmed(r.ssd.identifyInfo.wwn) : std::string();
    return wwn.find_first_not_of('0') != std::string::npos ? wwn : std::string();
}

// What stays with the drive: its WWN, else its model and serial; for a drive whose identity could
// not be read, its by-id name, else its device node.
std::string stableDrive(const DriveReport &r, const DriveNames &names)
{
    const std::string wwn = wwnOf(r);
    if (!wwn.empty()) {
        return "wwn-" + wwn;
    }
    if (r.identityKnown) {
        return trimmed(r.ssd.identifyInfo.mn) + "_" + trimmed(r.ssd.identifyInfo.sn);
    }
    return !names.stable.empty() ? names.stable : names.device;
}

// The labels of each drive. Two drives that report the same identity (a serial left blank, a
// cloned identify) would make the same series twice, and node exporter drops a file with a series
// twice: the second and later ones also carry their device in "drive".
std::vector<Labels> driveLabels(const std::vector<DriveReport> &reports)
{
    std::vector<Labels> labels;
    std::set<std::string> taken;
    for (const DriveReport &r : reports) {
        const DriveNames names = driveNames(r.disk);
        std::string drive = stableDrive(r, names);
        if (!taken.insert(drive).second) {
            drive += "@" + names.device;
            taken.insert(drive);
        }
        labels.push_back({{"drive", drive}, {"device", names.device}});
    }
    return labels;
}

// Takes the labels by value, so the caller's base set is unchanged and can be extended again for
// the next sample.
Labels with(Labels labels, const std::string &name, const std::string &value)
{
    labels.emplace_back(name, value);
    return labels;
}

constexpr uint64_t kDataUnitBytes = 512000; // a data unit is a thousand 512-byte units

void addNvmeFigures(Exposition &e, const Labels &l, const DriveReport &r, const core::DriveFigures &f)
{
    const unsigned char *log = r.smartData;
    const unsigned warning = log[core::nvmelog::kCriticalWarning];
    for (const auto &w : kCriticalWarnings) {
        e.add("tarnwell_drive_critical_warning", "gauge",
              "NVMe critical-warning bit of the health log (1 set, 0 clear)", with(l, "warning", w.name),
              number(static_cast<uint64_t>((warning >> w.bit) & 1U)));
    }
    e.add("tarnwell_drive_available_spare_ratio", "gauge", "NVMe available spare capacity (0 to 1)", l,
          number(log[core::nvmelog::kAvailableSpare] / 100.0));
    e.add("tarnwell_drive_available_spare_threshold_ratio", "gauge", "NVMe available spare threshold (0 to 1)", l,
          number(log[core::nvmelog::kSpareThreshold] / 100.0));
    e.add("tarnwell_drive_life_used_ratio", "gauge",
          "NVMe estimate of the life used (0 to 1 and beyond when the rated life is exceeded)", l,
          number(log[core::nvmelog::kPercentageUsed] / 100.0));
    // The 128-bit counters in all their digits: a double would round them past 2^53.
    e.add("tarnwell_drive_data_read_bytes_total", "counter", "Data read by the host (NVMe data units)", l,
          core::decimal128Times(log + core::nvmelog::kDataUnitsRead, kDataUnitBytes));
    e.add("tarnwell_drive_data_written_bytes_total", "counter", "Data written by the host (NVMe data units)", l,
          core::decimal128Times(log + core::nvmelog::kDataUnitsWritten, kDataUnitBytes));
    e.add("tarnwell_drive_power_cycles_total", "counter", "Power cycles", l,
          core::decimal128(log + core::nvmelog::kPowerCycles));
    e.add("tarnwell_drive_power_on_seconds_total", "counter", "Power-on time (counted in hours by the drive)", l,
          core::decimal128Times(log + core::nvmelog::kPowerOnHours, 3600));
    e.add("tarnwell_drive_unsafe_shutdowns_total", "counter", "Shutdowns without notice to the drive", l,
          core::decimal128(log + core::nvmelog::kUnsafeShutdowns));
    e.add("tarnwell_drive_media_errors_total", "counter", "Unrecovered media and data-integrity errors", l,
          f.mediaErrorsText);
    e.add("tarnwell_drive_error_log_entries_total", "counter", "Errors the drive has logged in its error log", l,
          core::decimal128(log + core::nvmelog::kErrorEntries));
}

// The figures of a SATA drive by what its attributes mean (as the maker's configuration or the
// drive database names them), Device Statistics and the error log.
void addSataFigures(Exposition &e, const Labels &l, const core::DriveFigures &f)
{
    const struct {
        const char *metric;
        const char *type;
        const char *help;
        const std::optional<uint64_t> &value;
    } counts[] = {
        {"tarnwell_drive_power_cycles_total", "counter", "Power cycles", f.powerCycles},
        {"tarnwell_drive_unsafe_shutdowns_total", "counter", "Shutdowns without notice to the drive",
         f.unsafeShutdowns},
        {"tarnwell_drive_reallocated_sectors", "gauge", "Sectors the drive has replaced by spare ones",
         f.reallocatedSectors},
        {"tarnwell_drive_pending_sectors", "gauge", "Sectors waiting to be replaced after a read failure",
         f.pendingSectors},
        {"tarnwell_drive_offline_uncorrectable_sectors", "gauge",
         "Sectors the drive could not correct in its off-line scan", f.offlineUncorrectable},
        {"tarnwell_drive_reported_uncorrectable_errors_total", "counter", "Errors the drive could not correct",
         f.reportedUncorrectable},
        {"tarnwell_drive_command_timeouts_total", "counter", "Commands the drive did not finish in time",
         f.commandTimeouts},
        {"tarnwell_drive_error_log_entries_total", "counter", "Errors the drive has logged in its error log",
         f.errorLogEntries},
    };
    if (f.powerOnHours) {
        e.add("tarnwell_drive_power_on_seconds_total", "counter", "Power-on time (counted in hours by the drive)", l,
              core::decimalProduct(*f.powerOnHours, 3600));
    }
    for (const auto &c : counts) {
        if (c.value) {
            e.add(c.metric, c.type, c.help, l, number(*c.value));
        }
    }
    if (f.hostBytesWritten) {
        e.add("tarnwell_drive_host_written_bytes_total", "counter", "Data written by the host (SATA)", l,
              *f.hostBytesWritten);
    }
    if (f.hostBytesRead) {
        e.add("tarnwell_drive_host_read_bytes_total", "counter", "Data read by the host (SATA)", l, *f.hostBytesRead);
    }
}

// The attribute table of a SATA drive, keyed by the attribute's identifier; its name (which the
// drive database may give differently for another firmware) is in an info series of its own. An
// NVMe drive's health log has no attributes: its fields are figures of their own above.
void addAttributes(Exposition &e, const Labels &l, const DriveReport &r)
{
    const SmartInfo &smart = r.smart;
    // Two rows with the same identifier would be one series twice, which makes node exporter drop
    // the whole file: the first one counts.
    std::set<int> seen;
    const int count = std::min(smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    for (int i = 0; i < count; ++i) {
        const SmartAttr &a = smart.attrs[i];
        if (!seen.insert(a.id).second) {
            continue;
        }
        const Labels al = with(l, "id", std::to_string(a.id));
        e.add("tarnwell_drive_smart_attribute_info", "gauge",
              "S.M.A.R.T. attribute's name as the maker's configuration or the drive database gives it (always 1)",
              with(al, "attribute", trimmed(a.describe)), "1");
        e.add("tarnwell_drive_smart_attribute_value", "gauge", "S.M.A.R.T. attribute's current normalised value", al,
              number(static_cast<uint64_t>(a.attribute)));
        e.add("tarnwell_drive_smart_attribute_worst", "gauge", "S.M.A.R.T. attribute's worst normalised value", al,
              number(static_cast<uint64_t>(a.worst)));
        const std::size_t row = static_cast<std::size_t>(i);
        if (row < r.attributes.size() && r.attributes[row].threshold >= 0) {
            e.add("tarnwell_drive_smart_attribute_threshold", "gauge",
                  "S.M.A.R.T. attribute's threshold: at or below it the attribute has failed", al,
                  number(static_cast<uint64_t>(r.attributes[row].threshold)));
        }
        e.add("tarnwell_drive_smart_attribute_raw", "gauge",
              "S.M.A.R.T. attribute's raw value (decoded as the drive family's format says)", al,
              number(static_cast<uint64_t>(a.rawValue)));
    }
}

// The last self-test's result (1 for it, 0 for the others, labelled with its test), how much
// power-on time has passed since it, and a running test's progress.
void addSelfTest(Exposition &e, const Labels &l, const DriveReport &r, const core::DriveFigures &f)
{
    const core::SelfTestStatus s = core::selfTestStatusOf(r);
    if (!s.known) {
        return;
    }
    e.add("tarnwell_drive_self_test_running", "gauge", "Whether a self-test runs in the drive (1) or not (0)", l,
          s.running ? "1" : "0");
    if (s.running) {
        const char *test = core::selfTestKindName(s.runningKind);
        e.add("tarnwell_drive_self_test_progress_ratio", "gauge", "How far the running self-test is (0 to 1)",
              with(l, "test", test[0] != '\0' ? test : "unknown"), number(s.percentDone / 100.0));
    }
    const core::SelfTestEntry *last = s.last();
    if (last == nullptr) {
        return;
    }
    const char *test = core::selfTestKindName(last->kind);
    const Labels tl = with(l, "test", test[0] != '\0' ? test : "unknown");
    for (const core::SelfTestResult result : {core::SelfTestResult::Passed, core::SelfTestResult::Failed,
                                              core::SelfTestResult::Aborted, core::SelfTestResult::Interrupted}) {
        e.add("tarnwell_drive_self_test_last", "gauge",
              "The result of the drive's last self-test: 1 for its result, 0 for the others",
              with(tl, "result", core::selfTestResultName(result)), last->result == result ? "1" : "0");
    }
    if (f.powerOnHours && *f.powerOnHours >= last->powerOnHours) {
        e.add("tarnwell_drive_self_test_last_age_seconds", "gauge",
              "Power-on time since the drive's last self-test (the drive logs it in hours)", l,
              core::decimalProduct(*f.powerOnHours - last->powerOnHours, 3600));
    }
}

// The dates the drive's life reaches 10 % and 0 % at the rate of its kept history, when the
// forecast can say them.
void addForecast(Exposition &e, const Labels &l, const DriveReport &r, core::History *history)
{
    const std::string identity = core::driveIdentity(r);
    std::vector<core::Reading> readings;
    std::string error;
    if (history == nullptr || identity.empty() || !history->readings(identity, 0, readings, error)) {
        return;
    }
    const core::Forecast f = core::forecastWear(readings);
    if (f.status != core::ForecastStatus::Dated) {
        return;
    }
    const struct {
        const char *level;
        const char *bound;
        int64_t date;
    } dates[] = {{"10", "expected", f.date10}, {"10", "earliest", f.date10Early}, {"10", "latest", f.date10Late},
                 {"0", "expected", f.date0},   {"0", "earliest", f.date0Early},   {"0", "latest", f.date0Late}};
    for (const auto &d : dates) {
        if (d.date != 0) {
            e.add("tarnwell_drive_life_forecast_timestamp_seconds", "gauge",
                  "When the remaining life reaches the level (percent) at the rate of the drive's history",
                  with(with(l, "level", d.level), "bound", d.bound), number(static_cast<double>(d.date)));
        }
    }
}

// The drive's identity as one series, beside the stable keys of all the others.
void addDriveInfo(Exposition &e, const Labels &l, const DriveReport &r)
{
    const char *bus = r.busKnown ? busName(r.ssd.busType) : nullptr;
    const auto field = [&](const std::string &text) { return r.identityKnown ? text : std::string(); };
    Labels info = l;
    info.emplace_back("model", field(trimmed(r.ssd.identifyInfo.mn)));
    info.emplace_back("serial", field(trimmed(r.ssd.identifyInfo.sn)));
    info.emplace_back("firmware", field(trimmed(r.ssd.identifyInfo.fw)));
    info.emplace_back("bus", bus != nullptr ? bus : "unknown");
    info.emplace_back("wwn", wwnOf(r));
    info.emplace_back("by_id", driveNames(r.disk).stable);
    e.add("tarnwell_drive_info", "gauge", "The drive's identity (always 1): join on drive for its model and firmware",
          info, "1");
    e.add("tarnwell_drive_capacity_bytes", "gauge", "The drive's capacity", l, number(r.disk.diskSize));
}

void addDrive(Exposition &e, const DriveReport &r, const Labels &l, core::History *history)
{
    addDriveInfo(e, l, r);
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
    const core::HealthView view = core::healthOf(r);
    for (const core::Health state :
         {core::Health::Good, core::Health::Normal, core::Health::Warning, core::Health::Unknown}) {
        e.add("tarnwell_drive_health", "gauge", "The drive's health rating: 1 for its state, 0 for the others",
              with(l, "state", healthName(state)), view.health == state ? "1" : "0");
    }
    for (const core::SmartVerdict verdict :
         {core::SmartVerdict::Passed, core::SmartVerdict::Failing, core::SmartVerdict::Unknown}) {
        e.add("tarnwell_drive_smart_status", "gauge",
              "The drive's own S.M.A.R.T. verdict: 1 for its state, 0 for the others",
              with(l, "state", core::verdictName(verdict)), view.verdict == verdict ? "1" : "0");
    }
    // Two reasons of one code differ by their attribute; the same one twice would be one series twice.
    std::set<std::pair<std::string, int>> reasons;
    for (const core::HealthReason &reason : view.reasons) {
        const std::string name = core::healthReasonName(reason.code);
        if (!reasons.insert({name, reason.attribute}).second) {
            continue;
        }
        Labels rl = with(l, "reason", name);
        if (reason.attribute != 0) {
            rl = with(rl, "id", std::to_string(reason.attribute));
        }
        e.add("tarnwell_drive_health_reason", "gauge", "A reason for the drive's health rating (1 while it holds)", rl,
              "1");
    }
    if (lifeKnown(r, view)) {
        e.add("tarnwell_drive_remaining_life_ratio", "gauge", "Remaining life (1 new, 0 the rated life used up)", l,
              number(view.remainingLife / 100.0));
        e.add("tarnwell_drive_life_source", "gauge", "Where the remaining life comes from (1 for the source)",
              with(l, "source", core::lifeSourceName(view.lifeSource)), "1");
    }
    if (view.temperature != -1) {
        e.add("tarnwell_drive_temperature_celsius", "gauge", "Temperature", l,
              number(static_cast<double>(view.temperature)));
    }
    e.add("tarnwell_drive_temperature_warning_celsius", "gauge",
          "The temperature above which the drive is too warm: the NVMe controller's own, else the default", l,
          number(static_cast<double>(view.warningTemperature)));
    const core::DriveFigures figures = core::figuresOf(r);
    const bool nvme = core::protocolOf(r.ssd.busType) == BUS_NVME;
    if (nvme) {
        addNvmeFigures(e, l, r, figures);
    } else {
        addSataFigures(e, l, figures);
    }
    addSelfTest(e, l, r, figures);
    if (core::protocolOf(r.ssd.busType) == BUS_SATA) {
        addAttributes(e, l, r);
    }
    addForecast(e, l, r, history);
}

} // namespace

int cmdMetrics(const Options &options, const Args &args)
{
    ParsedArgs parsed;
    if (const int bad = parseArgs("metrics", args,
                                  {{"out", "FILE", "replace FILE atomically instead of writing to standard output"},
                                   {"history", "FILE", "the drive history the forecast is read from"}},
                                  parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    const std::string outPath = parsed.value("out");
    const std::string historyPath = parsed.value("history");
    if (!parsed.positional.empty() || parsed.count("out") > 1 || parsed.count("history") > 1 ||
        (parsed.has("out") && outPath.empty()) || (parsed.has("history") && historyPath.empty())) {
        say("metrics: usage: metrics [--out FILE] [--history FILE]");
        return kExitUsage;
    }
    if (options.json) {
        say("metrics writes the Prometheus text format; --json does not apply");
        return kExitUsage;
    }
    if (!outPath.empty()) {
        // Refused before the drives are read: a folder or a device is never replaced.
        const std::string why = notRegularFile(outPath);
        if (!why.empty()) {
            say("metrics: %s", why.c_str());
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
    // The forecast comes from the kept history, when there is one: read only, and its absence or
    // damage costs only the forecast series.
    std::unique_ptr<core::History> history;
    if (core::historyAvailable()) {
        const std::string path = historyPath.empty() ? defaultHistoryPath() : historyPath;
        std::error_code ec;
        core::OpenReport report;
        if (!path.empty() && std::filesystem::exists(path, ec)) {
            history = core::History::openReadOnly(path, report);
            if (history == nullptr) {
                note("metrics: no forecast: %s", report.error.c_str());
            }
        } else if (!historyPath.empty()) {
            note("metrics: no forecast: there is no history %s", path.c_str());
        }
    }
    const std::vector<Labels> labels = driveLabels(reports);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        addDrive(e, reports[i], labels[i], history.get());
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
        say("%s", failureText(f).c_str());
    }
    e.add("tarnwell_drives", "gauge", "Drives listed", {}, number(static_cast<uint64_t>(reports.size())));
    e.add("tarnwell_build_info", "gauge", "The release of tarnwell-cli that wrote the metrics (always 1)",
          {{"version", TARNWELL_VERSION}}, "1");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    e.add("tarnwell_scrape_duration_seconds", "gauge", "How long reading the drives took", {}, number(took.count()));

    const std::string text = e.text();
    if (outPath.empty()) {
        std::fputs(text.c_str(), out());
    } else {
        std::string why;
        if (!platform::replaceFile(outPath, text, why)) {
            say("metrics: %s", why.c_str());
            return kExitFailed;
        }
    }
    // Drives that could not be read are part of the metrics (tarnwell_drive_up 0); only a failed
    // drive list fails the command.
    return listed ? kExitOk : kExitFailed;
}

} // namespace cli
