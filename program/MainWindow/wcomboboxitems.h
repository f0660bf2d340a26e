/* SPDX-License-Identifier: GPL-3.0-or-later */
// The selector's drop-down list: one entry per registry drive, rebuilt on every change of the
// drive count. Choosing an entry tells the list's owner and hides the list.
#pragma once

#include <QList>
#include <QScrollArea>

class wComboBoxItem;

class wComboBoxItems : public QScrollArea {
    Q_OBJECT

public:
    explicit wComboBoxItems(QWidget *parent = nullptr);

    const QList<wComboBoxItem *> &items() const { return m_items; }

signals:
    void sigCheckedItemChange(uint idx);

public slots:
    void refreshDisks();

private:
    QList<wComboBoxItem *> m_items;
};
