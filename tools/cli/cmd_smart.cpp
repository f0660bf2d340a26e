// SPDX-License-Identifier: GPL-3.0-or-later
// smart N [--xlsx FILE]: the S.M.A.R.T. attribute table of one drive, optionally also written as
// the program's Excel workbook.
#include <algorithm>

#include "cli.h"

namespace cli {

namespace {

// Text form of the report, called by cmdSmart only when smartKnown is set. The table is sized in a
// first pass over the attributes and printed in a second, and the SATA test picks one of two row
// layouts that must each match its own header.
void printTable(const DriveReport &r)
{
    const bool sata = core::protocolOf(r.ssd.busType) == BUS_SATA;
    std::fprintf(out(), "Drive %d: %s, health %s", r.disk.diskNumber, trimmed(r.ssd.identifyInfo.mn).c_str(),
                 healthName(r.smart.healthState));
    // With unknown health no percentage is printed, so a reader never takes a leftover remainLife
    // for a measured one.
    if (r.smart.healthState != HEALTH_UNKNOWN) {
        std::fprintf(out(), ", remaining life %d%%", r.smart.remainLife);
    }
    // A temperature of -1 stands for "not reported" and leaves the phrase out; 0 is printed as a
    // real reading.
    if (r.smart.tempeaure != -1) {
        std::fprintf(out(), ", temperature %d C", r.smart.tempeaure);
    }
    std::fprintf(out(), "\n");

    // The reported count is capped at OSTRA_MAX_SMART_ATTRS, which keeps both loops from indexing
    // past that limit.
    const int count = std::min(r.smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    // Starts at 11, the length of the heading DESCRIPTION, so short texts cannot make the column
    // narrower than its title; a 24-character text widens it to 24.
    std::size_t describeWidth = 11;
    for (int i = 0; i < count; ++i) {
        describeWidth = std::max(describeWidth, trimmed(r.smart.attrs[i].describe).size());
    }
    const int w = static_cast<int>(describeWidth);
    if (sata) {
        std::fprintf(out(), "%3s  %-*s  %-6s  %5s  %5s  %-12s  %s\n", "ID", w, "DESCRIPTION", "FLAGS", "VALUE", "WORST",
                     "RAW", "RAW VALUE");
    } else {
        std::fprintf(out(), "%3s  %-*s  %-12s  %s\n", "ID", w, "DESCRIPTION", "RAW", "RAW VALUE");
    }
    for (int i = 0; i < count; ++i) {
        const SmartAttr &a = r.smart.attrs[i];
        const std::string describe = trimmed(a.describe);
        const unsigned long long rawValue = a.rawValue;
        if (sata) {
            // The high flag byte is printed first: flagH 0x00 and flagL 0x32 give 0x0032, the same
            // number smartJson reports as 50.
            std::fprintf(out(), "%3u  %-*s  0x%02X%02X  %5u  %5u  %-12s  %llu\n", a.id, w, describe.c_str(), a.flagH,
                         a.flagL, a.attribute, a.worst, rawHex(a.raw).c_str(), rawValue);
        } else {
            std::fprintf(out(), "%3u  %-*s  %-12s  %llu\n", a.id, w, describe.c_str(), rawHex(a.raw).c_str(), rawValue);
        }
    }
}

// Builds on the object from driveJson and returns it to the caller, which passes it on to
// printJson. The attributes array is added before the smartKnown test, so consumers find it,
// empty, even for a drive without data.
cJSON *smartJson(const DriveReport &r)
{
    cJSON *doc = driveJson(r);
    cJSON *attrs = cJSON_AddArrayToObject(doc, "attributes");
    if (!r.smartKnown) {
        return doc;
    }
    const bool sata = core::protocolOf(r.ssd.busType) == BUS_SATA;
    const int count = std::min(r.smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    for (int i = 0; i < count; ++i) {
        const SmartAttr &a = r.smart.attrs[i];
        cJSON *o = cJSON_CreateObject();
        cJSON_AddNumberToObject(o, "id", a.id);
        cJSON_AddStringToObject(o, "description", trimmed(a.describe).c_str());
        // JSON numbers are doubles here, exact up to 2^53; the raw string added next carries the
        // bytes as hex beside it.
        cJSON_AddNumberToObject(o, "rawValue", static_cast<double>(a.rawValue));
        cJSON_AddStringToObject(o, "raw", rawHex(a.raw).c_str());
        if (sata) {
            cJSON_AddNumberToObject(o, "flags", a.flagL | (a.flagH << 8));
            cJSON_AddNumberToObject(o, "value", a.attribute);
            cJSON_AddNumberToObject(o, "worst", a.worst);
        }
        cJSON_AddItemToArray(attrs, o);
    }
    return doc;
}

} // namespace

int cmdSmart(const Options &options, const Args &args)
{
    Args driveArgs;
    std::string xlsxPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--xlsx") {
            // The xlsxPath test also turns away a second --xlsx, since the first one has already
            // filled it.
            if (i + 1 >= args.size() || args[i + 1].empty() || !xlsxPath.empty()) {
                std::fprintf(stderr, "tarnwell-cli: smart: --xlsx needs one file name\n");
                return kExitUsage;
            }
            if (!engineAvailable()) {
                return notInThisBuild("smart --xlsx");
            }
            xlsxPath = args[++i];
        } else {
            driveArgs.push_back(args[i]);
        }
    }
    DiskInfo disk{};
    // Whatever was not part of --xlsx lands in driveArgs, and driveFromArgs insists on exactly one
    // entry, so unknown options and extra numbers end there as usage errors.
    const int argStatus = driveFromArgs("smart", driveArgs, disk);
    if (argStatus != kExitOk) {
        return argStatus;
    }
    const DriveReport r = readDrive(disk);
    std::string xlsxError;
    // The && chain attempts the workbook only when a file was named and the attributes are known.
    // It runs before any output because both output forms mention the finished file.
    const bool xlsxWritten = !xlsxPath.empty() && r.smartKnown && writeSmartWorkbook(r, xlsxPath, &xlsxError);
    if (options.json) {
        cJSON *doc = smartJson(r);
        if (xlsxWritten) {
            cJSON_AddStringToObject(doc, "workbook", xlsxPath.c_str());
        }
        printJson(doc);
    } else if (r.smartKnown) {
        printTable(r);
        if (xlsxWritten) {
            std::fprintf(out(), "Workbook written to %s\n", xlsxPath.c_str());
        }
    } else {
        std::fprintf(out(), "Drive %d: %s\n", disk.diskNumber, trimmed(disk.diskPath).c_str());
    }
    // The order of these checks decides what is reported: a failed read first, then a readable
    // drive without S.M.A.R.T. data, and last the workbook. By then smartKnown holds, so a missing
    // workbook can only mean that writing it failed.
    if (r.failure.failed()) {
        if (!options.json) {
            std::fprintf(out(), "  error: %s\n", failureText(r.failure).c_str());
        }
        hintAboutRights({r});
        return kExitFailed;
    }
    if (!r.smartKnown) {
        if (!options.json) {
            std::fprintf(out(), "  no S.M.A.R.T. data: %s\n", r.healthUnknownText.c_str());
        }
        return kExitFailed;
    }
    if (!xlsxPath.empty() && !xlsxWritten) {
        std::fprintf(stderr, "tarnwell-cli: smart: cannot write %s: %s\n", xlsxPath.c_str(), xlsxError.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
