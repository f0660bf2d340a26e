// SPDX-License-Identifier: GPL-3.0-or-later
// The Excel workbooks of the program's exports, written by its export code.
#include <QLocale>
#include <QString>
#include <memory>

#include "cli.h"
#include "export/hostsummary.h"
#include "export/smarttable.h"
#include "platform.h"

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
    const SmartTable table = smartTable(r.smart, r.ssd.busType);
    if (table.header.isEmpty()) {
        *why = "the drive's bus has no S.M.A.R.T. table";
        return false;
    }
    QString reason;
    const QuietLibrary quiet;
    if (!smartWorkbook(table.header, table.rows).save(QString::fromLocal8Bit(path.c_str()), &reason)) {
        *why = reason.toLocal8Bit().toStdString();
        return false;
    }
    return true;
}

// The workbook holds what the queries returned, failed ones included, as the program's does.
bool writeHostWorkbook(const HostRecords &host, const std::string &path, std::string *why)
{
    auto summary = std::make_unique<HostSummary>();
    summary->computer = host.computer;
    summary->board = host.board;
    summary->bios = host.bios;
    summary->cpu = host.cpu;
    summary->memory = host.memory;
    summary->computerStatus = host.computerStatus;
    summary->boardStatus = host.boardStatus;
    summary->biosStatus = host.biosStatus;
    summary->cpuStatus = host.cpuStatus;
    summary->memoryStatus = host.memoryStatus;
    completeHostSummary(summary.get());
    QString reason;
    const QuietLibrary quiet;
    if (!hostWorkbook(*summary, languageForLocale(QLocale::system().name()))
             .save(QString::fromStdString(path), &reason)) {
        *why = reason.toStdString();
        return false;
    }
    return true;
}

} // namespace cli
