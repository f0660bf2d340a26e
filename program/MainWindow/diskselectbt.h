/* SPDX-License-Identifier: GPL-3.0-or-later */
// A tab-like button of the disk selector for one of the first two drives: a disk picture and the
// drive's label, normal, hovered or selected.
#pragma once

#include <QWidget>

class QLabel;

class diskSelectBt : public QWidget {
    Q_OBJECT

public:
    explicit diskSelectBt(quint8 index, QWidget *parent = nullptr);

    quint8 index() const { return m_index; }
    bool isChecked() const { return m_selected; }
    // Shows the drive's label with blanks collapsed, elided with a tool tip when too wide.
    void setDiskText(const QString &text);
    // Selects the button without telling anyone.
    void setChecked();

signals:
    void sigDiskChecked(uint diskIndex);

public slots:
    // Another button was chosen: return to normal unless diskIndex is this button's.
    void diskIndexChange(uint diskIndex);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    enum class Look { Normal, Hover, Selected };
    void applyLook(Look look);

    quint8 m_index;
    bool m_selected = false;
    QLabel *m_bgLab = nullptr;
    QLabel *m_picLab = nullptr;
    QLabel *m_textLab = nullptr;
};
