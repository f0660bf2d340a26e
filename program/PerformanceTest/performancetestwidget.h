/* SPDX-License-Identifier: GPL-3.0-or-later */
// The performance test page: starts and stops the benchmark of the current drive, animates the four
// result gauges while it runs, shows the elapsed time and each test's result as it arrives, under the
// name of the drive it was started on. Every signal is tied to the run that sent it: a run that is
// no longer the page's latest changes nothing, and only the running run releases the task lock.
#pragma once

#include <memory>

#include "MainWindow/mywidget.h"
#include "work/work.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class PerformanceTestWidget : public myWidget {
    Q_OBJECT

public:
    explicit PerformanceTestWidget(QWidget *parent = nullptr);

    // Switches between the running look (stop button, elapsed time, overall bar) and the idle one.
    void setTestRunning(bool running);
    bool isTestRunning() const { return m_testRunning; }
    // How the benchmarks started from this page run (the bundled child, five runs, 1 GiB).
    void setBenchmarkSettings(const BenchmarkSettings &settings) { m_settings = settings; }

    // What a failed benchmark of target shows when the engine gave no reason: what the page can tell
    // from the drive's volumes (none mounted, none with more than 1 GiB free, or the one tried).
    static QString failureReason(const core::Disk &target);

protected:
    // The worker of one benchmark; tests give a stand-in.
    virtual work *createWorker();

private slots:
    void on_pushButton_clicked();
    void timeOut();
    void testFail();
    void testFinish();
    void setTestVal(work::TestType_E test, double val, uint progress);
    // The run's own ends: the reason the engine gave, its failure, its worker's end.
    void runFailText(quint64 run, const QString &text);
    void runFail(quint64 run);
    void runFinish(quint64 run);

private:
    struct Row {
        QLabel *result = nullptr;
        QProgressBar *gauge = nullptr;
    };
    void setupUi();
    void startTest();
    void stopTest();
    // The end of a benchmark seen by the user: idle look, task lock released.
    void endTest();

    QLabel *label = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *label_5 = nullptr;
    QPushButton *pushButton = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *timeLab = nullptr;
    QLabel *label_9 = nullptr;
    QLabel *driveLab = nullptr;
    Row m_rows[4]; // indexed by work::TestType_E

    bool m_testRunning = false;
    unsigned m_tickCount = 0;
    bool m_testDone[4] = {false, false, false, false};
    QTimer *m_timer = nullptr;
    std::shared_ptr<WorkControl> m_control; // of the last benchmark started here
    BenchmarkSettings m_settings;
    quint64 m_run = 0;   // the latest run started here; signals of others are dropped
    core::Disk m_target; // the drive of the latest run
    QString m_failText;  // the reason the latest run's engine gave for its failure
};
