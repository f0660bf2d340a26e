// SPDX-License-Identifier: GPL-3.0-or-later
#include "Smart/smartwidget.h"

#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>

#include "debuglog.h"
#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "export/smarttable.h"
#include "globalmap.h"
#include "trace.h"

namespace {

const char kScrollBarStyle[] =
    "QScrollBar:vertical{width: 6px;background: transparent;margin: 0px;border: none;}"
    "QScrollBar::handle:vertical{background: rgba(68, 68, 68, 0.2);border-radius: 3px;min-height: 20px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height: 0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background: transparent;}"
    "QScrollBar:horizontal{height: 6px;background: transparent;margin: 0px;border: none;}"
    "QScrollBar::handle:horizontal{background: rgba(68, 68, 68, 0.2);border-radius: 3px;min-width: 20px;}"
    "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width: 0px;}"
    "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background: transparent;}";

} // namespace

smartWidget::smartWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("smartWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(888, 616);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    label = makePageTitle(tr("S.M.A.R.T.信息"), QRect(20, 30, 261, 30), this);

    copyBt = new QPushButton(tr("复制到剪切板"), this);
    copyBt->setObjectName(QStringLiteral("copyBt"));
    copyBt->setGeometry(589, 24, 171, 36);
    copyBt->setStyleSheet(iconButtonStyle(QStringLiteral("copy")));
    exportBt = new QPushButton(tr("    导出"), this);
    exportBt->setObjectName(QStringLiteral("exportBt"));
    exportBt->setGeometry(770, 24, 101, 36);
    exportBt->setStyleSheet(iconButtonStyle(QStringLiteral("export")));

    m_model = new QStandardItemModel(this);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setGeometry(20, 73, 848, 484);
    m_tableView->setModel(m_model);
    m_tableView->setShowGrid(false);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->setVisible(false);
    m_tableView->verticalHeader()->setDefaultSectionSize(44);
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setDefaultSectionSize(60);
    header->setMinimumSectionSize(30);
    m_tableView->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    m_tableView->horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    m_tableView->setStyleSheet(
        QStringLiteral("QTableView{color: #444444;font-size:14px;border-radius: 0px;}QTableView::item{border-bottom: "
                       "1px solid #E4E8F1;border-top: 1px solid #E4E8F1;}QTableView::item::selected{color: "
                       "white;background-color: #1289FF;}"));
    header->setStyleSheet(
        QStringLiteral("QHeaderView::section{background-color:#F3F6FC;color: #444444;height:40;border: none;}"));

    connect(copyBt, &QPushButton::clicked, this, &smartWidget::copyBtClicked);
    connect(exportBt, &QPushButton::clicked, this, &smartWidget::exportBtClicked);
    connect(GlobalMap::instance(), &GlobalMap::sigCurrentDiskChange, this, &smartWidget::currentDiskIndexChange);
}

void smartWidget::fillTable(const QStringList &header, const QVector<QStringList> &rows)
{
    m_model->removeRows(0, m_model->rowCount());
    m_model->setColumnCount(header.size());
    m_model->setHorizontalHeaderLabels(header);
    m_model->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size() && c < header.size(); ++c) {
            auto *item = new QStandardItem(rows.at(r).at(c));
            item->setEditable(false);
            m_model->setItem(r, c, item);
        }
    }
}

void smartWidget::currentDiskIndexChange()
{
    TW_TRACE("Smart/smartwidget", "smartWidget::currentDiskIndexChange");
    const CachedDisk *disk = GlobalMap::instance()->currentDisk();
    if (!disk) {
        return;
    }
    qCDebug(lcTarnwell) << QStringLiteral("num is %1").arg(disk->smartInfo.attrCount);
    const SmartTableKind kind = smartTableKind(disk->basicInfo.busType);
    const SmartTable table = smartTable(disk->smartInfo, disk->basicInfo.busType);
    QHeaderView *header = m_tableView->horizontalHeader();
    if (kind == SmartTableKind::Sata) {
        TW_TRACE("Smart/smartwidget", "smartWidget::currentDiskIndexChange");
        fillTable(table.header, table.rows);
        m_tableView->resizeColumnToContents(0);
        m_tableView->resizeColumnToContents(1);
        m_tableView->resizeColumnToContents(4); // "Attribute" is wider than the default section
        m_tableView->resizeColumnToContents(6);
    } else if (kind == SmartTableKind::Nvme) {
        TW_TRACE("Smart/smartwidget", "smartWidget::currentDiskIndexChange");
        fillTable(table.header, table.rows);
        m_tableView->resizeColumnToContents(0);
        header->resizeSection(1, 650);
    }
}

QStringList smartWidget::headerTexts() const
{
    QStringList texts;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        texts << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return texts;
}

QVector<QStringList> smartWidget::rowTexts() const
{
    QVector<QStringList> rows;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            row << m_model->index(r, c).data(Qt::DisplayRole).toString();
        }
        rows.append(row);
    }
    return rows;
}

QString smartWidget::clipboardText() const
{
    const QModelIndexList selected = m_tableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return smartTableText(rowTexts());
    }
    QStringList cells;
    for (const QModelIndex &index : selected) {
        cells << index.data(Qt::DisplayRole).toString();
    }
    return smartSelectionText(cells, m_model->columnCount());
}

void smartWidget::copyBtClicked()
{
    QGuiApplication::clipboard()->setText(clipboardText(), QClipboard::Clipboard);
}

QString smartWidget::askExportFileName()
{
    return QFileDialog::getSaveFileName(this, tr("保存"),
                                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                        tr("Excel 文件(*.xlsx *xls)"));
}

void smartWidget::exportBtClicked()
{
    if (m_model->rowCount() == 0) {
        return;
    }
    const QString fileName = askExportFileName();
    if (fileName.isEmpty()) {
        return;
    }
    QString error;
    if (!smartWorkbook(headerTexts(), rowTexts()).save(fileName, &error)) {
        qCDebug(lcTarnwell) << "export failed" << error;
        wMessageDialog dialog(this);
        dialog.setText(tr("导出失败：%1").arg(error), 0);
        dialog.exec();
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}
