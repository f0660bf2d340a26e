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
    QStringList headerTexts() const;
    QVector<QStringList> rowTexts() const;

public slots:
    void copyBtClicked();
    void exportBtClicked();
    void currentDiskIndexChange();

protected:
    // The file name the user chose for the export; empty when cancelled.
    virtual QString askExportFileName();

private:
    void fillTable(const QStringList &header, const QVector<QStringList> &rows);

    QLabel *label = nullptr;
    QPushButton *copyBt = nullptr;
    QPushButton *exportBt = nullptr;
    QStandardItemModel *m_model = nullptr;
    QTableView *m_tableView = nullptr;
};
