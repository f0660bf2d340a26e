// The performance test page: starts and stops the benchmark of the current drive, animates the four
// result gauges while it runs, shows the elapsed time and each test's result as it arrives.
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

private slots:
    void on_pushButton_clicked();
    void timeOut();
    void testFail();
    void testFinish();
    void setTestVal(work::TestType_E test, double val, uint progress);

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
    Row m_rows[4]; // indexed by work::TestType_E

    bool m_testRunning = false;
    unsigned m_tickCount = 0;
    bool m_testDone[4] = {false, false, false, false};
    QTimer *m_timer = nullptr;
    std::shared_ptr<WorkControl> m_control; // of the last benchmark started here
    BenchmarkSettings m_settings;
};
