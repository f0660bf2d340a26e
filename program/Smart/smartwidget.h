/* SPDX-License-Identifier: GPL-3.0-or-later */
// The S.M.A.R.T. page: the current drive's attribute table, copied to the clipboard or exported
// to an Excel workbook, and below it the drive's Device Statistics and the newest entries of its
// error log.
#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

#include "drive.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class SelfTestPanel;
struct CachedDisk;

class smartWidget : public QWidget {
    Q_OBJECT

public:
    explicit smartWidget(QWidget *parent = nullptr);

    QStandardItemModel *model() const { return m_model; }
    QTableView *tableView() const { return m_tableView; }

    // The text the copy button puts on the clipboard: the selected cells, or the whole table
    // when nothing is selected.
    QString clipboardText() const;
    // Every column the table shows, the decimal value and the threshold included.
    QStringList headerTexts() const;
    QVector<QStringList> rowTexts() const;
    // The columns that come before the decimal value (the clipboard's columns).
    int baseColumnCount() const { return m_baseColumns; }
    QStandardItemModel *errorLogModel() const { return m_errorModel; }
    // The self-test section, shown in the table's place while its button is checked.
    SelfTestPanel *selfTestPanel() const { return m_selfTest; }
    QPushButton *selfTestButton() const { return m_selfTestBt; }
    QTableView *errorLogView() const { return m_errorView; }

    // The name an NVMe health field of the configuration ("Percentage Used") is shown by, in the
    // user's language; other names as they are.
    static QString nvmeFieldName(const QString &configName);
    // A line on what a common attribute tells (SATA by identifier, NVMe by the configuration's
    // name); empty for the others.
    static QString sataAttributeDescription(int id);
    static QString nvmeFieldDescription(const QString &configName);
    // The Device Statistics lines, or the line that the drive does not offer them.
    static QStringList deviceStatisticsLines(const CachedDisk &disk);
    // The error log's caption: the error count, or that the drive does not offer the log.
    static QString errorLogCaption(const CachedDisk &disk);

    // What the page says in place of the table for a drive without S.M.A.R.T. data: that there is
    // none, and why (the reasons the overview gives for an unknown health).
    static QString noDataText(const CachedDisk &disk);
    // The text shown in place of the table; empty while the table is shown.
    QString noDataShown() const;

    // The export's suggested file: the drive's model and today's date with ".xlsx", in the
    // documents folder (the home folder when there is none).
    QString defaultExportFileName() const;
    // The name the export writes: as typed, with ".xlsx" added when it has neither ".xlsx" nor ".xls".
    static QString exportFileNameWithExtension(const QString &fileName);

public slots:
    void copyBtClicked();
    void exportBtClicked();
    void currentDiskIndexChange();

protected:
    // The file name the user chose for the export; empty when cancelled.
    virtual QString askExportFileName();

private:
    void fillTable(const QStringList &header, const QVector<QStringList> &rows);
    void fillLogs(const CachedDisk &disk);
    // Empties the table (and what the export would name) and says why, for a drive without data.
    void showNoData(const QString &text);
    void setTableShown(bool shown);
    void showSelfTests(bool shown);
    void placeSections();
    QVector<QStringList> baseRowTexts() const;
    // Whether an existing file that the dialog did not ask about (the name got its extension
    // afterwards) may be replaced.
    bool confirmReplace(const QString &fileName);
    void showNotice(const QString &text);

    QLabel *label = nullptr;
    QPushButton *copyBt = nullptr;
    QPushButton *exportBt = nullptr;
    QPushButton *m_selfTestBt = nullptr;
    SelfTestPanel *m_selfTest = nullptr;
    bool m_tableWanted = false; // the table has data to show (else the no-data text)
    QStandardItemModel *m_model = nullptr;
    QTableView *m_tableView = nullptr;
    QLabel *m_noDataLab = nullptr;
    QLabel *m_statisticsTitle = nullptr;
    QLabel *m_statisticsLab = nullptr;
    QLabel *m_errorTitle = nullptr;
    QLabel *m_errorNote = nullptr;
    QStandardItemModel *m_errorModel = nullptr;
    QTableView *m_errorView = nullptr;
    int m_baseColumns = 0;
    // The current drive's model, serial number and firmware, for the export.
    QString m_driveModel;
    QString m_driveSerial;
    QString m_driveFirmware;
};
