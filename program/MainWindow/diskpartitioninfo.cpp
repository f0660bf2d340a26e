// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow/diskpartitioninfo.h"

#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

#include "debuglog.h"
#include "size_text.h"

// Lays out the card of one volume with fixed geometry and fills it in two steps. setData works out
// the used bytes and their percentage, colours and sets the bar, writes the capacity text and
// remembers the volume's name. setMountPoint then rewrites the name label from that stored name
// plus the path, so setData has to run first, or the path would follow an empty name.
diskPartitionInfo::diskPartitionInfo(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("diskPartitionInfo"));
    resize(280, 92);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);\nborder:0px;"));

    driveLab = new QLabel(this);
    driveLab->setObjectName(QStringLiteral("driveLab"));
    driveLab->setGeometry(0, 0, 241, 16);
    driveLab->setStyleSheet(QStringLiteral("font-size: 14px;font-weight: bold;color: #2D2D2D;"));

    capacityLab = new QLabel(this);
    capacityLab->setObjectName(QStringLiteral("capacityLab"));
    capacityLab->setGeometry(0, 24, 251, 16);
    capacityLab->setStyleSheet(QStringLiteral("font-size: 14px;font-weight: normal;color: rgba(45, 45, 45, 0.6);"));

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(0, 52, 240, 10);
    progressBar->setEnabled(false);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
}

double diskPartitionInfo::usedPercent(const VolumeInfo &volume)
{
    if (volume.totalNumberOfBytes == 0) {
        return 0.0;
    }
    // A free count above the total would wrap the unsigned subtraction to a huge number. Capped, a
    // total of 100 with 120 free counts as 0 used.
    const quint64 free = qMin(volume.totalNumberOfFreeBytes, volume.totalNumberOfBytes);
    const double used = static_cast<double>(volume.totalNumberOfBytes - free);
    return used * 100.0 / static_cast<double>(volume.totalNumberOfBytes);
}

void diskPartitionInfo::setData(const VolumeInfo &volume)
{
    // The read stops at the array's size, so a name that fills the field without a terminating NUL
    // stays within it.
    volumeName_ = QString::fromUtf8(volume.volume, static_cast<int>(qstrnlen(volume.volume, sizeof volume.volume)));
    driveLab->setText(QObject::tr("%1盘").arg(volumeName_));

    const quint64 free = qMin(volume.totalNumberOfFreeBytes, volume.totalNumberOfBytes);
    const quint64 used = volume.totalNumberOfBytes - free;
    const double percent = usedPercent(volume);
    qCDebug(lcTarnwell).noquote() << QStringLiteral("val = %1").arg(percent);

    const QString barStyle = QStringLiteral("QProgressBar{border-radius:5px;background-color: "
                                            "#F3F6FC;}QProgressBar:chunk{border-radius:5px;background-color:%1;}");
    // The unrounded value picks the colour while the bar drops the fraction: 89.9 shows as 89 in
    // blue, 90.0 turns red.
    progressBar->setStyleSheet(barStyle.arg(percent >= 90.0 ? QStringLiteral("#FE635F") : QStringLiteral("#1289FF")));
    progressBar->setValue(static_cast<int>(percent));

    capacityLab->setText(
        QStringLiteral("%1/%2").arg(QString::fromStdString(core::sizeText(used)),
                                    QString::fromStdString(core::sizeText(volume.totalNumberOfBytes))));
}

void diskPartitionInfo::setMountPoint(const QString &mountPoint)
{
    if (mountPoint.isEmpty()) {
        return;
    }
    const QString full = QObject::tr("%1盘").arg(volumeName_) + QStringLiteral("  ") + mountPoint;
    // The style sheet's bold 14-pixel font reaches the label only when it is polished. Measured
    // earlier, the text would be judged by the default font.
    driveLab->ensurePolished();
    const QFontMetrics metrics(driveLab->font());
    if (metrics.horizontalAdvance(full) > driveLab->width()) {
        driveLab->setToolTip(full);
    }
    // Eliding in the middle keeps the volume's name at the start and the last part of the path; a
    // text that fits comes back unchanged.
    driveLab->setText(metrics.elidedText(full, Qt::ElideMiddle, driveLab->width()));
}
