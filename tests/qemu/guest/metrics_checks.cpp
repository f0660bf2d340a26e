// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-cli metrics inside the guest: the figures of the emulated SATA and NVMe disks beside
// smartctl and nvme-cli, and the USB disk that answers no probe reported as not readable.
#include <sstream>

#include <unistd.h>

#include "checks.h"
#include "reference.h"

namespace qemuguest {

namespace {

// Used both for the presence test and for the run, so the search path plays no part in which
// program is checked.
constexpr const char *kCli = "/opt/tarnwell/tarnwell-cli";

// The value of the first sample of the family name whose labels hold device="path" and, when given,
// the further label text; "missing" when there is none.
std::string sample(const std::string &text, const std::string &name, const std::string &path,
                   const std::string &label = "")
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The brace after the name keeps a family from matching a longer name that starts the
        // same, and it passes over the "# TYPE" lines. The closing quote does the same for the
        // device: /dev/sda does not match /dev/sda1.
        if (line.rfind(name + "{", 0) != 0 || line.find("device=\"" + path + "\"") == std::string::npos ||
            (!label.empty() && line.find(label) == std::string::npos)) {
            continue;
        }
        // The value is whatever follows the last space. Searching from the end matters because
        // label texts may contain spaces themselves.
        return line.substr(line.rfind(' ') + 1);
    }
    return "missing";
}

// nvme-cli gives its 128-bit counters as JSON strings, smartctl its figures as numbers.
std::string times(const std::string &value, unsigned long long factor)
{
    // Text that is empty or not purely digits is handed back unchanged. That keeps an absent
    // reading visible in the report, where std::stoull would throw on it.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        return value;
    }
    return std::to_string(std::stoull(value) * factor);
}

} // namespace

void runMetricsChecks(Report &report, const GuestDisks &disks)
{
    // A missing or non-executable program gives an information line and not a failure, and the
    // remaining checks are left out.
    if (access(kCli, X_OK) != 0) {
        report.info("tarnwell-cli is not in this build yet: the metrics checks wait for it");
        return;
    }
    // One run supplies every sample below. The result must stay alive to the end of the function,
    // because m only refers to its output.
    const ToolRun run = runTool({kCli, "metrics"});
    report.expect("tarnwell-cli metrics",
                  run.exitCode == 0 && run.out.find("# TYPE tarnwell_drive_up gauge") != std::string::npos,
                  format("exit %d", run.exitCode), "exit 0, the text format");
    const std::string &m = run.out;

    const Json smartctl = parseJson(runTool({"smartctl", "-a", "-j", disks.sata}).out);
    const cJSON *s = smartctl.get();
    report.same("metrics (sata): temperature", sample(m, "tarnwell_drive_temperature_celsius", disks.sata),
                "smartctl temperature.current", jsonText(s, {"temperature", "current"}));
    report.same("metrics (sata): power-on seconds", sample(m, "tarnwell_drive_power_on_seconds_total", disks.sata),
                "smartctl power_on_time.hours x 3600", times(jsonText(s, {"power_on_time", "hours"}), 3600));
    report.same("metrics (sata): power cycles", sample(m, "tarnwell_drive_power_cycles_total", disks.sata),
                "smartctl power_cycle_count", jsonText(s, {"power_cycle_count"}));
    const cJSON *row = nullptr;
    // smartctl's table leads the loop, so an attribute it lists and our output lacks shows up as
    // "missing / missing".
    cJSON_ArrayForEach(row, jsonAt(s, {"ata_smart_attributes", "table"}))
    {
        // The quotes are part of the search text: id="1" does not match id="194".
        const std::string id = "id=\"" + jsonText(row, {"id"}) + "\"";
        report.same("metrics (sata): attribute " + jsonText(row, {"id"}) + " value / worst",
                    sample(m, "tarnwell_drive_smart_attribute_value", disks.sata, id) + " / " +
                        sample(m, "tarnwell_drive_smart_attribute_worst", disks.sata, id),
                    "smartctl -a", jsonText(row, {"value"}) + " / " + jsonText(row, {"worst"}));
    }

    const std::string controller = disks.nvme.substr(0, disks.nvme.rfind('n'));
    const Json smartLog = parseJson(runTool({"nvme", "smart-log", controller, "-o", "json"}).out);
    const cJSON *n = smartLog.get();
    const unsigned long long kelvin = jsonNumber(n, {"temperature"});
    report.same("metrics (nvme): temperature", sample(m, "tarnwell_drive_temperature_celsius", disks.nvme),
                "nvme smart-log temperature - 273", kelvin == ~0ull ? "" : std::to_string(kelvin - 273));
    // Each factor turns nvme-cli's unit into that of the metric. Hours take 3600; an NVMe data
    // unit is 1000 blocks of 512 bytes, hence 512000, so 3 units must appear as 1536000 bytes.
    // Plain counts take 1.
    const struct {
        const char *metric;
        const char *key;
        unsigned long long factor;
    } fields[] = {
        {"tarnwell_drive_power_on_seconds_total", "power_on_hours", 3600},
        {"tarnwell_drive_power_cycles_total", "power_cycles", 1},
        {"tarnwell_drive_unsafe_shutdowns_total", "unsafe_shutdowns", 1},
        {"tarnwell_drive_media_errors_total", "media_errors", 1},
        {"tarnwell_drive_data_read_bytes_total", "data_units_read", 512000},
        {"tarnwell_drive_data_written_bytes_total", "data_units_written", 512000},
    };
    for (const auto &f : fields) {
        report.same(format("metrics (nvme): %s", f.metric), sample(m, f.metric, disks.nvme), "nvme smart-log",
                    times(jsonText(n, {f.key}), f.factor));
    }
    const unsigned long long warning = jsonNumber(n, {"critical_warning"});
    // The position in this list is the bit number in the critical warning byte, so the order must
    // not change. A warning of 4 has bit 2 set: reliability_degraded is expected as 1 and the
    // other four as 0.
    const char *const bits[] = {"spare_below_threshold", "temperature", "reliability_degraded", "read_only",
                                "volatile_backup_failed"};
    for (int bit = 0; bit < 5; ++bit) {
        // Clear bits are checked too: the program has to print a sample with 0, since leaving it
        // out would read as "missing".
        report.same(format("metrics (nvme): critical warning %s", bits[bit]),
                    sample(m, "tarnwell_drive_critical_warning", disks.nvme, format("warning=\"%s\"", bits[bit])),
                    "nvme smart-log critical_warning", warning == ~0ull ? "" : std::to_string((warning >> bit) & 1));
    }

    report.same("metrics (usb): up", sample(m, "tarnwell_drive_up", disks.usb), "bridge answering no probe", "0");
    // The error name is searched for anywhere in the sample line. The value shown is looked up
    // without it, so a sample carrying another reason still appears in the report.
    report.expect("metrics (usb): the reason",
                  sample(m, "tarnwell_drive_read_error", disks.usb, "ERR_BUS_UNKNOWN") == "1",
                  sample(m, "tarnwell_drive_read_error", disks.usb), "1 with ERR_BUS_UNKNOWN");
}

} // namespace qemuguest
