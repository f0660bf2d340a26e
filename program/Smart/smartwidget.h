/* SPDX-License-Identifier: GPL-3.0-or-later */
// The S.M.A.R.T. page: the current drive's attribute table, copied to the clipboard or exported
// to an Excel workbook.
#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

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
    QVector<QStringList> baseRowTexts() const;
    // Whether an existing file that the dialog did not ask about (the name got its extension
    // afterwards) may be replaced.
    bool confirmReplace(const QString &fileName);
    void showNotice(const QString &text);

    QLabel *label = nullptr;
    QPushButton *copyBt = nullptr;
    QPushButton *exportBt = nullptr;
    QStandardItemModel *m_model = nullptr;
    QTableView *m_tableView = nullptr;
    int m_baseColumns = 0;
    // The current drive's model, serial number and firmware, for the export.
    QString m_driveModel;
    QString m_driveSerial;
    QString m_driveFirmware;
};
