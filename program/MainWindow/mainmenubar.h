/* SPDX-License-Identifier: GPL-3.0-or-later */
// The left-hand menu: one entry per page of the main window's page stack, two separator lines and
// a border line on the right. Choosing an entry selects it and tells the main window the page.
#pragma once

#include <QWidget>

#include "menubt.h"

class QLabel;

class mainMenuBar : public QWidget {
    Q_OBJECT

public:
    explicit mainMenuBar(QWidget *parent = nullptr);

    // Shows the entries that need a drive only while one is present, and selects the overview
    // entry (also when it is selected already) unless keepSelection is set and the selected entry
    // is still shown. The secure-erase entry stays hidden unless all tools are shown.
    void setDiskPresent(bool present, bool keepSelection = false);
    // Shows the secure-erase entry too (while a drive is present).
    void setAllTools(bool allTools);

    menuBt *button(menuBtMode_E mode) const;

signals:
    void sigMenuBtClicked(menuBtMode_E mode);

private:
    static constexpr int kModeCount = 8;
    menuBt *m_buttons[kModeCount] = {};
    bool m_diskPresent = false;
    bool m_allTools = false;
    QLabel *m_lineLab = nullptr;
    QLabel *m_line2Lab = nullptr;
    QLabel *m_label = nullptr;
};
