/* SPDX-License-Identifier: GPL-3.0-or-later */
// The system-information page: a summary of the host computer in six tabs (computer, mainboard,
// processor, memory, BIOS, disk controller), collected once when the page is built and exported
// to an Excel workbook. Where the machine has no SMBIOS tables, the mainboard, BIOS, processor and
// memory come from /proc and /sys.
#pragma once

#include <memory>

#include <QWidget>

#include "hostsummary.h"
#include "locale_rules.h"

class QLabel;
class QPushButton;

class sysInfoWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 8;

    // Queries the host; sources says where the system's own files are (the running system's by
    // default), read where the SMBIOS tables give nothing.
    explicit sysInfoWidget(QWidget *parent = nullptr, const core::HostSources &sources = core::HostSources());

    // Shows tab 0 to 5; any other number shows tab 0.
    void setShowType(int type);
    int showType() const { return m_showType; }
    const core::HostSummary &summary() const { return *m_summary; }
    // Replaces what the queries found and shows the current tab again.
    void setSummary(const core::HostSummary &summary);
    UiLanguage language() const { return m_language; }
    // The language of the tab titles and row names (the system locale's at construction).
    void setLanguage(UiLanguage language);

public slots:
    void on_computerInfoBt_clicked() { setShowType(0); }
    void on_mainBoardInfoBt_clicked() { setShowType(1); }
    void on_CpuInfoBt_clicked() { setShowType(2); }
    void on_memInfoBt_clicked() { setShowType(3); }
    void on_BiosInfoBt_clicked() { setShowType(4); }
    void on_IdeInfoBt_clicked() { setShowType(5); }
    void on_exportBt_clicked();

protected:
    // The file name the user chose for the export; empty when cancelled.
    virtual QString askExportFileName();

private:
    void styleTabButton(QPushButton *button, bool selected);

    std::unique_ptr<core::HostSummary> m_summary;
    UiLanguage m_language = UiLanguage::English;
    int m_showType = 0;
    QPushButton *m_tabButtons[core::kHostTabCount] = {};
    QPushButton *m_selectedButton = nullptr;
    QLabel *m_checkedLab = nullptr;
    QLabel *m_names[kRows] = {};
    QLabel *m_values[kRows] = {};
};
