// SPDX-License-Identifier: GPL-3.0-or-later
// The drive-number argument of info and smart.
#include "cli.h"

namespace cli {

int driveFromArgs(const char *command, const Args &args, DiskInfo &disk)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "tarnwell-cli: usage: tarnwell-cli %s N (N a drive number from list)\n", command);
        return kExitUsage;
    }
    // Starts as ST_OK so that three failures can be told apart: "3x" sets usageError and must be
    // tested first, a failed listing leaves another status, and a well-formed number missing from
    // the list leaves ST_OK.
    int status = ST_OK;
    bool usageError = false;
    if (findDrive(args[0], disk, &status, &usageError)) {
        return kExitOk;
    }
    if (usageError) {
        std::fprintf(stderr, "tarnwell-cli: %s: \"%s\" is not a drive number\n", command, args[0].c_str());
        return kExitUsage;
    }
    if (status != ST_OK) {
        Failure f;
        f.status = status;
        f.step = "the drive list";
        std::fprintf(stderr, "tarnwell-cli: %s\n", failureText(f).c_str());
    } else {
        std::fprintf(stderr, "tarnwell-cli: %s: there is no drive %s (see tarnwell-cli list)\n", command,
                     args[0].c_str());
    }
    return kExitFailed;
}

} // namespace cli
