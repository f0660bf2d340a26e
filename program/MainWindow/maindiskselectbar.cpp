// SPDX-License-Identifier: GPL-3.0-or-later
#include "maindiskselectbar.h"

#include <QLabel>
#include <QPushButton>

#include "diskselectbt.h"
#include "disktext.h"
#include "globalmap.h"
#include "trace.h"
#include "wcombobox.h"

// Lets the user pick the current drive and keeps its controls in step with GlobalMap. A click on
// either button goes to the other button and to the registry. With the combo box, the list itself
// belongs to the main window: this bar passes on the requests to show or hide it, and a choice
// comes back through sigCheckedItemChange, which closes the list and sets the registry's index.
// diskNumChange() decides which controls are visible, and the whole bar is disabled while
// refreshes are held.
mainDiskSelectBar::mainDiskSelectBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainDiskSelectBar"));
    resize(1080, 50);

    m_refreshBt = new QPushButton(tr("刷新"), this);
    m_refreshBt->setObjectName(QStringLiteral("pushButton"));
    m_refreshBt->setGeometry(949, 5, 111, 40);
    m_refreshBt->setStyleSheet(
        QStringLiteral("QPushButton{font-size: 14px;font-weight: normal;color: #2D2D2D;background-color: #FFFFFF;"
                       "border-radius: 10px;padding-left: 14px;image: url(:/refresh_0.png);image-position: left;}"
                       "QPushButton:hover{color: #1289FF;image: url(:/refresh_1.png);}"
                       "QPushButton:pressed{color: #1289FF;background-color: #EFF6FF;image: url(:/refresh_2.png);}"));

    m_comboBox = new wComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    m_comboBox->setGeometry(10, 0, 382, 50);
    m_comboBox->setStyleSheet(QStringLiteral("border-radius: 25px;border:0px;background-color: #F3F6FC;"));

    m_bgLab = new QLabel(this);
    m_bgLab->setObjectName(QStringLiteral("bgLab"));
    m_bgLab->setGeometry(10, 0, 360, 50);
    m_bgLab->setStyleSheet(QStringLiteral("border-radius: 25px;background-color: #F3F6FC;"));

    m_bt0 = new diskSelectBt(0, this);
    m_bt0->move(20, 5);
    m_bt1 = new diskSelectBt(1, this);
    m_bt1->move(370, 5);

    // Nothing to choose from until the registry has been read.
    m_comboBox->hide();
    m_bgLab->hide();
    m_bt0->hide();
    m_bt1->hide();

    GlobalMap *map = GlobalMap::instance();
    connect(map, &GlobalMap::sigDiskNumChange, this, &mainDiskSelectBar::diskNumChange);
    connect(m_refreshBt, &QPushButton::clicked, map, &GlobalMap::refreshDiskMap);
    connect(m_comboBox, &wComboBox::sigItemsShow, this, &mainDiskSelectBar::sigItemsShow);
    connect(this, &mainDiskSelectBar::sigCheckedItemChange, m_comboBox, &wComboBox::itemsHide);
    connect(this, &mainDiskSelectBar::sigCheckedItemChange, map, &GlobalMap::setCurrentIndex);
    connect(m_comboBox, &wComboBox::sigItemsHide, this, &mainDiskSelectBar::sigItemsHide);
    connect(m_bt0, &diskSelectBt::sigDiskChecked, m_bt1, &diskSelectBt::diskIndexChange);
    connect(m_bt1, &diskSelectBt::sigDiskChecked, m_bt0, &diskSelectBt::diskIndexChange);
    connect(m_bt0, &diskSelectBt::sigDiskChecked, map, &GlobalMap::setCurrentIndex);
    connect(m_bt1, &diskSelectBt::sigDiskChecked, map, &GlobalMap::setCurrentIndex);
    // While a task runs the page shows its drive: neither the selection nor a refresh may change it.
    connect(map, &GlobalMap::sigRefreshHeldChange, this, [this](bool held) { setEnabled(!held); });
    setEnabled(!map->isRefreshHeld());
}

// Runs on each sigDiskNumChange and sets the visibility of all four selection widgets in every
// case, so no earlier layout has to be undone first. The button texts are renewed only for one or
// two drives, the counts at which buttons are shown.
void mainDiskSelectBar::diskNumChange()
{
    TW_TRACE("MainWindow/maindiskselectbar", "mainDiskSelectBar::diskNumChange");
    const GlobalMap *map = GlobalMap::instance();
    const int n = map != nullptr ? map->disks.size() : 0;
    const uint c = map != nullptr ? map->currentIndex : 0;
    diskSelectBt *const buttons[] = {m_bt0, m_bt1};

    if (n <= 2) {
        for (int i = 0; i < n; ++i) {
            buttons[i]->setDiskText(driveTextWithDevice(tr("物理磁盘%1 %2"), i));
        }
        // The registry keeps its last current index when every drive is gone; nothing to mark then.
        if (c < static_cast<uint>(n)) {
            // The check above also keeps the index within the array: with n at most 2, c can only
            // be 0 or 1 here.
            buttons[c]->setChecked();
        }
    }

    switch (n) {
    case 0:
        m_comboBox->hide();
        m_bgLab->hide();
        m_bt0->hide();
        m_bt1->hide();
        break;
    case 1:
        m_comboBox->hide();
        // The background starts at x 10, so a width of 360 ends it at 370, just where the second
        // button would begin.
        m_bgLab->resize(360, 50);
        m_bgLab->show();
        m_bt0->show();
        m_bt1->hide();
        // The only drive has index 0, whatever index the registry still holds.
        m_bt0->diskIndexChange(0);
        break;
    case 2:
        m_comboBox->hide();
        // Wide enough for both buttons: from 10 to 720, with the second one starting at 370.
        m_bgLab->resize(710, 50);
        m_bgLab->show();
        m_bt0->show();
        m_bt1->show();
        // Both buttons get the same index, so that the one not chosen drops its mark.
        m_bt0->diskIndexChange(c);
        m_bt1->diskIndexChange(c);
        break;
    // Three or more drives: the combo box replaces the buttons and their background.
    default:
        m_comboBox->show();
        m_bgLab->hide();
        m_bt0->hide();
        m_bt1->hide();
        break;
    }
}
