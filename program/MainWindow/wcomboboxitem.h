/* SPDX-License-Identifier: GPL-3.0-or-later */
// One drive of the selector's drop-down list: its label and, when it is the selected drive, a
// check mark on a pale blue background.
#pragma once

#include <QWidget>

class QLabel;

class wComboBoxItem : public QWidget {
    Q_OBJECT

public:
    wComboBoxItem(uint index, uint selectedIndex, QWidget *parent = nullptr);

    uint index() const { return m_index; }
    bool isSelected() const { return m_index == m_selectedIndex; }
    // Shows the drive's label, elided with a tool tip when too wide; returns whether it was elided.
    bool setText(const QString &text);

signals:
    void sigCheckedItemChange(uint idx);

public slots:
    void checkedItemChange(uint idx);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    enum class Look { Selected, NotSelected, Hover, Left };
    void applyLook(Look look);

    uint m_index;
    uint m_selectedIndex;
    QLabel *m_bgLab = nullptr;
    QLabel *m_textLab = nullptr;
    QLabel *m_checkLab = nullptr;
};
