// SPDX-License-Identifier: GPL-3.0-or-later
// The drive-number argument of info and smart.
#include "cli.h"

namespace cli {

int driveFromArgs(const char *command, const Args &args, DiskInfo &disk)
{
    if (args.size() != 1) {
        say("usage: tarnwell-cli %s DRIVE (a number from list, a /dev path or a /dev/disk/by-id path)", command);
        return kExitUsage;
    }
    int status = ST_OK;
    bool usageError = false;
    if (findDrive(args[0], disk, &status, &usageError)) {
        return kExitOk;
    }
    if (usageError) {
        say("%s: \"%s\" is not a drive: give its number from list, its /dev path or its /dev/disk/by-id path", command,
            args[0].c_str());
        return kExitUsage;
    }
    if (status != ST_OK) {
        Failure f;
        f.status = status;
        f.step = "the drive list";
        say("%s", failureText(f).c_str());
    } else {
        say("%s: there is no drive %s (see tarnwell-cli list)", command, args[0].c_str());
    }
    return kExitOpen;
}

} // namespace cli
