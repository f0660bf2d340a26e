// SPDX-License-Identifier: GPL-3.0-or-later
// The Excel workbooks of the program's exports, written by the core's workbook code.
#include <ctime>
#include <memory>

#include "cli.h"
#include "engine.h"
#include "hostsummary.h"
#include "platform.h"
#include "smarttable.h"

namespace cli {

namespace {

// libxlsxwriter prints its own error lines to standard error; the command's message says what
// failed, once.
class QuietLibrary {
public:
    QuietLibrary() : saved_(platform::silenceStandardError()) {}
    ~QuietLibrary() { platform::restoreStandardError(saved_); }
    QuietLibrary(const QuietLibrary &) = delete;
    QuietLibrary &operator=(const QuietLibrary &) = delete;

private:
    int saved_;
};

// The local date as the program writes it (2026-12-15).
std::string todayIso()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

// The program's workbook: the drive row, the table with its value and threshold columns, its texts
// in the language of the environment's locale.
bool writeSmartWorkbook(const DriveReport &r, const std::string &path, std::string *why)
{
    const core::SmartTableKind kind = core::smartTableKind(r.ssd.busType);
    if (kind == core::SmartTableKind::None) {
        *why = "the drive's bus has no S.M.A.R.T. table";
        return false;
    }
    const core::UiLanguage language = cliLanguage();
    const core::SmartValueTable table =
        core::smartValueTable(r.smart, r.ssd.busType, r.thresholdsKnown ? r.smartThresholds : nullptr, ",",
                              core::smartExportHeader(kind, language));
    const IdentifyInfo &id = r.ssd.identifyInfo;
    const core::TextRow driveRow = core::smartDriveRow(core::trimmedField(id.mn), core::trimmedField(id.sn),
                                                       core::trimmedField(id.fw), todayIso(), language);
    const QuietLibrary quiet;
    return core::smartWorkbook(table.header, table.rows, driveRow).save(path, why);
}

// The workbook holds what the queries returned, failed ones included, as the program's does; the
// row names are in the language of the environment's locale.
bool writeHostWorkbook(const core::HostSummary &host, const std::string &path, std::string *why)
{
    const QuietLibrary quiet;
    return core::hostWorkbook(host, cliLanguage()).save(path, why);
}

} // namespace cli
