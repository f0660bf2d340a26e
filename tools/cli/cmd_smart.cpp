// SPDX-License-Identifier: GPL-3.0-or-later
// smart DRIVE [--xlsx FILE]: the S.M.A.R.T. attribute table of one drive with the rating and its
// reasons, optionally also written as the program's Excel workbook.
#include <algorithm>

#include "cli.h"

namespace cli {

namespace {

const core::AttributeFacts *factsOf(const DriveReport &r, int row)
{
    return static_cast<std::size_t>(row) < r.attributes.size() ? &r.attributes[static_cast<std::size_t>(row)] : nullptr;
}

// The mark of an attribute at or below its threshold: a pre-failure attribute predicts a failure,
// an advisory one only tells of age or use.
const char *thresholdMark(const core::AttributeFacts *f)
{
    if (f == nullptr || !f->atOrBelowThreshold()) {
        return "";
    }
    return f->prefailure ? "FAILING_NOW" : "past threshold";
}

void printTable(const DriveReport &r)
{
    const core::HealthView view = core::healthOf(r);
    const bool sata = core::protocolOf(r.ssd.busType) == BUS_SATA;
    std::fprintf(out(), "Drive %d (%s): %s, health %s", r.disk.diskNumber, driveNames(r.disk).device.c_str(),
                 trimmed(r.ssd.identifyInfo.mn).c_str(), healthName(view.health));
    if (lifeKnown(r, view)) {
        std::fprintf(out(), ", remaining life %d%% (%s)", view.remainingLife, core::lifeSourceText(r).c_str());
    } else {
        std::fprintf(out(), ", remaining life unknown");
    }
    if (view.temperature != -1) {
        std::fprintf(out(), ", temperature %d C", view.temperature);
    }
    std::fprintf(out(), ", verdict %s\n", core::verdictName(view.verdict));
    for (const core::HealthReason &reason : view.reasons) {
        std::fprintf(out(), "  %s\n", core::healthReasonText(reason).c_str());
    }

    const int count = std::min(r.smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    std::size_t describeWidth = 11;
    std::size_t rawWidth = 9;
    for (int i = 0; i < count; ++i) {
        describeWidth = std::max(describeWidth, trimmed(r.smart.attrs[i].describe).size());
        if (const core::AttributeFacts *f = factsOf(r, i)) {
            rawWidth = std::max(rawWidth, f->rawText.size());
        }
    }
    const int w = static_cast<int>(describeWidth);
    const int rw = static_cast<int>(rawWidth);
    if (sata) {
        std::fprintf(out(), "%3s  %-*s  %-6s  %5s  %5s  %6s  %-12s  %-*s  %s\n", "ID", w, "DESCRIPTION", "FLAGS",
                     "VALUE", "WORST", "THRESH", "RAW", rw, "RAW VALUE", "STATUS");
    } else {
        std::fprintf(out(), "%3s  %-*s  %-12s  %s\n", "ID", w, "DESCRIPTION", "RAW", "RAW VALUE");
    }
    for (int i = 0; i < count; ++i) {
        const SmartAttr &a = r.smart.attrs[i];
        const std::string describe = trimmed(a.describe);
        if (sata) {
            const core::AttributeFacts *f = factsOf(r, i);
            const std::string threshold = f != nullptr && f->threshold >= 0 ? std::to_string(f->threshold) : "-";
            const std::string raw = f != nullptr ? f->rawText : std::to_string(a.rawValue);
            char buf[512];
            std::snprintf(buf, sizeof buf, "%3u  %-*s  0x%02X%02X  %5u  %5u  %6s  %-12s  %-*s  %s", a.id, w,
                          describe.c_str(), a.flagH, a.flagL, a.attribute, a.worst, threshold.c_str(),
                          rawHex(a.raw).c_str(), rw, raw.c_str(), thresholdMark(f));
            // Rows without a mark end at their raw value.
            const std::string line = buf;
            std::fprintf(out(), "%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
        } else {
            std::fprintf(out(), "%3u  %-*s  %-12s  %llu\n", a.id, w, describe.c_str(), rawHex(a.raw).c_str(),
                         static_cast<unsigned long long>(a.rawValue));
        }
    }
}

cJSON *smartJson(const DriveReport &r)
{
    cJSON *doc = driveJson(r);
    addHealthDetails(doc, r);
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
        cJSON_AddNumberToObject(o, "rawValue", static_cast<double>(a.rawValue));
        cJSON_AddStringToObject(o, "raw", rawHex(a.raw).c_str());
        if (sata) {
            cJSON_AddNumberToObject(o, "flags", a.flagL | (a.flagH << 8));
            cJSON_AddNumberToObject(o, "value", a.attribute);
            cJSON_AddNumberToObject(o, "worst", a.worst);
            const core::AttributeFacts *f = factsOf(r, i);
            if (f != nullptr && f->threshold >= 0) {
                cJSON_AddNumberToObject(o, "threshold", f->threshold);
            } else {
                cJSON_AddNullToObject(o, "threshold");
            }
            cJSON_AddStringToObject(o, "rawText",
                                    f != nullptr ? f->rawText.c_str() : std::to_string(a.rawValue).c_str());
            cJSON_AddBoolToObject(o, "prefailure", f != nullptr && f->prefailure);
            // As the mark in the table: pre-failure at or below its threshold; pastThreshold for either kind.
            cJSON_AddBoolToObject(o, "failing", f != nullptr && f->prefailure && f->atOrBelowThreshold());
            cJSON_AddBoolToObject(o, "pastThreshold", f != nullptr && f->atOrBelowThreshold());
        }
        cJSON_AddItemToArray(attrs, o);
    }
    return doc;
}

} // namespace

int cmdSmart(const Options &options, const Args &args)
{
    ParsedArgs parsed;
    if (const int bad =
            parseArgs("smart", args, {{"xlsx", "FILE", "also write the program's Excel workbook to FILE"}}, parsed);
        bad != kExitOk || parsed.helpShown) {
        return bad;
    }
    std::string xlsxPath;
    if (const int bad = workbookPath("smart", parsed, xlsxPath); bad != kExitOk) {
        return bad;
    }
    const Args &driveArgs = parsed.positional;
    DiskInfo disk{};
    const int argStatus = driveFromArgs("smart", driveArgs, disk);
    if (argStatus != kExitOk) {
        return argStatus;
    }
    const DriveReport r = readDrive(disk);
    std::string xlsxError;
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
        std::fprintf(out(), "Drive %d: %s\n", disk.diskNumber, driveNames(disk).device.c_str());
    }
    if (r.failure.failed()) {
        if (!options.json) {
            std::fprintf(out(), "  error: %s\n", failureText(r.failure).c_str());
        }
        hintAboutRights({r});
        return driveExitBits(r);
    }
    if (!r.smartKnown) {
        if (!options.json) {
            std::fprintf(out(), "  no S.M.A.R.T. data: %s\n", r.healthUnknownText.c_str());
        }
        return kExitFailed;
    }
    if (!xlsxPath.empty() && !xlsxWritten) {
        say("smart: cannot write %s: %s", xlsxPath.c_str(), xlsxError.c_str());
        return driveExitBits(r) | kExitFailed;
    }
    return driveExitBits(r);
}

} // namespace cli
