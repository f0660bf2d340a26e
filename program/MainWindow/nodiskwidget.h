/* SPDX-License-Identifier: GPL-3.0-or-later */
// Shown instead of the pages while the registry holds no drive.
#pragma once

#include <QWidget>

class QLabel;

class noDiskWidget : public QWidget {
    Q_OBJECT

public:
    explicit noDiskWidget(QWidget *parent = nullptr);

    // deniedDrives > 0: drives are there but could not be opened for lack of rights; the panel then
    // says how to start the program with them.
    void setDeniedDrives(int deniedDrives);
    // While the registry reads the drives the panel says so instead of "no SSD detected".
    void setReading(bool reading);

private:
    QLabel *picLab;
    QLabel *resLab;
    QLabel *tipLab;
    QLabel *rightsLab;
};
