// SPDX-License-Identifier: GPL-3.0-or-later
#include "moretoolswidget.h"

#include <QDebug>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "debuglog.h"
#include "widgetform.h"

namespace {

const QString kTagStyle =
    QStringLiteral("padding: 4px 6px;border-radius: 5px;background-color: rgba(18, 137, 255, 0.2);"
                   "font-size: 12px;color: #1289FF;");
const QString kNameStyle = QStringLiteral("font-size: 16px;line-height: 22px;color: #2D2D2D;");
// Written with selectors, unlike the two label styles, because the hover colour needs a rule of
// its own.
const QString kLinkStyle =
    QStringLiteral("QPushButton{border: none;background-color: #FFFFFF;text-align: left;text-decoration: underline;"
                   "font-size: 14px;line-height: 24px;color: #2D2D2D;}"
                   "QPushButton:hover{color: #1289FF;}");

// One tool: its tag, its name and the link to its package. The fourth row has no tool and stays
// hidden.
struct ToolRow {
    // The fields ending in Name are object names, except toolName, which is the text shown. The
    // tag's text is not kept here: it is translated, so setupUi() supplies it from an array in the
    // same order as the rows.
    const char *tagName;
    QRect tagGeometry;
    const char *nameName;
    QRect nameGeometry;
    const char *toolName;
    // Has to match a slot: "pushButton_2" is tied to on_pushButton_2_clicked() through this name
    // alone.
    const char *linkName;
    QRect linkGeometry;
    const char *address;
};

// Tools that run on this system, each from the Debian package named in its address. The rows sit
// right under the section heading.
const ToolRow kRows[] = {
    {"label_3",
     {20, 132, 201, 26},
     "label_7",
     {231, 132, 200, 26},
     "GSmartControl",
     "pushButton",
     {20, 163, 351, 31},
     "https://packages.debian.org/gsmartcontrol"},
    {"label_4",
     {460, 132, 201, 26},
     "label_8",
     {671, 132, 200, 26},
     "GParted",
     "pushButton_2",
     {460, 163, 351, 31},
     "https://packages.debian.org/gparted"},
    {"label_5",
     {20, 240, 201, 26},
     "label_9",
     {231, 240, 200, 26},
     "GNOME Disks",
     "pushButton_3",
     {20, 271, 351, 31},
     "https://packages.debian.org/gnome-disk-utility"},
    {"label_6", {460, 240, 201, 26}, "label_10", {671, 240, 200, 26}, "", "pushButton_4", {460, 271, 351, 31}, ""},
};

} // namespace

// setupUi() must run first, since it creates the labels looked up here and fills m_linkBts. The
// lookups are dereferenced directly, so "label_6" and "label_10" have to stay the names used in
// the last row of kRows.
moreToolsWidget::moreToolsWidget(QWidget *parent) : QWidget(parent)
{
    qCDebug(lcTarnwell) << "moreToolsWidget";
    setupUi();
    findChild<QLabel *>(QStringLiteral("label_6"))->hide();
    findChild<QLabel *>(QStringLiteral("label_10"))->hide();
    m_linkBts[3]->hide();
}

void moreToolsWidget::setupUi()
{
    setObjectName(QStringLiteral("moreToolsWidget"));
    resize(888, 616);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(18);
    setFont(font);

    auto *title = makeLabel(QStringLiteral("label"), QRect(20, 30, 121, 30),
                            QStringLiteral("font-size: 22px;font-weight: bold;color: #444444;"), this);
    title->setText(tr("更多工具"));
    auto *section = makeLabel(QStringLiteral("label_2"), QRect(20, 84, 141, 22),
                              QStringLiteral("font-size: 16px;color: #2D2D2D;"), this);
    section->setText(tr("第三方工具"));
    auto *install = makeLabel(QStringLiteral("installLab"), QRect(20, 330, 848, 44),
                              QStringLiteral("font-size: 14px;line-height: 22px;color: #2D2D2D;"), this);
    install->setWordWrap(true);
    install->setTextInteractionFlags(Qt::TextSelectableByMouse);
    install->setText(tr("以上工具均可从Debian软件源安装：") +
                     QStringLiteral("sudo apt install gsmartcontrol gparted gnome-disk-utility"));

    // Built at run time because tr() needs the installed translation. Entry i belongs to kRows[i]
    // and m_linkBts[i], so the three arrays and the loop bound of 4 change together.
    const QString tags[] = {tr("硬盘信息读取工具"), tr("硬盘分区工具"), tr("硬盘性能测试工具"), tr("硬盘坏道测试工具")};
    for (int i = 0; i < 4; ++i) {
        const ToolRow &row = kRows[i];
        QLabel *tag = makeLabel(QString::fromLatin1(row.tagName), row.tagGeometry, kTagStyle, this);
        tag->setAlignment(Qt::AlignCenter);
        tag->setText(tags[i]);
        QLabel *name = makeLabel(QString::fromLatin1(row.nameName), row.nameGeometry, kNameStyle, this);
        name->setText(QString::fromLatin1(row.toolName));
        // Shown without the scheme: the full addresses do not fit the link's width.
        const QUrl address(QString::fromLatin1(row.address));
        m_linkBts[i] = makeButton(QString::fromLatin1(row.linkName),
                                  address.toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2),
                                  row.linkGeometry, kLinkStyle, this);
        m_linkBts[i]->setFlat(true);
    }
    // Connects each on_<object name>_clicked() slot to the child of that name, so it has to follow
    // the loop that creates and names the buttons. Renaming a button or a slot on one side only
    // breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
}

// The row indexes kRows without a range check, so it must be 0 to 3; the slots pass 0 to 2. The
// address is taken from the table because the button's text lacks the scheme needed to open it.
void moreToolsWidget::openLink(int row)
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kRows[row].address)));
}

// No explicit connect() names this slot; the name itself makes the connection in setupUi(). The
// index passed on must be that of the row holding "pushButton".
void moreToolsWidget::on_pushButton_clicked()
{
    openLink(0);
}

void moreToolsWidget::on_pushButton_2_clicked()
{
    openLink(1);
}

void moreToolsWidget::on_pushButton_3_clicked()
{
    openLink(2);
}

void moreToolsWidget::on_pushButton_4_clicked()
{
    // The bad-sector tool's row is hidden and has no address.
}
