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
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <vector>

#include "debuglog.h"
#include "MainWindow/diskinfowidget.h"
#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "Smart/selftestpanel.h"
#include "disk.h"
#include "export/coretext.h"
#include "globalmap.h"
#include "size_text.h"
#include "smart_values.h"
#include "smarttable.h"
#include "trace.h"

namespace {

// Shared by the S.M.A.R.T. table and the error-log table. The arrow buttons are collapsed to zero
// length and the page areas are transparent, so that only the slim rounded handle shows. The
// vertical and horizontal rules mirror each other and should be changed in pairs.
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

// Matches the whole header text exactly against kHeaderTexts and looks up the translation with the
// matching literal. A header the list does not hold comes back unchanged, so a text renamed in the
// core shows untranslated until kHeaderTexts carries the same spelling.
QString translatedHeader(const QString &text)
{
    for (const char *known : kHeaderTexts) {
        if (text == QLatin1String(known)) {
            return QCoreApplication::translate("smartWidget", known);
        }
    }
    return text;
}

// The colour of an attribute that has reached its threshold and is marked pre-failure;
// currentDiskIndexChange chooses between this one and the advisory colour below.
const QColor kMarkColor(0xFE, 0x63, 0x5F);
// An attribute that only informs, at its threshold: marked, more softly than a failing one.
const QColor kAdvisoryColor(0xC2, 0x7C, 0x0E);
// Column numbers here are positions in the model, not on screen: currentDiskIndexChange moves the
// SATA columns about in the header view, while model lookups keep using these numbers.
constexpr int kNameColumn = 1;
constexpr int kAttributeColumn = 4;
constexpr int kNvmeDescriptionWidth = 650;
constexpr int kSataNameWidth = 260;

// The configuration's names of the NVMe health fields and what the page shows for them.
struct NvmeField {
    // Compared in full and case-sensitively with the field's text, including endings such as "(low
    // 48 bits)". A difference of one character makes the field fall back to its raw name and lose
    // its tooltip.
    const char *config;
    const char *name;        // tr() source
    const char *description; // tr() source; null for none
};
// Searched from the top by both nvmeFieldName and nvmeFieldDescription. The numbered temperature
// sensors are not listed; those two methods recognise them by their text, so any sensor number
// works without an entry.
const NvmeField kNvmeFields[] = {
    {"Critical Warning", QT_TRANSLATE_NOOP("smartWidget", "严重警告"),
     QT_TRANSLATE_NOOP("smartWidget", "磁盘报告的严重问题，每一位代表一种；0 表示没有")},
    {"Composite Temperature", QT_TRANSLATE_NOOP("smartWidget", "综合温度"),
     QT_TRANSLATE_NOOP("smartWidget", "磁盘整体的温度")},
    {"Available Spare", QT_TRANSLATE_NOOP("smartWidget", "可用备用空间"),
     QT_TRANSLATE_NOOP("smartWidget", "剩余的备用块占比，用于替换损坏的块")},
    {"Available Spare Threshold", QT_TRANSLATE_NOOP("smartWidget", "可用备用空间阈值"),
     QT_TRANSLATE_NOOP("smartWidget", "可用备用空间低于此值时磁盘发出警告")},
    {"Percentage Used", QT_TRANSLATE_NOOP("smartWidget", "已用寿命百分比"),
     QT_TRANSLATE_NOOP("smartWidget", "已用掉的额定寿命，可超过 100")},
    {"Endurance Group Critical Warning Summary", QT_TRANSLATE_NOOP("smartWidget", "耐久组严重警告汇总"), nullptr},
    {"Data Units Read (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "读取的数据单元"),
     QT_TRANSLATE_NOOP("smartWidget", "主机读取的数据量")},
    {"Data Units Written (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "写入的数据单元"),
     QT_TRANSLATE_NOOP("smartWidget", "主机写入的数据量")},
    {"Host Read Commands (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "主机读取命令数"), nullptr},
    {"Host Write Commands (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "主机写入命令数"), nullptr},
    {"Controller Busy Time (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "控制器忙碌时间"),
     QT_TRANSLATE_NOOP("smartWidget", "控制器处理命令的时间（分钟）")},
    {"Power Cycles (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "通电次数"),
     QT_TRANSLATE_NOOP("smartWidget", "磁盘通电的次数")},
    {"Power On Hours (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "通电时间"),
     QT_TRANSLATE_NOOP("smartWidget", "磁盘通电的总时间（小时）")},
    {"Unsafe Shutdowns (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "不安全关机次数"),
     QT_TRANSLATE_NOOP("smartWidget", "未正常通知磁盘就断电的次数")},
    {"Media and Data Integrity Errors (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "介质和数据完整性错误"),
     QT_TRANSLATE_NOOP("smartWidget", "无法恢复的数据错误；不为 0 时应备份数据")},
    {"Number of Error Information Log Entries (low 48 bits)", QT_TRANSLATE_NOOP("smartWidget", "错误信息日志条目数"),
     QT_TRANSLATE_NOOP("smartWidget", "磁盘错误日志中记录的条目总数")},
    {"Warning Composite Temperature Time", QT_TRANSLATE_NOOP("smartWidget", "超过警告温度的时间"),
     QT_TRANSLATE_NOOP("smartWidget", "温度高于警告阈值的时间（分钟）")},
    {"Critical Composite Temperature Time", QT_TRANSLATE_NOOP("smartWidget", "超过临界温度的时间"),
     QT_TRANSLATE_NOOP("smartWidget", "温度高于临界阈值的时间（分钟）")},
    {"Thermal Management Temperature 1 Transition Count", QT_TRANSLATE_NOOP("smartWidget", "温控降速 1 次数"), nullptr},
    {"Thermal Management Temperature 2 Transition Count", QT_TRANSLATE_NOOP("smartWidget", "温控降速 2 次数"), nullptr},
    {"Total Time For Thermal Management Temperature 1", QT_TRANSLATE_NOOP("smartWidget", "温控降速 1 总时间"), nullptr},
    {"Total Time For Thermal Management Temperature 2", QT_TRANSLATE_NOOP("smartWidget", "温控降速 2 总时间"), nullptr},
};

struct SataDescription {
    // The attribute's id in decimal, compared with the id of the drive's SmartAttr. An id without
    // an entry simply gets no tooltip.
    int id;
    const char *text; // tr() source
};
const SataDescription kSataDescriptions[] = {
    {1, QT_TRANSLATE_NOOP("smartWidget", "读取时出现的底层错误率，含义因厂商而异")},
    {5, QT_TRANSLATE_NOOP("smartWidget", "已重新分配的扇区数；增长说明介质正在损坏")},
    {9, QT_TRANSLATE_NOOP("smartWidget", "磁盘通电的总时间")},
    {12, QT_TRANSLATE_NOOP("smartWidget", "磁盘通电的次数")},
    {177, QT_TRANSLATE_NOOP("smartWidget", "闪存的磨损均衡（擦写）程度")},
    {187, QT_TRANSLATE_NOOP("smartWidget", "纠错也无法恢复的错误数")},
    {188, QT_TRANSLATE_NOOP("smartWidget", "命令超时的次数，常与连接或供电有关")},
    {194, QT_TRANSLATE_NOOP("smartWidget", "磁盘的温度")},
    {197, QT_TRANSLATE_NOOP("smartWidget", "等待重新映射的不稳定扇区数")},
    {198, QT_TRANSLATE_NOOP("smartWidget", "离线扫描发现的无法校正的扇区数")},
    {199, QT_TRANSLATE_NOOP("smartWidget", "接口传输的校验错误，常与数据线有关")},
    {231, QT_TRANSLATE_NOOP("smartWidget", "厂商定义的寿命或温度指示")},
    {233, QT_TRANSLATE_NOOP("smartWidget", "厂商定义的介质磨损或闪存写入量")},
    {241, QT_TRANSLATE_NOOP("smartWidget", "主机写入的总量")},
    {242, QT_TRANSLATE_NOOP("smartWidget", "主机读取的总量")},
};

const char kSectionTitleStyle[] = "font-size: 14px;font-weight: bold;color: #2D2D2D;";
const char kSectionTextStyle[] = "font-size: 12px;line-height: 18px;color: #444444;";
// Grey text for the line under the error log's title, and for the statistics when their log was
// not read; fillLogs switches the statistics label between this style and kSectionTextStyle for
// each drive.
const char kNotOfferedStyle[] = "font-size: 12px;color: #919BB0;";
const char kNoDataStyle[] = "font-size: 14px;line-height: 22px;color: #919BB0;border: 1px solid #E4E8F1;"
                            "border-radius: 10px;";
// Greyed while there is nothing to copy or export.
const char kDisabledButtonStyle[] = "QPushButton:disabled{color: #B8C0CC;}";
// The button keeps its checked look while the self-test panel is in front, so the style itself
// tells the user which of the two views is open.
const char kToggleButtonStyle[] = "QPushButton{background-color: #FFFFFF;color: #444444;border: 1px solid #E4E8F1;"
                                  "border-radius: 4px;font-size: 14px;}"
                                  "QPushButton:checked{background-color: #1289FF;color: #FFFFFF;border: none;}";

// Pads with zeros on the left up to the given digits and never cuts: 5 gives 0x05, 5 with four
// digits gives 0x0005, and 0x123 with two digits stays 0x123. Upper-casing happens before the
// prefix is joined, or rather on the digits alone, which keeps the x small.
QString hexByte(unsigned value, int digits = 2)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Characters that no file name may hold on the systems the workbook may travel to.
QString fileNameSafe(QString text)
{
    // Each forbidden or control character becomes one underscore, so "A/B:C" turns into "A_B_C"
    // and the length is kept.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : text) {
        if (forbidden.contains(c) || c.unicode() < 0x20) {
            c = QLatin1Char('_');
        }
    }
    // Trimmed last: a text of spaces only ends up empty, which defaultExportFileName takes as its
    // cue to use a fixed name.
    return text.trimmed();
}

} // namespace

// Builds all the widgets first, then places them, then connects the signals. placeSections reads
// and moves nearly every widget made here, so it must stay after the last of them. The page shows
// no drive until GlobalMap announces one through sigCurrentDiskChange.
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
    // The two style texts are joined because a second setStyleSheet call would replace the first
    // and lose the icon style.
    copyBt->setStyleSheet(iconButtonStyle(QStringLiteral("copy")) + QLatin1String(kDisabledButtonStyle));
    exportBt = new QPushButton(tr("    导出"), this);
    exportBt->setObjectName(QStringLiteral("exportBt"));
    exportBt->setGeometry(770, 24, 101, 36);
    exportBt->setStyleSheet(iconButtonStyle(QStringLiteral("export")) + QLatin1String(kDisabledButtonStyle));

    m_selfTestBt = makeButton(QStringLiteral("selfTestBt"), tr("自检"), QRect(468, 24, 111, 36),
                              QLatin1String(kToggleButtonStyle), this);
    // Checkable, because the button's checked state is the page's record of whether the self-test
    // panel is in front; setTableShown reads it from here.
    m_selfTestBt->setCheckable(true);

    m_model = new QStandardItemModel(this);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // A starting size only: placeSections sets the height again whenever the sections below need
    // more or less room.
    m_tableView->setGeometry(20, 73, 848, 300);
    m_tableView->setModel(m_model);
    m_tableView->setShowGrid(false);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Whole rows are selected, so that a copied selection has all the base columns of each row;
    // clipboardText relies on it when it passes on the column count.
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

    // Takes the same rectangle as the table and stands in for it when the drive has nothing to
    // list; setTableShown swaps the two.
    m_noDataLab = makeLabel(QStringLiteral("noDataLab"), QRect(20, 73, 848, 300), QLatin1String(kNoDataStyle), this);
    m_noDataLab->setAlignment(Qt::AlignCenter);
    m_noDataLab->setWordWrap(true);
    m_noDataLab->hide();

    // Below the table: Device Statistics on the left, the newest error-log entries on the right.
    m_statisticsTitle = makeLabel(QStringLiteral("deviceStatisticsTitle"), QRect(20, 385, 300, 20),
                                  QLatin1String(kSectionTitleStyle), tr("设备统计"), this);
    m_statisticsLab = makeLabel(QStringLiteral("deviceStatisticsLab"), QRect(20, 411, 320, 195),
                                QLatin1String(kSectionTextStyle), this);
    m_statisticsLab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statisticsLab->setWordWrap(true);
    m_errorTitle = makeLabel(QStringLiteral("errorLogTitle"), QRect(360, 385, 508, 20),
                             QLatin1String(kSectionTitleStyle), tr("错误日志"), this);
    m_errorNote =
        makeLabel(QStringLiteral("errorLogNote"), QRect(360, 411, 508, 20), QLatin1String(kNotOfferedStyle), this);
    m_errorModel = new QStandardItemModel(this);
    m_errorView = new QTableView(this);
    m_errorView->setObjectName(QStringLiteral("errorLogView"));
    m_errorView->setGeometry(360, 411, 508, 195);
    m_errorView->setModel(m_errorModel);
    m_errorView->setShowGrid(false);
    m_errorView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_errorView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_errorView->verticalHeader()->setVisible(false);
    m_errorView->verticalHeader()->setDefaultSectionSize(26);
    m_errorView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_errorView->horizontalHeader()->setStretchLastSection(true);
    m_errorView->horizontalHeader()->setHighlightSections(false);
    m_errorView->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    m_errorView->horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    m_errorView->setStyleSheet(QStringLiteral("QTableView{color: #444444;font-size:12px;border: none;}"
                                              "QTableView::item{border-bottom: 1px solid #E4E8F1;}"));
    m_errorView->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section{background-color:#F3F6FC;color: #444444;height:26;border: none;"
                       "font-size:12px;}"));
    // Hidden until fillLogs has rows for it. placeSections looks at this hidden state to decide
    // how much height the error log gets.
    m_errorView->hide();

    m_selfTest = new SelfTestPanel(this);
    m_selfTest->hide();
    // A test that ended may change the drive's rating (a failed last test is a reason): the
    // registry reads the drives again, as its refresh does.
    connect(m_selfTest, &SelfTestPanel::testEnded, GlobalMap::instance(), &GlobalMap::refreshDiskMap);

    placeSections();
    // Nothing to copy or export until a drive with a table is announced.
    copyBt->setEnabled(false);
    exportBt->setEnabled(false);

    // Connected to toggled rather than clicked, so that a change made in code through setChecked
    // switches the view just as a press of the button does.
    connect(m_selfTestBt, &QPushButton::toggled, this, &smartWidget::showSelfTests);
    connect(copyBt, &QPushButton::clicked, this, &smartWidget::copyBtClicked);
    connect(exportBt, &QPushButton::clicked, this, &smartWidget::exportBtClicked);
    connect(GlobalMap::instance(), &GlobalMap::sigCurrentDiskChange, this, &smartWidget::currentDiskIndexChange);
}

// Replaces the whole content of the model. Cells beyond the header's width are dropped, and a row
// shorter than the header leaves cells without an item. currentDiskIndexChange uses the items of
// the name and status columns directly, so its rows have to reach that far.
void smartWidget::fillTable(const QStringList &header, const QVector<QStringList> &rows)
{
    m_model->removeRows(0, m_model->rowCount());
    // Set explicitly because setHorizontalHeaderLabels adds columns when needed but does not
    // remove any: after a wider SATA table, an NVMe one would otherwise keep empty columns at the
    // end.
    m_model->setColumnCount(header.size());
    m_model->setHorizontalHeaderLabels(header);
    m_model->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size() && c < header.size(); ++c) {
            auto *item = new QStandardItem(rows.at(r).at(c));
            item->setEditable(false);
            // The model takes ownership of the item and deletes it when the rows are removed or
            // the cell is set again.
            m_model->setItem(r, c, item);
        }
    }
}

// Shows the drive GlobalMap now holds as current. It hands the drive to the self-test panel, picks
// between the no-data text and a table, builds header and rows, then marks the attributes at their
// threshold, orders and sizes the columns, and fills the logs. The marking works on model items,
// so it has to follow fillTable.
void smartWidget::currentDiskIndexChange()
{
    TW_TRACE("Smart/smartwidget", "smartWidget::currentDiskIndexChange");
    const CachedDisk *disk = GlobalMap::instance()->currentDisk();
    // The panel reads the drive's self-test state itself, off the GUI thread: a test running since
    // before the window opened is picked up here.
    m_selfTest->setDrive(disk != nullptr ? GlobalMap::instance()->currentDiskInfo() : nullptr);
    // No current drive: the label is shown with an empty text, and the earlier table and drive
    // names are dropped.
    if (!disk) {
        showNoData(QString());
        return;
    }
    qCDebug(lcTarnwell) << QStringLiteral("num is %1").arg(disk->smartInfo.attrCount);
    const int busType = disk->basicInfo.busType;
    const core::SmartTableKind kind = core::smartTableKind(busType);
    // Another drive's table must not stay under this drive's name (nor go into its export).
    if (kind == core::SmartTableKind::None || disk->state != DiskReadState::Read || disk->smartInfo.attrCount <= 0) {
        showNoData(noDataText(*disk));
        // The logs are filled here too: they have read states of their own, separate from the
        // attribute table, and may have something to show without it.
        fillLogs(*disk);
        return;
    }
    setTableShown(true);
    TW_TRACE("Smart/smartwidget", "smartWidget::currentDiskIndexChange");
    const bool sata = kind == core::SmartTableKind::Sata;
    QStringList header;
    for (const QString &text : coretext::toQStringList(core::smartHeader(kind))) {
        header << translatedHeader(text);
    }
    if (sata) {
        // The raw value as the attribute's format prints it; the drive's threshold, and a word where
        // the current value has reached it.
        header << tr("原始值") << tr("阈值") << tr("状态");
    } else {
        header << tr("数值");
    }
    // One text per attribute fact, in the same order as the drive's attributes. If the read left
    // no facts, the list is empty.
    std::vector<std::string> rawTexts;
    for (const core::AttributeFacts &facts : disk->attributes) {
        rawTexts.push_back(facts.rawText);
    }
    // The thresholds are passed only when they are known, and a null pointer stands for "not
    // known". The header goes in as well, already with the page's extra columns appended.
    const core::SmartValueTable table =
        core::smartValueTable(disk->smartInfo, busType, disk->thresholdsKnown ? disk->smartThresholds : nullptr,
                              QString(QLocale().groupSeparator()).toStdString(), coretext::toStdList(header),
                              core::SmartRowStyle{true}, rawTexts);
    // Marks where the table's own columns end and the page's additions begin. The clipboard stops
    // here, and the SATA columns for raw value, threshold and status are addressed from here.
    m_baseColumns = static_cast<int>(table.baseColumns);
    QVector<QStringList> rows = coretext::toQRows(table.rows);
    const std::vector<core::SmartValue> &values = table.values;
    for (QStringList &row : rows) {
        if (sata) {
            // An empty cell, but needed: it makes fillTable create an item in the status column,
            // and the marking below writes its word into that item.
            row << QString(); // the status, below
        } else {
            // Replaced in the row before it reaches the model, so the copy and the export carry
            // the translated name as well. The loop below goes back to the drive's own describe
            // text for the tooltip, since the descriptions are keyed by that.
            row[kNameColumn] = nvmeFieldName(row.at(kNameColumn));
        }
    }
    fillTable(header, rows);
    for (int r = 0; r < rows.size(); ++r) {
        const SmartAttr &attr = disk->smartInfo.attrs[r];
        // The length is bounded by the array, so a text that fills describe without a terminating
        // zero is not read past its end.
        const QString describe = QString::fromUtf8(attr.describe, int(qstrnlen(attr.describe, sizeof attr.describe)));
        const QString description = sata ? sataAttributeDescription(attr.id) : nvmeFieldDescription(describe);
        if (!description.isEmpty()) {
            m_model->item(r, kNameColumn)->setToolTip(description);
        }
        // Only SATA rows have a threshold and a status; the size check also keeps the fallback
        // lookup in values within bounds.
        if (!sata || static_cast<size_t>(r) >= values.size()) {
            continue;
        }
        // The read's facts when it has them; else the table's threshold and the status flag.
        const bool hasFacts = static_cast<size_t>(r) < disk->attributes.size();
        // Facts and values are matched to the row by position, so the model's rows, attrs,
        // attributes and values must stay in the same order.
        const bool reached = hasFacts ? disk->attributes[static_cast<size_t>(r)].atOrBelowThreshold()
                                      : values[static_cast<size_t>(r)].atOrBelowThreshold;
        if (!reached) {
            continue;
        }
        // Without facts, the lowest bit of the flag byte decides: 0x33 has it set and counts as
        // pre-failure, 0x32 does not and is only advisory.
        const bool prefailure =
            hasFacts ? disk->attributes[static_cast<size_t>(r)].prefailure : (attr.flagL & 0x01) != 0;
        // Counted from the base columns: with 7 of them, the raw value is column 7, the threshold
        // 8 and the status 9.
        const int status = m_baseColumns + 2;
        m_model->item(r, status)->setText(prefailure ? tr("失败") : tr("已达阈值"));
        const QString tip = prefailure ? tr("预失效属性的当前值已达到或低于阈值：磁盘可能即将失效")
                                       : tr("参考属性的当前值已达到或低于阈值");
        // Colours the figures that belong together, which are current value, raw value, threshold
        // and status, and gives each the same explanation. The other cells of the row keep their
        // normal look.
        for (int c : {kAttributeColumn, m_baseColumns, m_baseColumns + 1, status}) {
            QStandardItem *item = m_model->item(r, c);
            item->setForeground(prefailure ? kMarkColor : kAdvisoryColor);
            item->setToolTip(tip);
        }
        QFont bold = m_model->item(r, status)->font();
        // Bold is kept for pre-failure attributes, so the two cases differ by more than their
        // colour.
        bold.setBold(prefailure);
        m_model->item(r, status)->setFont(bold);
    }

    const IdentifyInfo &identify = disk->basicInfo.identifyInfo;
    // Kept for the export: the model begins the suggested file name, and all three go into the
    // workbook's first row. showNoData clears them together with the table.
    m_driveModel = QString::fromStdString(core::trimmedField(identify.mn));
    m_driveSerial = QString::fromStdString(core::trimmedField(identify.sn));
    m_driveFirmware = QString::fromStdString(core::trimmedField(identify.fw));

    QHeaderView *headerView = m_tableView->horizontalHeader();
    // What people read first, the values against the threshold and the status, before the flags and
    // the raw bytes; the model (and so the copy and the export) keeps the table's own order.
    const int order[] = {0, kNameColumn, kAttributeColumn, 5, m_baseColumns + 1, m_baseColumns + 2, m_baseColumns, 2, 3,
                         6};
    // Fills the positions from left to right. Each move shifts the columns after it, so the
    // current position is asked for anew every time; columns already placed stay put, as the next
    // one comes from further right. For SATA, position 2 takes model column 4. For NVMe each
    // column returns to its own number, which undoes an order left by a SATA drive.
    for (int visual = 0; visual < int(sizeof order / sizeof order[0]); ++visual) {
        if (sata) {
            headerView->moveSection(headerView->visualIndex(order[visual]), visual);
        } else if (visual < header.size()) {
            headerView->moveSection(headerView->visualIndex(visual), visual);
        }
    }
    if (sata) {
        // Every column as wide as its texts and header (translated headers are longer), the names at
        // most 260 pixels so that the values stay in view.
        for (int c = 0; c < header.size(); ++c) {
            m_tableView->resizeColumnToContents(c);
        }
        // Applied after the column was sized to its contents: 400 pixels become 260, while 180
        // stay 180.
        headerView->resizeSection(kNameColumn, qMin(headerView->sectionSize(kNameColumn), kSataNameWidth));
    } else {
        // The description as wide as its texts, at most 650 pixels, so that the value stays in view.
        m_tableView->resizeColumnToContents(0);
        m_tableView->resizeColumnToContents(1);
        headerView->resizeSection(1, qMin(headerView->sectionSize(1), kNvmeDescriptionWidth));
        m_tableView->resizeColumnToContents(2);
    }
    fillLogs(*disk);
}

// Table, no-data label and self-test panel share one rectangle, and exactly one of them is shown:
// the panel while its button is checked, otherwise the table or the label. The buttons follow the
// table alone, so copy and export stay available while the panel covers it.
void smartWidget::setTableShown(bool shown)
{
    // Remembered apart from what is visible, so that leaving the self-tests brings back the right
    // view without asking for the drive again.
    m_tableWanted = shown;
    const bool selfTests = m_selfTestBt->isChecked();
    m_tableView->setVisible(shown && !selfTests);
    m_noDataLab->setVisible(!shown && !selfTests);
    m_selfTest->setVisible(selfTests);
    copyBt->setEnabled(shown);
    exportBt->setEnabled(shown);
}

void smartWidget::showSelfTests(bool shown)
{
    // A call from code may arrive while the button says otherwise. Setting the button emits
    // toggled, which calls this method again with both in agreement; returning here keeps the work
    // from being done twice.
    if (m_selfTestBt->isChecked() != shown) {
        m_selfTestBt->setChecked(shown);
        return;
    }
    // The wish for a table has not changed, only what lies in front of it, so the stored value is
    // passed back in.
    setTableShown(m_tableWanted);
}

void smartWidget::showNoData(const QString &text)
{
    // Drops the header labels along with the rows, so that neither headerTexts nor the export has
    // anything left from the drive before.
    m_model->clear();
    m_baseColumns = 0;
    m_driveModel.clear();
    m_driveSerial.clear();
    m_driveFirmware.clear();
    m_noDataLab->setText(text);
    setTableShown(false);
}

// The general sentence comes first, then the lines diskInfoWidget::healthLines gives for this
// drive, one per line.
QString smartWidget::noDataText(const CachedDisk &disk)
{
    QStringList lines{tr("该磁盘没有可显示的 S.M.A.R.T. 数据")};
    lines << diskInfoWidget::healthLines(disk);
    return lines.join(QLatin1Char('\n'));
}

// Gives an empty text while the table or the self-test panel is in front. isHidden asks about the
// label's own state; isVisible would also be false whenever the page itself is not on screen.
QString smartWidget::noDataShown() const
{
    return m_noDataLab->isHidden() ? QString() : m_noDataLab->text();
}

// Tries the list first, then the pattern for numbered sensors, and otherwise returns the name as
// the configuration has it, so an unknown field still appears in the table.
QString smartWidget::nvmeFieldName(const QString &configName)
{
    for (const NvmeField &field : kNvmeFields) {
        if (configName == QLatin1String(field.config)) {
            return tr(field.name);
        }
    }
    // "Temperature Sensor 3 (Kelvin)": the value column gives degrees Celsius.
    static const QRegularExpression sensor(QStringLiteral("^Temperature Sensor (\\d+) \\(Kelvin\\)$"));
    const QRegularExpressionMatch match = sensor.match(configName);
    if (match.hasMatch()) {
        // Only the digits are carried over, so "Temperature Sensor 3 (Kelvin)" yields the
        // translated sensor name with 3 in it.
        return tr("温度传感器 %1").arg(match.captured(1));
    }
    return configName;
}

// An empty result means no description, and the caller then sets no tooltip.
QString smartWidget::sataAttributeDescription(int id)
{
    for (const SataDescription &d : kSataDescriptions) {
        if (d.id == id) {
            return tr(d.text);
        }
    }
    return QString();
}

QString smartWidget::nvmeFieldDescription(const QString &configName)
{
    for (const NvmeField &field : kNvmeFields) {
        if (configName == QLatin1String(field.config)) {
            // Some fields are listed with a name but without a description; the check keeps the
            // null pointer away from tr().
            return field.description != nullptr ? tr(field.description) : QString();
        }
    }
    // Only the beginning is compared, so this is looser than the full pattern in nvmeFieldName.
    // The listed fields were tried first and are not affected.
    if (configName.startsWith(QLatin1String("Temperature Sensor"))) {
        return tr("该传感器的温度；磁盘没有此传感器时为空");
    }
    return QString();
}

// Builds one line per statistic the drive gave. Each has its own known flag, and an unknown one is
// left out rather than shown as 0, which would read as a real figure.
QStringList smartWidget::deviceStatisticsLines(const CachedDisk &disk)
{
    const core::DeviceStatistics &stats = disk.deviceStatistics;
    if (stats.state != core::LogState::Read) {
        return {tr("此磁盘不提供")};
    }
    const QLocale locale;
    const auto count = [&locale](const core::DeviceStatistic &s) { return locale.toString(qlonglong(s.value)); };
    const auto sectors = [&](const core::DeviceStatistic &s) {
        // Widened before multiplying: 10,000,000 sectors of 512 bytes are 5,120,000,000 bytes,
        // more than 32 bits can hold.
        const quint64 bytes = quint64(s.value) * disk.logicalSectorSize;
        return tr("%1 个扇区（%2）").arg(count(s), QString::fromStdString(core::sizeText(bytes)));
    };
    QStringList lines;
    if (stats.powerOnHours.known) {
        lines << tr("通电时间：%1 小时").arg(count(stats.powerOnHours));
    }
    if (stats.logicalSectorsWritten.known) {
        lines << tr("写入：%1").arg(sectors(stats.logicalSectorsWritten));
    }
    if (stats.logicalSectorsRead.known) {
        lines << tr("读取：%1").arg(sectors(stats.logicalSectorsRead));
    }
    if (stats.reportedUncorrectable.known) {
        lines << tr("报告的无法校正错误：%1").arg(count(stats.reportedUncorrectable));
    }
    if (stats.currentTemperature.known) {
        lines << tr("当前温度：%1℃").arg(stats.currentTemperature.value);
    }
    if (stats.highestTemperature.known) {
        lines << tr("最高温度：%1℃").arg(stats.highestTemperature.value);
    }
    if (stats.lowestTemperature.known) {
        lines << tr("最低温度：%1℃").arg(stats.lowestTemperature.value);
    }
    if (stats.percentageUsed.known) {
        // The closing percent sign has no digit after it, so arg() leaves it in the text: a value
        // of 12 shows as 12%.
        lines << tr("已用耐久百分比：%1%").arg(stats.percentageUsed.value);
    }
    // The log was read but held none of the statistics above; this differs from a log that could
    // not be had, which returned earlier.
    if (lines.isEmpty()) {
        lines << tr("磁盘没有给出已知的统计项");
    }
    return lines;
}

// Tells three cases apart for either kind of drive: the log was not read, it was read and is
// empty, or it has entries. The text goes on the line above the error table, which itself is
// hidden when there are no rows.
QString smartWidget::errorLogCaption(const CachedDisk &disk)
{
    if (core::smartTableKind(disk.basicInfo.busType) == core::SmartTableKind::Nvme) {
        if (disk.nvmeErrorLog.state != core::LogState::Read) {
            return tr("此磁盘不提供");
        }
        // For NVMe the figure is the number of entries at hand, not a total over the drive's life.
        return disk.nvmeErrorLog.newest.empty() ? tr("没有记录的错误")
                                                : tr("最新的 %1 条记录").arg(int(disk.nvmeErrorLog.newest.size()));
    }
    if (disk.errorLog.state != core::LogState::Read) {
        return tr("此磁盘不提供");
    }
    if (disk.errorLog.errorCount == 0) {
        return tr("没有记录的错误");
    }
    // Two different figures: the count the log reports and the number of entries listed below it.
    // With 1234 errors and 5 entries, the first is grouped by the locale and the second is plain.
    return tr("共记录 %1 个错误，最新的 %2 条如下")
        .arg(QLocale().toString(qulonglong(disk.errorLog.errorCount)))
        .arg(int(disk.errorLog.newest.size()));
}

// Fills both sections under the table for one drive. The order at the end matters: the rows and
// the error view's visibility must be settled before placeSections measures them, and the columns
// are sized once the rows are in.
void smartWidget::fillLogs(const CachedDisk &disk)
{
    m_statisticsLab->setText(deviceStatisticsLines(disk).join(QLatin1Char('\n')));
    m_statisticsLab->setStyleSheet(
        QLatin1String(disk.deviceStatistics.state == core::LogState::Read ? kSectionTextStyle : kNotOfferedStyle));
    const bool nvme = core::smartTableKind(disk.basicInfo.busType) == core::SmartTableKind::Nvme;
    // Clears the column labels as well, as the two kinds of drive use different ones; that is why
    // the labels are set again in both branches.
    m_errorModel->clear();
    QVector<QStringList> rows;
    const QLocale locale;
    if (nvme) {
        m_errorModel->setHorizontalHeaderLabels({tr("错误计数"), tr("队列"), tr("命令 ID"), tr("状态"), tr("LBA")});
        for (const core::NvmeErrorEntry &e : disk.nvmeErrorLog.newest) {
            // The status is padded to four digits here, against two in the ATA branch. Counts are
            // grouped by the locale, while ids and the LBA stay plain digits.
            rows.append({locale.toString(qulonglong(e.errorCount)), QString::number(e.submissionQueue),
                         QString::number(e.commandId), hexByte(e.status, 4), QString::number(e.lba)});
        }
    } else {
        m_errorModel->setHorizontalHeaderLabels(
            {tr("通电时间（小时）"), tr("命令"), tr("错误"), tr("状态"), tr("LBA")});
        for (const core::AtaErrorEntry &e : disk.errorLog.newest) {
            rows.append({locale.toString(qulonglong(e.powerOnHours)), hexByte(e.command), hexByte(e.error),
                         hexByte(e.status), QString::number(e.lba)});
        }
    }
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &cell : row) {
            items << new QStandardItem(cell);
        }
        // The model takes over the items of the row, so the list needs no clean-up.
        m_errorModel->appendRow(items);
    }
    m_errorNote->setText(errorLogCaption(disk));
    m_errorView->setVisible(!rows.isEmpty());
    placeSections();
    for (int c = 0; c < m_errorModel->columnCount(); ++c) {
        m_errorView->resizeColumnToContents(c);
    }
}

// Works from the bottom edge upwards: the taller of the two sections sets the top of both, and the
// table gets what remains. It reads the current texts, row count and hidden state, so it has to
// run again after any of them changes.
void smartWidget::placeSections()
{
    // The sections take what their texts need at the bottom of the page, the table the rest.
    constexpr int kBottom = 606;
    constexpr int kTitle = 26;
    // Applies the label's style sheet now; otherwise the height below could be measured with a
    // font other than the one drawn.
    m_statisticsLab->ensurePolished();
    const int statistics = qMax(20, m_statisticsLab->heightForWidth(m_statisticsLab->width()));
    // Without the table only the note's 20 pixels are needed. With it: 24 for the note, 26 for the
    // header, 26 for each row up to four, and 4 spare. Two rows take 106, four or more take 158,
    // and further rows are reached by scrolling.
    const int errors = m_errorView->isHidden() ? 20 : 24 + 26 + 26 * qMin(m_errorModel->rowCount(), 4) + 4;
    // With 100 pixels of statistics and 106 of errors, top is 606 - 106 - 26 = 474. The table then
    // gets 474 - 12 - 73 = 389 pixels, the 12 being the gap above the titles.
    const int top = kBottom - qMax(statistics, errors) - kTitle;
    m_tableView->setGeometry(20, 73, 848, top - 12 - 73);
    // The label and the self-test panel follow the table's rectangle, so switching between the
    // three does not shift anything on the page.
    m_noDataLab->setGeometry(m_tableView->geometry());
    m_selfTest->setGeometry(m_tableView->geometry());
    m_statisticsTitle->move(20, top);
    m_errorTitle->move(360, top);
    m_statisticsLab->setGeometry(20, top + kTitle, 320, kBottom - top - kTitle);
    m_errorNote->move(360, top + kTitle);
    m_errorView->setGeometry(360, top + kTitle + 24, 508, kBottom - top - kTitle - 24);
}

// Read in the model's column order, the same order rowTexts uses, so headers and cells match in
// the export however the columns are arranged on screen.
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
            // Read through the index rather than the item: a cell without an item gives an empty
            // text instead of a null pointer.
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
        // Cuts off the columns the page added, which come after the base columns in every row.
        row = row.mid(0, m_baseColumns);
    }
    return rows;
}

QString smartWidget::clipboardText() const
{
    // The clipboard keeps the table's own columns; the decimal value and threshold are the page's
    // and the export's.
    const QModelIndexList selected = m_tableView->selectionModel()->selectedIndexes();
    // With nothing selected the whole table is copied, again limited to its base columns.
    if (selected.isEmpty()) {
        return QString::fromStdString(core::smartTableText(coretext::toStdRows(baseRowTexts())));
    }
    QStringList cells;
    for (const QModelIndex &index : selected) {
        if (index.column() < m_baseColumns) {
            cells << index.data(Qt::DisplayRole).toString();
        }
    }
    // The cells are passed as one flat list, so the number of base columns goes along to tell how
    // many cells make up a row.
    return QString::fromStdString(core::smartSelectionText(coretext::toStdList(cells), m_baseColumns));
}

void smartWidget::copyBtClicked()
{
    QGuiApplication::clipboard()->setText(clipboardText(), QClipboard::Clipboard);
}

// Suggests the drive's model, a space, today's date in ISO form and the extension, inside the
// documents folder. A model "A/B" gives a name starting with "A_B". The name is only a proposal;
// the user can change it in the dialog.
QString smartWidget::defaultExportFileName() const
{
    QString base = fileNameSafe(m_driveModel);
    // Reached when the drive gave no model, or one made of blanks only.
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

// Leaves an empty name and names ending in .xlsx or .xls in any letter case as they are. Only the
// part after the last dot counts, so "report.v2" becomes "report.v2.xlsx".
QString smartWidget::exportFileNameWithExtension(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (fileName.isEmpty() || suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls")) {
        return fileName;
    }
    return fileName + QStringLiteral(".xlsx");
}

// Returns an empty text when the user cancels, which exportBtClicked takes as the end of the
// export.
QString smartWidget::askExportFileName()
{
    QFileDialog dialog(this, tr("保存"), defaultExportFileName(), tr("Excel 文件(*.xlsx *.xls)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Helps only when the typed name has no suffix at all; a name such as "report.v2" passes
    // unchanged and gets its extension from exportFileNameWithExtension.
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
    // Only an explicit confirmation counts; exportBtClicked gives up the export on anything else.
    return dialog.isConfirmed();
}

void smartWidget::showNotice(const QString &text)
{
    wMessageDialog dialog(this);
    dialog.setText(text, 0);
    dialog.exec();
}

// Asks for a name, completes its extension, settles a possible replacement, writes the workbook
// and reports the outcome. Each refusal by the user ends it before anything is written.
void smartWidget::exportBtClicked()
{
    // With no rows there is nothing to write, so the user is not asked for a name either.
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
    // Unlike the clipboard, the workbook gets all the model's columns, including the page's raw
    // value, threshold and status.
    if (!core::smartWorkbook(coretext::toStdList(headerTexts()), coretext::toStdRows(rowTexts()),
                             coretext::toStdList(driveRow))
             .save(coretext::fileName(fileName), &reason)) {
        const QString error = QString::fromStdString(reason);
        // The reason from the core goes to the debug log only; the notice names the file without
        // it.
        qCDebug(lcTarnwell) << "export failed" << error;
        showNotice(tr("导出失败：无法写入 %1").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    showNotice(tr("已导出到：%1").arg(QDir::toNativeSeparators(fileName)));
    // Runs after the notice has been closed, since showNotice waits for its dialog, and hands the
    // file to whatever program the desktop uses for it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}
