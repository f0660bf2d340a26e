// SPDX-License-Identifier: GPL-3.0-or-later
// Reading drives through the library, in the order the program's disk registry uses.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli.h"
#include "platform.h"

namespace cli {

namespace {

// What to do about drives the system refused to open: get the rights, or, with them, know that the
// system itself refuses.
std::string rightsHint(int osError, bool privileged)
{
    const std::string reason = platform::osErrorText(osError);
    const std::string refused = "tarnwell-cli: no drive could be opened: " + reason + ".\n";
    const std::string lab =
        "try it on the simulated drives of a demo lab: tarnwell-cli --lab \"$(scripts/make-lab /tmp/lab)\" list\n";
    if (privileged) {
        return refused + "This runs as " + platform::privilegedName() +
               ", yet the system refused raw access to the drives (error " + std::to_string(osError) + ", " + reason +
               "): a container or a security policy may forbid it.\nOr " + lab;
    }
    return refused + "Reading drives needs the rights to open block devices: " + platform::howToGetRights() + ",\nor " +
           lab;
}

} // namespace

bool listDrives(std::vector<DiskInfo> &disks, int *status)
{
    return core::listDrives(disks, status);
}

bool listDrivesOrSay(std::vector<DiskInfo> &disks)
{
    int status = ST_OK;
    if (listDrives(disks, &status)) {
        return true;
    }
    Failure f;
    f.status = status;
    f.step = "the drive list";
    std::fprintf(stderr, "tarnwell-cli: %s\n", failureText(f).c_str());
    return false;
}

bool findDrive(const std::string &numberText, DiskInfo &disk, int *status, bool *usageError)
{
    *usageError = false;
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(numberText.c_str(), &end, 10);
    if (numberText.empty() || *end != '\0' || errno != 0 || number < 0 || number > INT_MAX) {
        *usageError = true;
        return false;
    }
    std::vector<DiskInfo> disks;
    if (!listDrives(disks, status)) {
        return false;
    }
    for (const auto &d : disks) {
        if (d.diskNumber == number) {
            disk = d;
            return true;
        }
    }
    return false;
}

DriveReport readDrive(const DiskInfo &disk, bool withSmart)
{
    core::ReadOptions options;
    options.withSmart = withSmart;
    // The folder the S.M.A.R.T. configurations are found in, as the program finds its data.
    const std::string config = platform::dataFilePath("smart_config.json");
    options.configDir = config.substr(0, config.size() - std::strlen("smart_config.json"));
    DriveReport r = core::readDrive(disk, options);
    // Once per run: other makers' drives are shown with the standard names only, and why.
    static bool toldAboutNames = false;
    if (r.attributeNames == core::AttributeNames::StandardNames && !toldAboutNames) {
        toldAboutNames = true;
        std::fprintf(stderr, "tarnwell-cli: %s\n", core::drivedb::problemLine().c_str());
    }
    return r;
}

void hintAboutRights(const std::vector<DriveReport> &reports)
{
    if (reports.empty()) {
        return;
    }
    for (const auto &r : reports) {
        const bool refused = r.failure.status == ERR_OPEN && platform::accessRefused(r.failure.osError);
        if (!refused) {
            return;
        }
    }
    const int osError = reports.front().failure.osError;
    std::fprintf(stderr, "%s", rightsHint(osError, platform::privileged()).c_str());
}

} // namespace cli
