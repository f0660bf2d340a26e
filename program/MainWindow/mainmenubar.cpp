// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainmenubar.h"

#include <QLabel>

namespace {

// Builds the menu from a table of modes and vertical positions and controls which entries are
// shown. Buttons are stored under their mode's value, so a lookup is a plain array access. A click
// on an entry leaves the bar as sigMenuBtClicked, which also loops back to all the entries.
// Visibility depends on two remembered flags, drive presence and all tools, so either setter can
// be called first.
struct MenuPlace {
    menuBtMode_E mode;
    int y;
};

// In the order of the modes; the separators sit at 188 and 546.
constexpr MenuPlace kPlaces[] = {
    {diskInfoMode, 20},     {sysInfoMode, 74},       {smartMode, 128},     {performanceTestMode, 198},
    {secureEraseMode, 360}, {sysMigrationMode, 252}, {moreToolsMode, 306}, {updateMode, 556},
};

} // namespace

mainMenuBar::mainMenuBar(QWidget *parent) : QWidget(parent)
{
    registerMenuBtMode();
    setObjectName(QStringLiteral("mainMenuBar"));
    resize(192, 626);
    setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 1);"));

    // The table has to fill every slot of m_buttons, because the loops below use the pointers
    // unchecked.
    for (const MenuPlace &place : kPlaces) {
        auto *bt = new menuBt(place.mode, this);
        bt->move(10, place.y);
        m_buttons[place.mode] = bt;
    }

    m_lineLab = new QLabel(this);
    m_lineLab->setObjectName(QStringLiteral("lineLab"));
    m_lineLab->setGeometry(26, 188, 140, 1);
    m_lineLab->setStyleSheet(QStringLiteral("background-color: rgba(243, 246, 252, 1);"));
    m_line2Lab = new QLabel(this);
    m_line2Lab->setObjectName(QStringLiteral("line2Lab"));
    m_line2Lab->setGeometry(26, 546, 140, 1);
    m_line2Lab->setStyleSheet(QStringLiteral("background-color: rgba(243, 246, 252, 1);"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setGeometry(191, 0, 1, 626);
    m_label->setStyleSheet(QStringLiteral("background: #F3F6FC;"));

    // Every entry restyles before anyone connected later (the page stack) switches the page.
    for (menuBt *bt : m_buttons) {
        connect(bt, &menuBt::sigClicked, this, &mainMenuBar::sigMenuBtClicked);
    }
    for (menuBt *bt : m_buttons) {
        connect(this, &mainMenuBar::sigMenuBtClicked, bt, &menuBt::menuBtClicked);
    }
}

menuBt *mainMenuBar::button(menuBtMode_E mode) const
{
    if (mode < 0 || mode >= kModeCount) {
        return nullptr;
    }
    return m_buttons[mode];
}

void mainMenuBar::setDiskPresent(bool present, bool keepSelection)
{
    m_diskPresent = present;
    bool selectionShown = false;
    for (menuBt *bt : m_buttons) {
        // The overview entry is never hidden, so only its selection matters here.
        if (bt->mode() == diskInfoMode) {
            selectionShown = selectionShown || bt->isSelected();
            continue;
        }
        bt->setVisible(present && (bt->mode() != secureEraseMode || m_allTools));
        // isHidden() tells whether the entry itself was hidden. isVisible() would also be false
        // while the window is not yet on screen, and the selection would be lost.
        selectionShown = selectionShown || (bt->isSelected() && !bt->isHidden());
    }
    // If the selected entry has just been hidden because the drive went away, the overview is
    // chosen even with keepSelection set.
    if (!keepSelection || !selectionShown) {
        m_buttons[diskInfoMode]->click();
    }
}

void mainMenuBar::setAllTools(bool allTools)
{
    m_allTools = allTools;
    // With no drive present the entry stays hidden, but the flag is kept and setDiskPresent
    // applies it later.
    m_buttons[secureEraseMode]->setVisible(m_diskPresent && allTools);
}
