/* SPDX-License-Identifier: GPL-3.0-or-later */
// The performance test page: the profile, file size and runs to measure with, start and stop of the
// benchmark of the current drive, each test's block size, depth and threads, how far each test is,
// its result beside the previous run's of the same drive and profile, what was measured where; the
// sustained write with its chart; the results copied as text and saved as CSV or as an image. Every
// signal is tied to the run that sent it: a run that is no longer the page's latest changes nothing,
// and only the running run releases the task lock.
#pragma once

#include <memory>
#include <vector>

#include "MainWindow/mywidget.h"
#include "benchmark_results.h"
#include "work/work.h"

class QCheckBox;
class QComboBox;
class QVariant;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace QtCharts {
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
} // namespace QtCharts

class PerformanceTestWidget : public myWidget {
    Q_OBJECT

public:
    explicit PerformanceTestWidget(QWidget *parent = nullptr);

    // Switches between the running look (stop button, elapsed time, overall bar) and the idle one.
    void setTestRunning(bool running);
    bool isTestRunning() const { return m_testRunning; }
    // How the benchmarks started from this page run (the bundled child, five runs, 1 GiB); the
    // page's choices of profile, size and runs then apply to it.
    void setBenchmarkSettings(const BenchmarkSettings &settings);
    // The page's choices: a profile by its core name, the mixed test, the file's MiB, the runs.
    void choose(core::bench::Profile profile, bool mixed, quint64 fileMiB, int runs);

    // What a failed benchmark of target shows when the engine gave no reason: what the page can tell
    // from the drive's volumes (none mounted, none with enough room, or the one tried).
    static QString failureReason(const core::Disk &target, quint64 neededBytes = core::bench::kMinFreeBytes);
    // The results as text, as the copy gives them (the last run beside the previous one).
    QString resultsText() const;

protected:
    // The worker of one benchmark; tests give a stand-in.
    virtual work *createWorker();
    // Where the results are kept; tests give another file.
    virtual QString resultsFile() const;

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
        QLabel *caption = nullptr;
        QLabel *detail = nullptr;
        QProgressBar *gauge = nullptr;
        QLabel *result = nullptr;
        QLabel *previous = nullptr;
        bool done = false;
        bool stopped = false;
    };
    void setupUi();
    void applyChoices();
    void startTest(bool sustained);
    void stopTest();
    // The end of a benchmark seen by the user: idle look, task lock released.
    void endTest();
    work *prepareWorker(int task);
    void testStarted(int index);
    void runDone(int index, int run);
    void testStopped(int index);
    void showResult(int index, double mbPerSecond, double iops, uint level);
    void showPlace(const QString &folder, quint64 fileMiB);
    void sustainedSecond(int second, double mbPerSecond, quint64 written, quint64 total);
    void sustainedDone(bool finished, int fallSecond, double before, double after, quint64 cacheBytes,
                       const QString &folder, const QString &failure);
    void keepRun();
    void saveAs(const QString &title, const QString &filter, const QString &suffix,
                const std::function<bool(const QString &)> &write);
    int rowOf(work::TestType_E test) const;
    // Makes value the box's choice, added with text when the box does not offer it.
    static void select(QComboBox *box, const QVariant &value, const QString &text);
    const core::bench::TestShape &shapeAt(int index) const;

    QLabel *label = nullptr;
    QLabel *label_9 = nullptr;
    QComboBox *profileBox = nullptr;
    QCheckBox *mixedBox = nullptr;
    QComboBox *sizeBox = nullptr;
    QComboBox *runsBox = nullptr;
    QComboBox *sustainedBox = nullptr;
    QPushButton *pushButton = nullptr;
    QPushButton *sustainedButton = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *timeLab = nullptr;
    QLabel *driveLab = nullptr;
    QLabel *whereLab = nullptr;
    QLabel *sustainedLab = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *csvButton = nullptr;
    QPushButton *imageButton = nullptr;
    std::vector<Row> m_rows; // by the index of the test in m_settings.tests
    QtCharts::QChartView *chartView = nullptr;
    QtCharts::QLineSeries *m_speedSeries = nullptr;
    QtCharts::QScatterSeries *m_fallSeries = nullptr;
    QtCharts::QValueAxis *m_axisX = nullptr;
    QtCharts::QValueAxis *m_axisY = nullptr;

    bool m_testRunning = false;
    bool m_sustained = false; // the running or last run is the sustained write
    unsigned m_tickCount = 0;
    int m_current = -1; // the test running now
    int m_runsDone = 0; // of all tests
    QTimer *m_timer = nullptr;
    std::shared_ptr<WorkControl> m_control; // of the last benchmark started here
    BenchmarkSettings m_settings;
    quint64 m_run = 0;               // the latest run started here; signals of others are dropped
    core::Disk m_target;             // the drive of the latest run
    QString m_failText;              // the reason the latest run's engine gave for its failure
    core::bench::KeptRun m_kept;     // the latest run's results
    core::bench::KeptRun m_previous; // the run before it of the same drive and profile
    bool m_havePrevious = false;
};
