// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-cli's read path in the guest: queries leave udev nothing to re-probe (no change event
// after a listing, where a write-open's close makes one), the unreadable USB disk says why its
// health is unknown, and the time of reading one drive beside smartctl reading the same drive.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/personality.h>
#include <unistd.h>

#include "checks.h"
#include "reference.h"

namespace qemuguest {

namespace {

constexpr const char *kCli = "/opt/tarnwell/tarnwell-cli";
constexpr const char *kUdevd = "/lib/systemd/systemd-udevd";
constexpr const char *kMonitorLog = "/tmp/udev-monitor.log";

// Starts argv with standard output (and error) going to outPath; the child's pid, -1 on failure.
pid_t startInBackground(const std::vector<std::string> &argv, const char *outPath)
{
    std::vector<char *> args;
    for (const std::string &a : argv) {
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(outPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

// The udev events of kind "change" that the monitor has written so far.
int changeEvents()
{
    std::ifstream in(kMonitorLog);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.find(" change ") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// Lets udev handle what the last step caused, and the monitor write it.
void settle()
{
    runTool({"udevadm", "settle", "--timeout=10"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

// With udevd running and watching the disks (its block rules' "watch" option), a listing must
// leave no change event; the control, a write-open closed again, must leave one, or the check
// proves nothing.
void checkNoChangeEvent(Report &report, const GuestDisks &disks)
{
    if (access(kUdevd, X_OK) != 0) {
        report.expect("udev in the guest", false, "no " + std::string(kUdevd), "systemd-udevd");
        return;
    }
    mkdir("/run", 0755); // udevd keeps its state in /run/udev
    const pid_t udevd = startInBackground({kUdevd}, "/tmp/udevd.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    runTool({"udevadm", "trigger", "--action=add", "--subsystem-match=block"});
    runTool({"udevadm", "settle", "--timeout=20"});
    const pid_t monitor = startInBackground({"udevadm", "monitor", "--udev", "--subsystem-match=block"}, kMonitorLog);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const ToolRun list = runTool({kCli, "list"});
    settle();
    const int afterList = changeEvents();
    report.expect("udevadm monitor: no change event after tarnwell-cli list", afterList == 0 && list.exitCode >= 0,
                  format("%d change event(s), list exit %d", afterList, list.exitCode), "none");

    const int fd = open(disks.sata.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
    }
    settle();
    const int afterControl = changeEvents() - afterList;
    report.expect("udevadm monitor: a write-open's close of " + disks.sata + " makes a change event (the control)",
                  afterControl >= 1, format("%d change event(s)", afterControl), "at least one");
    stop(monitor);
    stop(udevd);
}

double secondsOf(const std::vector<std::string> &argv, int *exitCode)
{
    const auto start = std::chrono::steady_clock::now();
    *exitCode = runTool(argv).exitCode;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The number tarnwell-cli lists the disk at path under, -1 when it is not listed.
int cliNumber(const cJSON *list, const std::string &path)
{
    const cJSON *entry = nullptr;
    cJSON_ArrayForEach(entry, list)
    {
        if (jsonText(entry, {"device"}) == path) {
            return static_cast<int>(jsonNumber(entry, {"number"}, ~0ull));
        }
    }
    return -1;
}

// Under software emulation translated code is kept by its address: a program that the loader
// places at new random addresses on every run is translated anew each time, which the first
// figure includes for both programs. With address randomisation off for the children (they inherit
// the personality), the second figure shows more of the work each program does.
class FixedAddresses {
public:
    FixedAddresses() : saved_(personality(0xffffffff))
    {
        personality(static_cast<unsigned long>(saved_) | ADDR_NO_RANDOMIZE);
    }
    ~FixedAddresses() { personality(static_cast<unsigned long>(saved_)); }
    FixedAddresses(const FixedAddresses &) = delete;
    FixedAddresses &operator=(const FixedAddresses &) = delete;

private:
    int saved_;
};

struct Timing {
    double ours = 0, theirs = 0, ratio = 0;
    int oursFailed = 0;
};

// Whole processes, interleaved: ours, then theirs, kPairs times; medians and the median of the
// per-pair ratios.
Timing timePairs(const std::vector<std::string> &ours, const std::vector<std::string> &theirs)
{
    constexpr int kPairs = 9;
    int code = 0;
    secondsOf(ours, &code); // both once before timing: the page cache holds both programs
    secondsOf(theirs, &code);
    std::vector<double> ratios, oursTimes, theirTimes;
    Timing t;
    for (int i = 0; i < kPairs; ++i) {
        const double a = secondsOf(ours, &code);
        t.oursFailed += code != 0 ? 1 : 0;
        const double b = secondsOf(theirs, &code);
        oursTimes.push_back(a);
        theirTimes.push_back(b);
        ratios.push_back(a / b);
    }
    t.ours = median(oursTimes);
    t.theirs = median(theirTimes);
    t.ratio = median(ratios);
    return t;
}

// tarnwell-cli --json smart N against smartctl -j -a on the same disk; the figures are printed,
// not checked (the guest is emulated, its timing is only indicative).
void timeAgainstSmartctl(Report &report, const cJSON *list, const std::string &kind, const std::string &path)
{
    const int number = cliNumber(list, path);
    if (number < 0) {
        report.expect("tarnwell-cli lists " + path, false, "not listed", "listed");
        return;
    }
    const std::vector<std::string> ours = {kCli, "--json", "smart", std::to_string(number)};
    const std::vector<std::string> theirs = {"smartctl", "-j", "-a", path};
    const Timing randomised = timePairs(ours, theirs);
    Timing fixed;
    {
        const FixedAddresses noRandomisation;
        fixed = timePairs(ours, theirs);
    }
    report.expect("tarnwell-cli --json smart " + std::to_string(number) + " (" + kind + ") in every timed run",
                  randomised.oursFailed + fixed.oursFailed == 0,
                  format("%d failed", randomised.oursFailed + fixed.oursFailed), "exit 0");
    report.info(format("timing %s: tarnwell-cli --json smart %d median %.1f ms, smartctl -j -a %s median %.1f ms, "
                       "median of 9 per-pair ratios %.3f (target 0.5)",
                       kind.c_str(), number, randomised.ours * 1e3, path.c_str(), randomised.theirs * 1e3,
                       randomised.ratio));
    report.info(format("timing %s, fixed addresses: tarnwell-cli %.1f ms, smartctl %.1f ms, median of 9 per-pair "
                       "ratios %.3f",
                       kind.c_str(), fixed.ours * 1e3, fixed.theirs * 1e3, fixed.ratio));
}

} // namespace

void runReadPathChecks(Report &report, const GuestDisks &disks)
{
    if (access(kCli, X_OK) != 0) {
        return; // runCliChecks reports the missing program
    }
    const ToolRun listRun = runTool({kCli, "--json", "list"});
    const Json answer = parseJson(listRun.out);
    const cJSON *drives = cJSON_GetObjectItemCaseSensitive(answer.get(), "drives");
    const cJSON *entry = nullptr;
    std::string reason = "not listed";
    cJSON_ArrayForEach(entry, drives)
    {
        if (jsonText(entry, {"device"}) == disks.usb) {
            reason = jsonText(entry, {"healthUnknown"});
        }
    }
    report.expect("tarnwell-cli list: " + disks.usb + " says why its health is unknown",
                  reason.find("neither") != std::string::npos, reason, "the bridge answers neither probe");
    timeAgainstSmartctl(report, drives, "sata", disks.sata);
    timeAgainstSmartctl(report, drives, "nvme", disks.nvme);
    checkNoChangeEvent(report, disks);
}

} // namespace qemuguest
