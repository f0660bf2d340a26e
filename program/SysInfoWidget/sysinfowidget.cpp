// SPDX-License-Identifier: GPL-3.0-or-later
#include "SysInfoWidget/sysinfowidget.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "debuglog.h"
#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "export/coretext.h"
#include "trace.h"

using core::HostTab;
using core::kHostTabCount;

namespace {

// Shows a summary of the host computer in tabs and exports it as a workbook. The constructor
// builds the tab buttons and a fixed set of name and value labels, queries the host once into
// m_summary and opens the first tab. Later changes of tab, language or summary all end in
// setShowType, which refills the same labels from m_summary without querying again. The export
// writes from m_summary too, in the language currently set.
const char kNameStyle[] = "font-size: 14px;font-weight: bold;line-height: 14px;border: 0px;color: #2D2D2D;";
const char kValueStyle[] =
    "font-size: 14px;font-weight: normal;line-height: 14px;border: 0px;color: rgba(45, 45, 45, 0.6);";

// The name becomes the button's object name, and the click reaches its slot through that name.
struct TabButton {
    const char *name;
    QRect geometry;
};

// Indexed by HostTab.
const TabButton kTabButtons[kHostTabCount] = {
    {"computerInfoBt", QRect(23, 102, 91, 22)}, {"mainBoardInfoBt", QRect(145, 102, 101, 22)},
    {"CpuInfoBt", QRect(277, 102, 80, 22)},     {"memInfoBt", QRect(388, 102, 101, 22)},
    {"BiosInfoBt", QRect(520, 102, 70, 22)},    {"IdeInfoBt", QRect(621, 102, 121, 22)},
};

// The tab number is cast straight to HostTab, so the button order, the enum and the numbers used
// by the slots must agree.
QString tabTitle(int tab, UiLanguage language)
{
    return QString::fromStdString(core::hostTabTitle(static_cast<HostTab>(tab), language));
}

} // namespace

sysInfoWidget::sysInfoWidget(QWidget *parent, const core::HostSources &sources)
    : QWidget(parent), m_summary(std::make_unique<core::HostSummary>())
{
    setObjectName(QStringLiteral("sysInfoWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(888, 616);
    QFont base = font();
    base.setPointSize(1);
    base.setWeight(50);
    setFont(base);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    m_language = languageForLocale(QLocale::system().name());

    makePageTitle(tr("系统信息"), QRect(20, 30, 211, 30), this);
    makeLabel(QStringLiteral("label_2"), QRect(22, 134, 816, 1), QStringLiteral("background-color: #E4E4E4;"), this);
    for (int t = 0; t < kHostTabCount; ++t) {
        // The object name must match the middle part of an on_..._clicked slot. Renaming
        // "CpuInfoBt" in the table alone would leave that button without an effect, with no
        // compile error.
        m_tabButtons[t] = makeButton(QLatin1String(kTabButtons[t].name), tabTitle(t, m_language),
                                     kTabButtons[t].geometry, QString(), this);
        m_tabButtons[t]->setCursor(Qt::PointingHandCursor);
        styleTabButton(m_tabButtons[t], false);
    }
    m_checkedLab = makeLabel(QStringLiteral("checkedLab"), QRect(30, 133, 67, 3),
                             QStringLiteral("border-radius: 1.5px;\nbackground: #1289FF;"), this);
    makeButton(QStringLiteral("exportBt"), tr("导出"), QRect(767, 24, 101, 36),
               iconButtonStyle(QStringLiteral("export")), this);
    // Rows are 44 pixels apart: the name labels start at y 175 and the last of the 8 is at 175 +
    // 44 * 7 = 483.
    for (int i = 0; i < kRows; ++i) {
        m_names[i] = makeLabel(QStringLiteral("nameLab%1").arg(i), QRect(23, 175 + 44 * i, 168, 18),
                               QLatin1String(kNameStyle), this);
        m_values[i] = makeLabel(QStringLiteral("valueLab%1").arg(i), QRect(196, 173 + 44 * i, 476, 20),
                                QLatin1String(kValueStyle), this);
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_selectedButton = m_tabButtons[0];
    styleTabButton(m_selectedButton, true);
    // Connects the on_..._clicked slots by object name, so it has to come after the buttons exist
    // and are named.
    QMetaObject::connectSlotsByName(this);

    // The summary must be filled before setShowType, which reads it. The query runs inside the
    // constructor, so the page appears once it has finished.
    core::queryHostSummary(m_summary.get(), sources);
    setShowType(0);
}

void sysInfoWidget::styleTabButton(QPushButton *button, bool selected)
{
    button->setStyleSheet(
        QStringLiteral("QPushButton{background-color: #FFFFFF;border: none;font-size: 16px;color: %1;}")
            .arg(QLatin1String(selected ? "#1289FF" : "#2D2D2D")));
}

// Tab titles are replaced here; the row names follow because setShowType fetches them again in the
// new language. The selected tab stays the same.
void sysInfoWidget::setLanguage(UiLanguage language)
{
    m_language = language;
    for (int t = 0; t < kHostTabCount; ++t) {
        m_tabButtons[t]->setText(tabTitle(t, m_language));
    }
    setShowType(m_showType);
}

void sysInfoWidget::setSummary(const core::HostSummary &summary)
{
    *m_summary = summary;
    setShowType(m_showType);
}

// Moves the highlight, hides all rows and shows again those the tab needs. It may be called for
// the tab already shown, which is how a new language or summary gets on screen.
void sysInfoWidget::setShowType(int type)
{
    if (m_selectedButton) {
        styleTabButton(m_selectedButton, false);
    }
    // Checked before the number is used as an index into m_tabButtons; -1 and 6 both lead to tab
    // 0.
    if (type < 0 || type >= kHostTabCount) {
        qCDebug(lcTarnwell) << "Type err";
        type = 0;
    }
    m_showType = type;
    const auto tab = static_cast<HostTab>(type);
    const QStringList values = coretext::toQStringList(core::hostTabValues(*m_summary, tab));
    TW_TRACE("SysInfoWidget/sysinfowidget", "sysInfoWidget::setShowType");

    m_selectedButton = m_tabButtons[type];
    styleTabButton(m_selectedButton, true);
    const QRect under = m_checkedLab->geometry();
    // The marker takes x and width from the button and keeps its own y and height. For tab 2 it
    // moves to x 277 with width 80, still at y 133 and 3 high.
    m_checkedLab->setGeometry(m_selectedButton->x(), under.y(), m_selectedButton->width(), under.height());

    // Tabs differ in their number of rows, so without this a short tab would keep rows of the one
    // before.
    for (int i = 0; i < kRows; ++i) {
        m_names[i]->hide();
        m_values[i]->hide();
    }
    // A tab without data shows a single "N/A" in the first name label and leaves the other labels
    // hidden.
    if (!core::hostTabAvailable(*m_summary, tab)) {
        m_names[0]->setText(QStringLiteral("N/A"));
        m_names[0]->show();
        return;
    }
    const QStringList labels = coretext::toQStringList(core::hostTabLabels(tab, m_language));
    // The labels decide how many rows appear, up to kRows. A missing value gives an empty text,
    // since value(i) accepts an index past the end.
    for (int i = 0; i < labels.size() && i < kRows; ++i) {
        m_names[i]->setText(labels.at(i));
        // The controller's driver texts come from the system as they are.
        m_values[i]->setText(tab == HostTab::IdeController
                                 ? values.value(i)
                                 : QString::fromStdString(core::hostDisplayText(values.value(i).toStdString())));
        m_names[i]->show();
        m_values[i]->show();
    }
}

QString sysInfoWidget::askExportFileName()
{
    return QFileDialog::getSaveFileName(this, tr("保存"),
                                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                        tr("Excel 文件(*.xlsx *xls)"));
}

void sysInfoWidget::on_exportBt_clicked()
{
    const QString fileName = askExportFileName();
    // An empty name means the user cancelled, so nothing is written and no message appears.
    if (fileName.isEmpty()) {
        TW_TRACE("SysInfoWidget/sysinfowidget", "sysInfoWidget::on_exportBt_clicked");
        return;
    }
    std::string reason;
    // On failure the reason is logged and shown, and the file is not opened.
    if (!core::hostWorkbook(*m_summary, m_language).save(coretext::fileName(fileName), &reason)) {
        const QString error = QString::fromStdString(reason);
        qCDebug(lcTarnwell) << "export failed" << error;
        wMessageDialog dialog(this);
        dialog.setText(tr("导出失败：%1").arg(error), 0);
        dialog.exec();
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}
