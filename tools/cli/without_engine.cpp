// SPDX-License-Identifier: GPL-3.0-or-later
// A build without the program's engines (Windows): the commands and options that drive them say
// that they are not in this build.
#include "cli.h"

namespace cli {

bool engineAvailable()
{
    return false;
}

int cmdBench(const Options &, const Args &)
{
    return notInThisBuild("bench");
}

int cmdErase(const Options &, const Args &)
{
    return notInThisBuild("erase");
}

int cmdClone(const Options &, const Args &)
{
    return notInThisBuild("clone");
}

bool writeSmartWorkbook(const DriveReport &, const std::string &, std::string *why)
{
    *why = "Excel workbooks are not in this build";
    return false;
}

bool writeHostWorkbook(const core::HostSummary &, const std::string &, std::string *why)
{
    *why = "Excel workbooks are not in this build";
    return false;
}

} // namespace cli
