// SPDX-License-Identifier: GPL-3.0-or-later
// The exit status: one bit per kind of trouble, so that a script can tell a refused open from a
// failing drive, and a status that says which drive facts were met.
#include <algorithm>

#include "cli.h"

namespace cli {

const std::vector<ExitBit> &exitBits()
{
    static const std::vector<ExitBit> bits = {
        {kExitUsage, "usage",
         "the command line did not parse: an unknown option or command, a missing or bad argument"},
        {kExitOpen, "open_failed", "a drive, or the drive list, could not be found or opened"},
        {kExitFailed, "command_failed", "a command to a drive, or a step of the command, failed"},
        {kExitDriveFailing, "drive_failing", "a drive reports itself failing (its S.M.A.R.T. or NVMe verdict)"},
        {kExitPrefailThreshold, "prefail_threshold", "a pre-failure attribute is at or below its threshold"},
        {kExitAttributeThreshold, "attribute_threshold",
         "an attribute that only informs is at or below its threshold, or an attribute's worst value was"},
        {kExitErrorLog, "error_log", "a drive's error log holds entries"},
        {kExitHealthWarning, "health_warning", "a drive is rated warning"},
    };
    return bits;
}

std::vector<std::string> exitBitNames(int status)
{
    std::vector<std::string> names;
    for (const ExitBit &b : exitBits()) {
        if ((status & b.bit) != 0) {
            names.emplace_back(b.name);
        }
    }
    return names;
}

int driveExitBits(const DriveReport &r)
{
    int bits = 0;
    if (r.failure.failed()) {
        bits |= r.failure.status == ERR_OPEN ? kExitOpen : kExitFailed;
    }
    if (!r.smartKnown) {
        return bits;
    }
    const core::HealthView view = core::healthOf(r);
    if (view.verdict == core::SmartVerdict::Failing) {
        bits |= kExitDriveFailing;
    }
    if (view.health == core::Health::Warning) {
        bits |= kExitHealthWarning;
    }
    for (const core::HealthReason &reason : view.reasons) {
        switch (reason.code) {
        case core::HealthReasonCode::AttributeFailing:
            bits |= kExitPrefailThreshold;
            break;
        case core::HealthReasonCode::AttributeAtThreshold:
            bits |= kExitAttributeThreshold;
            break;
        case core::HealthReasonCode::ErrorLogEntries:
            bits |= kExitErrorLog;
            break;
        default:
            break;
        }
    }
    // An attribute that is above its threshold now but was at or below it.
    const int count = std::min(r.smart.attrCount, OSTRA_MAX_SMART_ATTRS);
    for (int i = 0; i < count && static_cast<std::size_t>(i) < r.attributes.size(); ++i) {
        const core::AttributeFacts &f = r.attributes[static_cast<std::size_t>(i)];
        const int worst = r.smart.attrs[i].worst;
        if (f.threshold > 0 && f.normalizedValid && worst >= 1 && worst <= f.threshold) {
            bits |= kExitAttributeThreshold;
        }
    }
    return bits;
}

} // namespace cli
