/* SPDX-License-Identifier: GPL-3.0-or-later */
// The strip under the title bar that chooses the registry's current drive: two tab-like buttons for
// one or two drives, a combo box for three or more, and a refresh button that re-scans the drives.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class diskSelectBt;
class wComboBox;

class mainDiskSelectBar : public QWidget {
    Q_OBJECT

public:
    explicit mainDiskSelectBar(QWidget *parent = nullptr);

    diskSelectBt *button(int index) const { return index == 0 ? m_bt0 : index == 1 ? m_bt1 : nullptr; }
    wComboBox *comboBox() const { return m_comboBox; }

signals:
    void sigItemsShow();
    void sigCheckedItemChange(uint idx);
    void sigItemsHide();

public slots:
    // Adapts to the registry's drive count.
    void diskNumChange();

private:
    QPushButton *m_refreshBt = nullptr;
    wComboBox *m_comboBox = nullptr;
    QLabel *m_bgLab = nullptr;
    diskSelectBt *m_bt0 = nullptr;
    diskSelectBt *m_bt1 = nullptr;
};
