// SPDX-License-Identifier: GPL-3.0-or-later
// The Excel workbooks of the program's exports, written by the core's workbook code.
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

} // namespace

bool writeSmartWorkbook(const DriveReport &r, const std::string &path, std::string *why)
{
    const core::SmartTable table = core::smartTable(r.smart, r.ssd.busType);
    if (table.header.empty()) {
        *why = "the drive's bus has no S.M.A.R.T. table";
        return false;
    }
    const QuietLibrary quiet;
    return core::smartWorkbook(table.header, table.rows).save(path, why);
}

// The workbook holds what the queries returned, failed ones included, as the program's does; the
// row names are in the language of the environment's locale.
bool writeHostWorkbook(const core::HostSummary &host, const std::string &path, std::string *why)
{
    const QuietLibrary quiet;
    return core::hostWorkbook(host, cliLanguage()).save(path, why);
}

} // namespace cli
