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

    // Selects the overview entry (also when it is selected already) and shows the entries that
    // need a drive only while one is present. The secure-erase entry stays hidden.
    void setDiskPresent(bool present);

    menuBt *button(menuBtMode_E mode) const;

signals:
    void sigMenuBtClicked(menuBtMode_E mode);

private:
    static constexpr int kModeCount = 8;
    menuBt *m_buttons[kModeCount] = {};
    QLabel *m_lineLab = nullptr;
    QLabel *m_line2Lab = nullptr;
    QLabel *m_label = nullptr;
};
