/* SPDX-License-Identifier: GPL-3.0-or-later */
// One volume of the current drive on the overview page: its name, its use and a usage bar.
#pragma once

#include <QWidget>

#include "ostraAPI.h"

class QLabel;
class QProgressBar;

class diskPartitionInfo : public QWidget {
    Q_OBJECT

public:
    explicit diskPartitionInfo(QWidget *parent = nullptr);

    void setData(const VolumeInfo &volume);
    // Where the volume is mounted, shown after its name (volumes have no drive letter here).
    void setMountPoint(const QString &mountPoint);

    // Used share of a volume in per cent; 0 for a volume of no size.
    static double usedPercent(const VolumeInfo &volume);

private:
    QLabel *driveLab;
    QLabel *capacityLab;
    QProgressBar *progressBar;
    QString volumeName_;
};
