/* SPDX-License-Identifier: GPL-3.0-or-later */
// The overview drive's history: charts of its remaining life, temperature and the bytes the host
// wrote, over the last week, month, year or all of it, with the events marked (rating changes, new
// errors, self-tests), the wear forecast in words, the events with "accept this value", and the
// switch for starting in the tray at login. A window of its own, opened from the overview.
#pragma once

#include <QWidget>
#include <memory>

#include "work/drivehistory.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
namespace QtCharts {
class QChart;
class QChartView;
} // namespace QtCharts

class historyWidget : public QWidget {
    Q_OBJECT

public:
    historyWidget(DriveHistory *history, QWidget *parent = nullptr);

    // The ranges of the switch, in seconds (0: all).
    static qint64 rangeSeconds(int index);
    // The charts as they stand, for tests.
    QtCharts::QChart *lifeChart() const { return lifeChart_; }
    QtCharts::QChart *temperatureChart() const { return temperatureChart_; }
    QtCharts::QChart *writtenChart() const { return writtenChart_; }
    QString forecastShown() const;
    QComboBox *rangeSwitch() const { return range_; }
    // How many readings each chart shows in the chosen range.
    int pointsShown() const { return pointsShown_; }

public slots:
    // Follows the overview's drive.
    void showCurrentDrive();
    void showView(std::shared_ptr<const HistoryView> view);

private:
    void redraw();
    void acceptSelected();

    DriveHistory *history_;
    std::shared_ptr<const HistoryView> view_;
    QString title_;
    QLabel *titleLab_ = nullptr;
    QLabel *forecastLab_ = nullptr;
    QComboBox *range_ = nullptr;
    QtCharts::QChart *lifeChart_ = nullptr;
    QtCharts::QChart *temperatureChart_ = nullptr;
    QtCharts::QChart *writtenChart_ = nullptr;
    QListWidget *events_ = nullptr;
    QPushButton *acceptBt_ = nullptr;
    QCheckBox *autostart_ = nullptr;
    int pointsShown_ = 0;
};
