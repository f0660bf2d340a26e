/* SPDX-License-Identifier: GPL-3.0-or-later */
// The disk selector's combo box for three or more drives: the current drive's label and an arrow.
// Pressing it asks for the drop-down list (a separate widget) to be shown or hidden.
#pragma once

#include <QWidget>

class QLabel;

class wComboBox : public QWidget {
    Q_OBJECT

public:
    explicit wComboBox(QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }

signals:
    void sigItemsShow();
    void sigItemsHide();

public slots:
    // A drive was chosen in the list: collapse without a signal and show the drive's label.
    void itemsHide(uint index);
    void setCurrentText(QString text);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_expanded = false;
    QLabel *m_bgLab = nullptr;
    QLabel *m_textBgLab = nullptr;
    QLabel *m_picLab = nullptr;
    QLabel *m_textLab = nullptr;
    QLabel *m_buttonLab = nullptr;
};
