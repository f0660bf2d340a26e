// SPDX-License-Identifier: GPL-3.0-or-later
// list: every drive the library lists, with its identity, size and health, and for a drive rated
// below good the worst reason.
#include <algorithm>

#include "cli.h"

namespace cli {

namespace {

// Gives "-" for a value that was not read as well as for one that was read but is blank, so no
// cell in the table is ever empty.
std::string orDash(bool known, const std::string &text)
{
    return known && !text.empty() ? text : "-";
}

// Turns the reports into rows of text first and prints them afterwards, because a column's width
// is known only when its longest cell is.
void printTable(const std::vector<DriveReport> &reports)
{
    // The header and each row must have the same number of cells, 12 at present, since the widths
    // are counted by the header and used to pad the rows.
    const std::vector<std::string> header = {"NR",   "PATH",   "BUS",  "MODEL", "SERIAL", "FIRMWARE",
                                             "SIZE", "HEALTH", "LIFE", "TEMP",  "MAKER",  "REASON"};
    std::vector<std::vector<std::string>> rows;
    for (const auto &r : reports) {
        const char *bus = r.busKnown ? busName(r.ssd.busType) : nullptr;
        const core::HealthView view = core::healthOf(r);
        // A temperature of -1 means the sensor gave no reading.
        const bool temp = r.smartKnown && view.temperature != -1;
        // A good drive may still carry reasons that only inform (its life unknown): not worth a column.
        const std::string reason = view.health == core::Health::Good ? "" : reasonSummary(view);
        rows.push_back({std::to_string(r.disk.diskNumber), trimmed(r.disk.diskPath), bus != nullptr ? bus : "-",
                        orDash(r.identityKnown, trimmed(r.ssd.identifyInfo.mn)),
                        orDash(r.identityKnown, trimmed(r.ssd.identifyInfo.sn)),
                        orDash(r.identityKnown, trimmed(r.ssd.identifyInfo.fw)), formatSize(r.disk.diskSize),
                        healthName(view.health), lifeKnown(r, view) ? std::to_string(view.remainingLife) + "%" : "-",
                        temp ? std::to_string(view.temperature) + " C" : "-",
                        r.identityKnown ? (r.maker ? "yes" : "no") : "-", reason.empty() ? "-" : reason});
    }
    std::vector<std::size_t> width(header.size());
    for (std::size_t c = 0; c < header.size(); ++c) {
        width[c] = header[c].size();
        for (const auto &row : rows) {
            width[c] = std::max(width[c], row[c].size());
        }
    }
    auto printRow = [&](const std::vector<std::string> &row) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                // Pads to the column's width plus a gap of two: a 3-character cell in a column 6
                // wide gets 5 spaces. The width is the largest cell size, so the subtraction
                // cannot go below zero. The last column is not padded.
                line += std::string(width[c] - row[c].size() + 2, ' ');
            }
        }
        std::fprintf(out(), "%s\n", line.c_str());
    };
    printRow(header);
    // Each report produced exactly one row in the same order, so one index serves both lists and
    // the messages land under their own drive.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        printRow(rows[i]);
        if (reports[i].failure.failed()) {
            std::fprintf(out(), "    error: %s\n", failureText(reports[i].failure).c_str());
        }
        if (!reports[i].note.empty()) {
            std::fprintf(out(), "    note: %s\n", reports[i].note.c_str());
        }
        if (!reports[i].smartKnown && !reports[i].healthUnknownText.empty()) {
            std::fprintf(out(), "    health unknown: %s\n", reports[i].healthUnknownText.c_str());
        }
    }
}

} // namespace

// Reads all drives before printing any of them, since the table needs every row for its widths. A
// drive that fails still gets its row.
int cmdList(const Options &options, const Args &args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "tarnwell-cli: list takes no arguments\n");
        return kExitUsage;
    }
    std::vector<DiskInfo> disks;
    if (!listDrivesOrSay(disks)) {
        return kExitFailed;
    }
    std::vector<DriveReport> reports;
    reports.reserve(disks.size());
    for (const auto &d : disks) {
        reports.push_back(readDrive(d));
    }

    if (options.json) {
        cJSON *array = cJSON_CreateArray();
        for (const auto &r : reports) {
            cJSON_AddItemToArray(array, driveJson(r));
        }
        // With no drives this prints an empty array, so a script gets valid JSON and not the
        // sentence used in the text form.
        printJson(array);
    } else if (reports.empty()) {
        std::fprintf(out(), "no drives found\n");
    } else {
        printTable(reports);
    }
    hintAboutRights(reports);
    // One failed drive makes the exit code kExitFailed, even though the whole list has been
    // printed.
    const bool anyFailed =
        std::any_of(reports.begin(), reports.end(), [](const DriveReport &r) { return r.failure.failed(); });
    return anyFailed ? kExitFailed : kExitOk;
}

} // namespace cli
