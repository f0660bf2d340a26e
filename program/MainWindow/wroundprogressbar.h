/* SPDX-License-Identifier: GPL-3.0-or-later */
// A round progress gauge: an arc from the top running clockwise over the share done, a caption and
// the value in per cent with two decimals.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class wRoundProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit wRoundProgressBar(QWidget *parent = nullptr);

    // Values outside 0 to 100 (and NaN) are ignored.
    void setValue(float percent);
    float value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_textColor{QStringLiteral("#444444")};
    QColor m_arcColor{QStringLiteral("#1289FF")};
    float m_value = 0;
    QString m_caption;
};
