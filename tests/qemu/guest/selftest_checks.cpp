// SPDX-License-Identifier: GPL-3.0-or-later
// Self-tests through tarnwell-cli in the guest: a short and an extended test on the emulated SATA
// disk (which runs each at once and logs it), then Tarnwell's self-test log beside smartctl's; on
// the emulated NVMe controller a short test where identify offers Device Self-test (OACS bit 4),
// else Tarnwell's refusal.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "checks.h"
#include "reference.h"

namespace qemuguest {

namespace {

// Runs drive self-tests through the command-line program and holds its answers against smartctl
// and against what the NVMe controller says it supports. The entry point lists the drives once,
// then gives each check a drive number for tarnwell-cli and a device path for the reference tools.
// The SATA check has to run its tests before it reads the logs, since the entries it compares are
// the ones those tests leave. The NVMe check branches on the identify data: either a test must
// pass or the refusal must be the expected one.
constexpr const char *kCli = "/opt/tarnwell/tarnwell-cli";
constexpr unsigned long long kOacsSelfTest = 0x10;
constexpr size_t kEntriesCompared = 2;

// "test 2, status 0x00, 123 hours" for an entry of tarnwell-cli's log.
std::string ourEntry(const cJSON *entry)
{
    // The shift puts the result code where an ATA status byte keeps it, in the high four bits:
    // code 2 prints as 0x20.
    return format("test %llu, status 0x%02llX, %llu hours", jsonNumber(entry, {"testCode"}),
                  jsonNumber(entry, {"resultCode"}) << 4, jsonNumber(entry, {"powerOnHours"}));
}

// The same for an entry of smartctl's standard self-test log (its status byte's result bits).
std::string smartctlEntry(const cJSON *entry)
{
    // The mask drops the low four bits, so 0x23 prints as 0x20 and matches our code 2. A status
    // missing on both sides still differs: the all-ones fallback gives 0xF0 here but keeps its
    // upper bits in ourEntry.
    return format("test %llu, status 0x%02llX, %llu hours", jsonNumber(entry, {"type", "value"}),
                  jsonNumber(entry, {"status", "value"}) & 0xF0, jsonNumber(entry, {"lifetime_hours"}));
}

void checkSata(Report &report, int number, const std::string &path)
{
    const std::string drive = std::to_string(number);
    // Extended runs second, so it should be entry 1 of the newest-first log and short entry 2.
    for (const char *test : {"short", "extended"}) {
        const ToolRun run = runTool({kCli, "--json", "selftest", drive, test, "--wait"});
        const Json doc = parseJson(run.out);
        report.expect(format("tarnwell-cli selftest (sata) %s --wait", test),
                      run.exitCode == 0 && jsonText(doc.get(), {"result", "result"}) == "passed",
                      format("exit %d, %s", run.exitCode, jsonText(doc.get(), {"result", "text"}).c_str()),
                      "exit 0, passed");
    }
    const Json ours = parseJson(runTool({kCli, "--json", "selftest", drive}).out);
    const Json theirs = parseJson(runTool({"smartctl", "-l", "selftest", "-j", path}).out);
    const cJSON *ourLog = jsonAt(ours.get(), {"log"});
    const cJSON *table = jsonAt(theirs.get(), {"ata_smart_self_test_log", "standard", "table"});
    // A missing table gives an empty reference, which fails the check instead of counting as zero
    // entries.
    report.same("tarnwell-cli selftest (sata): log entries", std::to_string(cJSON_GetArraySize(ourLog)),
                "smartctl -l selftest", table != nullptr ? std::to_string(cJSON_GetArraySize(table)) : "");
    // cJSON returns null past the end of an array, so a short log compares as "none" against ""
    // and cannot pass.
    for (size_t i = 0; i < kEntriesCompared; ++i) {
        const cJSON *mine = cJSON_GetArrayItem(ourLog, static_cast<int>(i));
        const cJSON *other = cJSON_GetArrayItem(table, static_cast<int>(i));
        report.same(format("tarnwell-cli selftest (sata): log entry %zu, newest first", i + 1),
                    mine != nullptr ? ourEntry(mine) : "none", "smartctl -l selftest",
                    other != nullptr ? smartctlEntry(other) : "");
    }
}

void checkNvme(Report &report, int number, const std::string &path)
{
    const std::string drive = std::to_string(number);
    // Cuts the namespace suffix at the last 'n': /dev/nvme0n1 becomes /dev/nvme0.
    const std::string controller = path.substr(0, path.rfind('n'));
    const Json idCtrl = parseJson(runTool({"nvme", "id-ctrl", controller, "-o", "json"}).out);
    // With fallback 0, unreadable identify data leads to the refusal branch.
    const unsigned long long oacs = jsonNumber(idCtrl.get(), {"oacs"}, 0);
    report.info(format("nvme id-ctrl: OACS %llXh, Device Self-test %s", oacs,
                       (oacs & kOacsSelfTest) != 0 ? "offered" : "not offered"));
    if ((oacs & kOacsSelfTest) == 0) {
        const ToolRun run = runTool({kCli, "selftest", drive, "short"});
        // Exit code and message must both match, so another kind of failure does not pass as the
        // refusal.
        report.expect("tarnwell-cli selftest (nvme) short is refused: no Device Self-test",
                      run.exitCode == 4 && run.err.find("offers no self-test") != std::string::npos,
                      format("exit %d, %s", run.exitCode, trim(run.err).c_str()),
                      "exit 4, the drive offers no self-test");
        return;
    }
    const ToolRun run = runTool({kCli, "--json", "selftest", drive, "short", "--wait"});
    const Json doc = parseJson(run.out);
    const std::string result = jsonText(doc.get(), {"result", "result"});
    report.expect("tarnwell-cli selftest (nvme) short --wait", run.exitCode == 0 && result == "passed",
                  format("exit %d, %s", run.exitCode, result.c_str()), "exit 0, passed");
    // Logged only, not compared.
    const ToolRun log = runTool({"nvme", "self-test-log", controller, "-o", "json"});
    report.info("nvme self-test-log: " + trim(log.out));
}

} // namespace

void runSelfTestChecks(Report &report, const GuestDisks &disks)
{
    if (access(kCli, X_OK) != 0) {
        return; // said by the tarnwell-cli checks
    }
    const Json list = parseJson(runTool({kCli, "--json", "list"}).out);
    checkSata(report, cliDriveNumber(list.get(), disks.sata), disks.sata);
    checkNvme(report, cliDriveNumber(list.get(), disks.nvme), disks.nvme);
}

} // namespace qemuguest
