// SPDX-License-Identifier: GPL-3.0-or-later
#include "Smart/smartwidget.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
#include <vector>

#include "debuglog.h"
#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "disk.h"
#include "export/coretext.h"
#include "globalmap.h"
#include "smart_values.h"
#include "smarttable.h"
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

// The header texts of the table, translated in the page's context (the texts themselves are the
// table's, see smartHeader).
const char *const kHeaderTexts[] = {
    QT_TRANSLATE_NOOP("smartWidget", "ID"),
    QT_TRANSLATE_NOOP("smartWidget", "Description"),
    QT_TRANSLATE_NOOP("smartWidget", "FlagL"),
    QT_TRANSLATE_NOOP("smartWidget", "FlagH"),
    QT_TRANSLATE_NOOP("smartWidget", "Attribute"),
    QT_TRANSLATE_NOOP("smartWidget", "Worst"),
    QT_TRANSLATE_NOOP("smartWidget", "Raw Attribute Data"),
    QT_TRANSLATE_NOOP("smartWidget", "RawValue"),
};

QString translatedHeader(const QString &text)
{
    for (const char *known : kHeaderTexts) {
        if (text == QLatin1String(known)) {
            return QCoreApplication::translate("smartWidget", known);
        }
    }
    return text;
}

const QColor kMarkColor(0xFE, 0x63, 0x5F);
constexpr int kAttributeColumn = 4;
constexpr int kNvmeDescriptionWidth = 650;

// Characters that no file name may hold on the systems the workbook may travel to.
QString fileNameSafe(QString text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : text) {
        if (forbidden.contains(c) || c.unicode() < 0x20) {
            c = QLatin1Char('_');
        }
    }
    return text.trimmed();
}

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
    const int busType = disk->basicInfo.busType;
    const core::SmartTableKind kind = core::smartTableKind(busType);
    if (kind == core::SmartTableKind::None) {
        return;
    }
    TW_TRACE("Smart/smartwidget", "smartWidget::currentDiskIndexChange");
    const bool sata = kind == core::SmartTableKind::Sata;
    QStringList header;
    for (const QString &text : coretext::toQStringList(core::smartHeader(kind))) {
        header << translatedHeader(text);
    }
    header << tr("数值");
    if (sata) {
        header << tr("阈值");
    }
    const core::SmartValueTable table =
        core::smartValueTable(disk->smartInfo, busType, disk->thresholdsKnown ? disk->smartThresholds : nullptr,
                              QString(QLocale().groupSeparator()).toStdString(), coretext::toStdList(header));
    m_baseColumns = static_cast<int>(table.baseColumns);
    const QVector<QStringList> rows = coretext::toQRows(table.rows);
    const std::vector<core::SmartValue> &values = table.values;
    fillTable(header, rows);
    for (int r = 0; r < rows.size() && static_cast<size_t>(r) < values.size(); ++r) {
        if (!values[static_cast<size_t>(r)].atOrBelowThreshold) {
            continue;
        }
        for (int c : {kAttributeColumn, m_baseColumns, m_baseColumns + 1}) {
            QStandardItem *item = m_model->item(r, c);
            item->setForeground(kMarkColor);
            item->setToolTip(tr("当前值已达到或低于阈值"));
        }
    }

    const IdentifyInfo &identify = disk->basicInfo.identifyInfo;
    m_driveModel = QString::fromStdString(core::trimmedField(identify.mn));
    m_driveSerial = QString::fromStdString(core::trimmedField(identify.sn));
    m_driveFirmware = QString::fromStdString(core::trimmedField(identify.fw));

    QHeaderView *headerView = m_tableView->horizontalHeader();
    if (sata) {
        // Every column as wide as its texts and header (translated headers are longer).
        for (int c = 0; c < header.size(); ++c) {
            m_tableView->resizeColumnToContents(c);
        }
    } else {
        // The description as wide as its texts, at most 650 pixels, so that the value stays in view.
        m_tableView->resizeColumnToContents(0);
        m_tableView->resizeColumnToContents(1);
        headerView->resizeSection(1, qMin(headerView->sectionSize(1), kNvmeDescriptionWidth));
        m_tableView->resizeColumnToContents(2);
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

QVector<QStringList> smartWidget::baseRowTexts() const
{
    QVector<QStringList> rows = rowTexts();
    for (QStringList &row : rows) {
        row = row.mid(0, m_baseColumns);
    }
    return rows;
}

QString smartWidget::clipboardText() const
{
    // The clipboard keeps the table's own columns; the decimal value and threshold are the page's
    // and the export's.
    const QModelIndexList selected = m_tableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return QString::fromStdString(core::smartTableText(coretext::toStdRows(baseRowTexts())));
    }
    QStringList cells;
    for (const QModelIndex &index : selected) {
        if (index.column() < m_baseColumns) {
            cells << index.data(Qt::DisplayRole).toString();
        }
    }
    return QString::fromStdString(core::smartSelectionText(coretext::toStdList(cells), m_baseColumns));
}

void smartWidget::copyBtClicked()
{
    QGuiApplication::clipboard()->setText(clipboardText(), QClipboard::Clipboard);
}

QString smartWidget::defaultExportFileName() const
{
    QString base = fileNameSafe(m_driveModel);
    if (base.isEmpty()) {
        base = QStringLiteral("S.M.A.R.T.");
    }
    const QString name = base + QLatin1Char(' ') + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".xlsx");
    // A home without a documents folder (a fresh account, root) starts in the home folder rather
    // than wherever the program was started.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(name);
}

QString smartWidget::exportFileNameWithExtension(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (fileName.isEmpty() || suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls")) {
        return fileName;
    }
    return fileName + QStringLiteral(".xlsx");
}

QString smartWidget::askExportFileName()
{
    QFileDialog dialog(this, tr("保存"), defaultExportFileName(), tr("Excel 文件(*.xlsx *.xls)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

bool smartWidget::confirmReplace(const QString &fileName)
{
    wMessageDialog dialog(this);
    dialog.setText(tr("%1 已存在，是否替换？").arg(QDir::toNativeSeparators(fileName)), 1);
    dialog.exec();
    return dialog.isConfirmed();
}

void smartWidget::showNotice(const QString &text)
{
    wMessageDialog dialog(this);
    dialog.setText(text, 0);
    dialog.exec();
}

void smartWidget::exportBtClicked()
{
    if (m_model->rowCount() == 0) {
        return;
    }
    const QString typed = askExportFileName();
    if (typed.isEmpty()) {
        return;
    }
    const QString fileName = exportFileNameWithExtension(typed);
    // The dialog asked about replacing the name it was given, not about the one with the extension.
    if (fileName != typed && QFileInfo::exists(fileName) && !confirmReplace(fileName)) {
        return;
    }
    std::string reason;
    // The first sheet row names the drive: label and value pairs.
    const QStringList driveRow{
        tr("型号"),     m_driveModel,    tr("序列号"), m_driveSerial,
        tr("固件版本"), m_driveFirmware, tr("日期"),   QDate::currentDate().toString(Qt::ISODate)};
    if (!core::smartWorkbook(coretext::toStdList(headerTexts()), coretext::toStdRows(rowTexts()),
                             coretext::toStdList(driveRow))
             .save(coretext::fileName(fileName), &reason)) {
        const QString error = QString::fromStdString(reason);
        qCDebug(lcTarnwell) << "export failed" << error;
        showNotice(tr("导出失败：无法写入 %1").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    showNotice(tr("已导出到：%1").arg(QDir::toNativeSeparators(fileName)));
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}
