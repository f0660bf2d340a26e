// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow/nodiskwidget.h"

#include <QLabel>

// Starts in the "no SSD" state. The rights notice is built hidden, and only setDeniedDrives()
// shows it.
noDiskWidget::noDiskWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noDiskWidget"));
    resize(888, 616);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    picLab = new QLabel(this);
    picLab->setObjectName(QStringLiteral("picLab"));
    picLab->setGeometry(294, 130, 300, 140);
    picLab->setStyleSheet(QStringLiteral("image: url(:/disk0Widget.png);"));

    // setReading(false) restores this same text and geometry, so a change here has to be made
    // there too.
    resLab = new QLabel(tr("未检测到SSD"), this);
    resLab->setObjectName(QStringLiteral("resLab"));
    resLab->setGeometry(383, 290, 121, 20);
    resLab->setAlignment(Qt::AlignCenter);
    resLab->setStyleSheet(QStringLiteral("font-size: 14px;color: #2D2D2D;"));

    tipLab = new QLabel(tr("请插入SSD或重新通电再试"), this);
    tipLab->setObjectName(QStringLiteral("tipLab"));
    tipLab->setGeometry(269, 318, 351, 16);
    tipLab->setAlignment(Qt::AlignCenter);
    tipLab->setStyleSheet(QStringLiteral("font-size: 14px;color: #919BB0;"));

    rightsLab = new QLabel(this);
    rightsLab->setObjectName(QStringLiteral("rightsLab"));
    rightsLab->setGeometry(144, 350, 600, 80);
    rightsLab->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    rightsLab->setWordWrap(true);
    rightsLab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rightsLab->setStyleSheet(QStringLiteral("font-size: 14px;line-height: 21px;color: #FE635F;"));
    rightsLab->hide();
}

// Works independently of setReading(), which leaves this label alone. Zero or a negative count
// hides the notice; a count of 3 puts 3 into the sentence and shows it.
void noDiskWidget::setDeniedDrives(int deniedDrives)
{
    if (deniedDrives <= 0) {
        rightsLab->hide();
        return;
    }
    rightsLab->setText(tr("有%1个磁盘因权限不足无法打开。请以管理员身份启动 Tarnwell："
                          "在菜单中选择“Tarnwell（管理员）”，或在终端中运行 tarnwell-pkexec（或用 sudo 启动）。")
                           .arg(deniedDrives));
    rightsLab->show();
}

void noDiskWidget::setReading(bool reading)
{
    if (reading) {
        // The wider label stays centred on the 888 pixel panel: 244 + 400 / 2 = 444, half of 888.
        // The advice to insert a drive is hidden because the result is not known yet.
        resLab->setGeometry(244, 290, 400, 20);
        resLab->setText(tr("正在读取磁盘…"));
        tipLab->hide();
    } else {
        resLab->setGeometry(383, 290, 121, 20);
        resLab->setText(tr("未检测到SSD"));
        tipLab->show();
    }
}
