// SPDX-License-Identifier: GPL-3.0-or-later
#include "PerformanceTest/performancetestwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "debuglog.h"
#include "globalmap.h"
#include "work/benchmark.h"

using namespace QtCharts;
namespace bench = core::bench;

namespace {

const char kCaptionStyle[] = "color: #444444; font-size: 15px; font-weight: bold;";
const char kDetailStyle[] = "color: #888888; font-size: 12px;";
const char kResultStyle[] = "color: #1289FF; font-size: 15px; font-weight: bold;";
const char kPreviousStyle[] = "color: #888888; font-size: 13px;";
const char kGaugeStyle[] = "QProgressBar{background-color: #E4E8F1; border: none; border-radius: 6px;}"
                           "QProgressBar::chunk{border-radius: 6px; background-color: qlineargradient(x1:0, y1:0, "
                           "x2:1, y2:0, stop:0 #5FB4FF, stop:1 #1289FF);}";
const char kOverallStyle[] = "QProgressBar{background-color: #E4E8F1; border: none; border-radius: 2px;}"
                             "QProgressBar::chunk{border-radius: 2px; background-color: #1289FF;}";
const char kStartStyle[] = "QPushButton{background-color: #1289FF; color: white; border-radius: 18px; "
                           "font-size: 16px;}QPushButton:hover{background-color: #3A9DFF;}"
                           "QPushButton:pressed{background-color: #0E6FD0;}QPushButton:disabled{background-color: "
                           "#A0C8F0;}";
const char kSmallButtonStyle[] = "QPushButton{background-color: #F3F6FC; color: #444444; border: 1px solid #D5DCE8; "
                                 "border-radius: 4px; font-size: 13px;}QPushButton:hover{background-color: #E4E8F1;}"
                                 "QPushButton:disabled{color: #AAAAAA;}";
const char kChoiceStyle[] = "color: #444444; font-size: 13px;";

// The rows of the four classic tests keep the object names the page always had.
const struct {
    bench::Test test;
    const char *result;
    const char *gauge;
} kClassicRows[] = {
    {bench::SequenceRead, "sequenceReadLab", "sequenceReadProgressBar"},
    {bench::SequenceWrite, "sequenceWriteLab", "sequenceWriteProgressBar"},
    {bench::RandomRead, "randomReadLab", "randomReadProgressBar"},
    {bench::RandomWrite, "randomWriteLab", "randomWriteProgressBar"},
};
// The rows are built once, in setupUi, and the handlers index m_rows by test number, so a profile
// may have at most nine tests, counting those the mixed option adds.
constexpr int kMaxRows = 9;
constexpr int kRowsTop = 256;
// The ninth row starts at 256 + 8 * 33 = 520 and its 26 px labels end at 546, clear of the save
// buttons at 576.
constexpr int kRowHeight = 33;

// Pads to at least two digits: 7 gives "07", while 100 keeps all three digits, so a long run's
// hours are not cut.
QString twoDigits(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// One rounding everywhere: the core's (MB/s with two decimals, whole IOPS).
QString mbText(double mbPerSecond)
{
    return QStringLiteral("%1 MB/s").arg(QString::fromStdString(bench::formatMbPerSecond(mbPerSecond)));
}

QString iopsText(double iops)
{
    return QStringLiteral("%1 IOPS").arg(QString::fromStdString(bench::formatIops(iops)));
}

// Whole multiples of 1024 are shown in GiB, other sizes in MiB: 4096 gives "4 GiB", 1536 stays
// "1536 MiB".
QString sizeText(quint64 mib)
{
    return mib % 1024 == 0 ? QStringLiteral("%1 GiB").arg(mib / 1024) : QStringLiteral("%1 MiB").arg(mib);
}

QString kindText(const bench::TestShape &t)
{
    if (t.writePercent == 0) {
        return PerformanceTestWidget::tr("读取");
    }
    if (t.writePercent == 100) {
        return PerformanceTestWidget::tr("写入");
    }
    // The read share comes first: a writePercent of 30 gives "70/30".
    return PerformanceTestWidget::tr("混合 %1/%2").arg(100 - t.writePercent).arg(t.writePercent);
}

} // namespace

// The controls and rows must exist before applyChoices reads and fills them, so setupUi comes
// first. From then on a run goes through startTest, which connects a worker's signals to the row
// and chart handlers, and ends in endTest, whether it finished, failed or was stopped.
PerformanceTestWidget::PerformanceTestWidget(QWidget *parent) : myWidget(parent)
{
    setupUi();
    timeLab->hide();
    progressBar->hide();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &PerformanceTestWidget::timeOut);
    connect(pushButton, &QPushButton::clicked, this, &PerformanceTestWidget::on_pushButton_clicked);
    applyChoices();
}

void PerformanceTestWidget::setupUi()
{
    setObjectName(QStringLiteral("PerformanceTestWidget"));
    resize(888, 616);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    label = makePageTitle(tr("性能测试"), QRect(20, 24, 261, 30), this);
    label_9 = makeLabel(QStringLiteral("label_9"), QRect(20, 58, 848, 22), QStringLiteral("color: #888888;"),
                        tr("<html><head/><body><p>检测驱动器的性能。为保证检测结果的准确性，过程中建议不要进行其他操作"
                           "</p></body></html>"),
                        this);
    const auto choice = [this](const char *name, const QRect &geometry) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(geometry);
        box->setStyleSheet(QLatin1String(kChoiceStyle));
        return box;
    };
    profileBox = choice("profileBox", QRect(20, 92, 160, 30));
    profileBox->addItem(tr("标准"), static_cast<int>(bench::Profile::Default));
    profileBox->addItem(tr("峰值性能"), static_cast<int>(bench::Profile::Peak));
    profileBox->addItem(tr("实际使用 (Q1T1)"), static_cast<int>(bench::Profile::Real));
    profileBox->addItem(tr("NVMe"), static_cast<int>(bench::Profile::Nvme));
    profileBox->setCurrentIndex(1);
    mixedBox = new QCheckBox(tr("混合 70/30"), this);
    mixedBox->setObjectName(QStringLiteral("mixedBox"));
    mixedBox->setGeometry(188, 92, 100, 30);
    mixedBox->setStyleSheet(QLatin1String(kChoiceStyle));
    sizeBox = choice("sizeBox", QRect(292, 92, 90, 30));
    for (quint64 mib : {64ull, 256ull, 1024ull, 4096ull, 16384ull, 65536ull}) {
        // The item's data is the size in MiB, which applyChoices reads back; the text is for
        // display only.
        sizeBox->addItem(sizeText(mib), mib);
    }
    sizeBox->setCurrentIndex(2);
    runsBox = choice("runsBox", QRect(388, 92, 80, 30));
    for (int runs : {1, 3, 5, 9}) {
        runsBox->addItem(tr("%1次").arg(runs), runs);
    }
    runsBox->setCurrentIndex(2);
    // Connected only after the initial indexes are set: applyChoices fills m_rows, which setupUi
    // builds further down, so a change signal during the set-up would reach rows that do not exist
    // yet.
    for (QComboBox *box : {profileBox, sizeBox, runsBox}) {
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { applyChoices(); });
    }
    connect(mixedBox, &QCheckBox::toggled, this, [this] { applyChoices(); });

    timeLab = makeLabel(QStringLiteral("timeLab"), QRect(476, 92, 150, 30), QStringLiteral("color: #444444;"),
                        tr("已用时：00：00：00"), this);
    timeLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pushButton = makeButton(QStringLiteral("pushButton"), tr("开始测试"), QRect(738, 90, 130, 36),
                            QLatin1String(kStartStyle), this);
    sustainedBox = choice("sustainedBox", QRect(560, 128, 170, 26));
    // The data here is in bytes, unlike sizeBox with its MiB: 4 GiB is stored as 4 << 30 =
    // 4294967296. The quarter of the free space is stored as 0 and handed to the worker like that.
    // No signal is connected to this box; prepareWorker reads it when a test starts.
    sustainedBox->addItem(tr("可用空间的1/4"), 0ull);
    for (quint64 gib : {4ull, 16ull, 64ull}) {
        sustainedBox->addItem(sizeText(gib * 1024), gib << 30);
    }
    sustainedButton = makeButton(QStringLiteral("sustainedButton"), tr("持续写入"), QRect(738, 128, 130, 26),
                                 QLatin1String(kSmallButtonStyle), this);
    // Unlike the start button this one does not turn into a stop button: while a test runs, a
    // click does nothing here, and pushButton stops either kind of test.
    connect(sustainedButton, &QPushButton::clicked, this, [this] {
        if (!m_testRunning) {
            startTest(true);
        }
    });
    progressBar =
        makeProgressBar(QStringLiteral("progressBar"), QRect(20, 162, 848, 4), 100, QLatin1String(kOverallStyle), this);
    label_5 = makeLabel(QStringLiteral("label_5"), QRect(20, 176, 848, 1),
                        QStringLiteral("background-color: rgb(68, 68, 68);"), this);
    label_6 = makeLabel(QStringLiteral("label_6"), QRect(20, 186, 200, 30),
                        QStringLiteral("color: #444444; font-size: 18px; font-weight: bold;"), tr("结果"), this);
    driveLab = makeLabel(QStringLiteral("driveLab"), QRect(120, 186, 748, 30),
                         QStringLiteral("color: #444444; font-size: 14px;"), this);
    driveLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    whereLab = makeLabel(QStringLiteral("whereLab"), QRect(20, 218, 848, 26), QStringLiteral("color: #888888;"), this);

    for (int i = 0; i < kMaxRows; ++i) {
        const int y = kRowsTop + kRowHeight * i;
        Row row;
        row.caption =
            makeLabel(QStringLiteral("caption%1").arg(i), QRect(20, y, 172, 26), QLatin1String(kCaptionStyle), this);
        row.detail =
            makeLabel(QStringLiteral("detail%1").arg(i), QRect(194, y, 262, 26), QLatin1String(kDetailStyle), this);
        // The gauge runs to 150, not 100. runDone scales its runs to that range and showResult
        // passes the worker's level on unchanged, so a new maximum has to be carried through to
        // both.
        row.gauge = makeProgressBar(QStringLiteral("gauge%1").arg(i), QRect(458, y + 7, 160, 12), 150,
                                    QLatin1String(kGaugeStyle), this);
        row.result =
            makeLabel(QStringLiteral("result%1").arg(i), QRect(628, y, 136, 26), QLatin1String(kResultStyle), this);
        row.previous =
            makeLabel(QStringLiteral("previous%1").arg(i), QRect(766, y, 102, 26), QLatin1String(kPreviousStyle), this);
        m_rows.push_back(row);
    }

    // The sustained write's chart takes the rows' place.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_speedSeries = new QLineSeries(chart);
    m_speedSeries->setColor(QColor(0x12, 0x89, 0xFF));
    m_fallSeries = new QScatterSeries(chart);
    m_fallSeries->setColor(QColor(0xE0, 0x40, 0x40));
    m_fallSeries->setMarkerSize(11);
    chart->addSeries(m_speedSeries);
    chart->addSeries(m_fallSeries);
    m_axisX = new QValueAxis(chart);
    m_axisX->setTitleText(tr("秒"));
    m_axisX->setLabelFormat(QStringLiteral("%d"));
    m_axisY = new QValueAxis(chart);
    m_axisY->setTitleText(QStringLiteral("MB/s"));
    m_axisY->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);
    // A series can be attached only to axes of its own chart, so this follows addSeries and
    // addAxis. Sharing both axes puts the red marker exactly on the speed line.
    for (QAbstractSeries *series :
         {static_cast<QAbstractSeries *>(m_speedSeries), static_cast<QAbstractSeries *>(m_fallSeries)}) {
        series->attachAxis(m_axisX);
        series->attachAxis(m_axisY);
    }
    // The view takes ownership of the chart, which in turn owns the series and axes; the member
    // pointers to them are valid as long as the view lives.
    chartView = new QChartView(chart, this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setGeometry(20, 246, 848, 296);
    chartView->hide();
    sustainedLab = makeLabel(QStringLiteral("sustainedLab"), QRect(20, 544, 848, 24),
                             QStringLiteral("color: #444444; font-size: 14px;"), this);
    sustainedLab->hide();

    copyButton = makeButton(QStringLiteral("copyButton"), tr("复制文本"), QRect(548, 576, 100, 28),
                            QLatin1String(kSmallButtonStyle), this);
    csvButton = makeButton(QStringLiteral("csvButton"), tr("保存CSV"), QRect(658, 576, 100, 28),
                           QLatin1String(kSmallButtonStyle), this);
    imageButton = makeButton(QStringLiteral("imageButton"), tr("保存图片"), QRect(768, 576, 100, 28),
                             QLatin1String(kSmallButtonStyle), this);
    connect(copyButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(resultsText()); });
    connect(csvButton, &QPushButton::clicked, this, [this] {
        // The text is made at the click and copied into the writer, which runs only once a file
        // has been picked. The file thus holds the results as they were when the button was
        // pressed.
        const std::string csv = bench::resultsCsv(m_kept, m_havePrevious ? &m_previous : nullptr);
        saveAs(tr("保存为CSV"), tr("CSV文件 (*.csv)"), QStringLiteral("csv"), [csv](const QString &path) {
            // QSaveFile writes to a temporary file and replaces the target in commit(), so a
            // failed or short write leaves an existing file of that name as it was.
            QSaveFile file(path);
            return file.open(QIODevice::WriteOnly) &&
                   file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) &&
                   file.commit();
        });
    });
    connect(imageButton, &QPushButton::clicked, this, [this] {
        // Grabbed before the dialog opens, so the picture shows the page as it was at the click.
        const QPixmap image = grab();
        saveAs(tr("保存为图片"), tr("PNG图片 (*.png)"), QStringLiteral("png"),
               [image](const QString &path) { return image.save(path, "PNG"); });
    });
    // Until there are results only the image can be saved.
    copyButton->setEnabled(false);
    csvButton->setEnabled(false);
}

// Takes over the given settings, then lets applyChoices read the boxes back. The size and runs
// survive this because select adds them to their boxes when missing; the list of tests does not,
// as it is made anew from the chosen profile and the mixed option.
void PerformanceTestWidget::setBenchmarkSettings(const BenchmarkSettings &settings)
{
    m_settings = settings;
    // With both boxes silent the rows are rebuilt once, by the call below, and not with one box
    // new and the other still old.
    const QSignalBlocker sizes(sizeBox);
    const QSignalBlocker runs(runsBox);
    select(sizeBox, settings.fileMiB, sizeText(settings.fileMiB));
    select(runsBox, settings.runs, tr("%1次").arg(settings.runs));
    applyChoices();
}

// Selects the entry by its data, not by its text, and first appends one when the value is not
// offered. Seven runs, for example, become a fifth entry after 1, 3, 5 and 9, and it stays in the
// box afterwards.
void PerformanceTestWidget::select(QComboBox *box, const QVariant &value, const QString &text)
{
    if (box->findData(value) < 0) {
        box->addItem(text, value);
    }
    box->setCurrentIndex(box->findData(value));
}

// Sets all four controls at once and applies them in a single step. The size and runs may be any
// value, but the profile must be one of the box's entries: it is looked up and not added, and an
// unknown one would leave the box without a selection.
void PerformanceTestWidget::choose(bench::Profile profile, bool mixed, quint64 fileMiB, int runs)
{
    const QSignalBlocker profiles(profileBox);
    const QSignalBlocker mixes(mixedBox);
    const QSignalBlocker sizes(sizeBox);
    const QSignalBlocker counts(runsBox);
    profileBox->setCurrentIndex(profileBox->findData(static_cast<int>(profile)));
    mixedBox->setChecked(mixed);
    select(sizeBox, fileMiB, sizeText(fileMiB));
    select(runsBox, runs, tr("%1次").arg(runs));
    applyChoices();
}

// Copies the controls into m_settings and makes the rows match, clearing the figures, gauges and
// flags of the run before. m_kept is left alone, so after a changed choice the copy and CSV
// buttons still give the last run's results.
void PerformanceTestWidget::applyChoices()
{
    const auto profile = static_cast<bench::Profile>(profileBox->currentData().toInt());
    m_settings.tests = bench::profileTests(profile, mixedBox->isChecked());
    m_settings.fileMiB = sizeBox->currentData().toULongLong();
    m_settings.runs = runsBox->currentData().toInt();
    for (int i = 0; i < kMaxRows; ++i) {
        Row &row = m_rows[static_cast<size_t>(i)];
        const bool used = i < static_cast<int>(m_settings.tests.size());
        for (QWidget *w : std::initializer_list<QWidget *>{row.caption, row.detail, row.gauge}) {
            // A sustained write shows its chart in the same place, so the rows stay hidden while
            // m_sustained is set, whatever the profile.
            w->setVisible(used && !m_sustained);
        }
        // These two labels are shown again only when a test starts, stops or delivers a result.
        row.result->hide();
        row.previous->hide();
        row.gauge->setValue(0);
        row.done = false;
        row.stopped = false;
        if (!used) {
            continue;
        }
        const bench::TestShape &t = m_settings.tests[static_cast<size_t>(i)];
        row.caption->setText(QString::fromStdString(bench::testLabel(t)) + QLatin1Char(' ') + kindText(t));
        // Blocks are given in KiB and shown in MiB when they divide evenly: 1024 gives "1 MiB", 4
        // gives "4 KiB".
        row.detail->setText(tr("块 %1 · 队列深度 %2 · 线程 %3")
                                .arg(t.blockKiB % 1024 == 0 ? QStringLiteral("%1 MiB").arg(t.blockKiB / 1024)
                                                            : QStringLiteral("%1 KiB").arg(t.blockKiB))
                                .arg(t.queueDepth)
                                .arg(t.threads));
        // The classic four keep their names in every profile that runs them.
        QString resultName = QStringLiteral("result%1").arg(i);
        QString gaugeName = QStringLiteral("gauge%1").arg(i);
        for (const auto &classic : kClassicRows) {
            // Compared by shape and not by position, because a classic test may sit in a different
            // row from one profile to the next.
            if (t == bench::shapeOf(classic.test)) {
                resultName = QLatin1String(classic.result);
                gaugeName = QLatin1String(classic.gauge);
            }
        }
        // Set anew on each used row: a row that held a classic test under the previous profile
        // falls back to its numbered name when it now holds another.
        row.result->setObjectName(resultName);
        row.gauge->setObjectName(gaugeName);
    }
}

// Does not check the index; callers do so first. The reference points into m_settings.tests and is
// invalid once applyChoices has replaced that list.
const bench::TestShape &PerformanceTestWidget::shapeAt(int index) const
{
    return m_settings.tests[static_cast<size_t>(index)];
}

void PerformanceTestWidget::on_pushButton_clicked()
{
    if (m_testRunning) {
        stopTest();
    } else {
        startTest(false);
    }
}

// The worker gets no parent, and the page keeps no pointer to it beyond startTest, only its stop
// control.
work *PerformanceTestWidget::createWorker()
{
    return new work;
}

// An empty path means that no results are stored: startTest then looks for no previous run and
// keepRun returns without writing.
QString PerformanceTestWidget::resultsFile() const
{
    return QFile::decodeName(QByteArray::fromStdString(bench::resultsFilePath()));
}

// Makes a worker with everything it needs but does not start it. It also fills m_target, from
// which startTest builds the drive's key and label and testFail its explanation, so it must run
// before those use it.
work *PerformanceTestWidget::prepareWorker(int task)
{
    work *worker = createWorker();
    worker->setTask(task);
    // The drive's facts as they are now; a later refresh of the registry cannot change them.
    GlobalMap *map = GlobalMap::instance();
    m_target = map != nullptr ? map->currentTarget() : core::Disk{};
    worker->setTarget(m_target, map != nullptr ? map->systemDiskNumber : -1);
    // A copy, so that the sustained size goes to the worker without becoming part of the page's
    // own settings.
    BenchmarkSettings settings = m_settings;
    settings.sustainedBytes = sustainedBox->currentData().toULongLong();
    worker->setBenchmarkSettings(settings);
    return worker;
}

// Starts a run of the profile's tests, or a sustained write. The order matters: claim the task,
// reset the rows, prepare the worker, clear the record, look up the previous run, connect the
// signals, and only then start.
void PerformanceTestWidget::startTest(bool sustained)
{
    // A refusal leaves the page untouched. Once this has succeeded, each way a run can end has to
    // reach endTest, which gives the claim back.
    if (!myWidget::setTaskRunning(true)) {
        return;
    }
    // Set before applyChoices, which decides by it whether the rows are visible.
    m_sustained = sustained;
    applyChoices();
    work *worker = prepareWorker(sustained ? work::TaskSustainedWrite : work::TaskPerformanceTest);
    // Each connection below carries this number. If run 3 is stopped and run 4 started, a late
    // signal of run 3 compares 3 with 4 and is dropped, so it cannot fill the new run's rows.
    const quint64 run = ++m_run;
    m_failText.clear();
    m_current = -1;
    m_runsDone = 0;
    m_kept = bench::KeptRun{};
    m_kept.drive = bench::driveKey(m_target.model, m_target.serial, m_target.size);
    // Drive and profile name together select the run to compare with, so a mixed run gets a name
    // of its own. File size and run count are not part of the lookup.
    m_kept.profile = sustained ? std::string("sustained")
                               : bench::profileName(static_cast<bench::Profile>(profileBox->currentData().toInt())) +
                                     std::string(mixedBox->isChecked() ? "+mixed" : "");
    m_kept.simulated = bench::simulatedDrives();
    m_havePrevious = false;
    const QString keptIn = resultsFile();
    if (!keptIn.isEmpty()) {
        std::string error;
        bench::JsonFileKeeper keeper(QFile::encodeName(keptIn).toStdString(), {});
        // Read at the start, before keepRun stores this run, or the run would be compared with
        // itself. The keeper gets no writer here because it only reads; an error is logged and
        // does not stop the test.
        m_havePrevious = keeper.previous(m_kept.drive, m_kept.profile, m_previous, error);
        if (!error.empty()) {
            qCWarning(lcTarnwell).noquote() << QString::fromStdString(error);
        }
    }
    // The results belong to this run: the page drops them once another run has started.
    const auto mine = [this, run] { return run == m_run; };
    // The check of m_testRunning matters after a stop: endTest has run by then, and a late finish
    // must neither store the stopped run nor release the task a second time.
    connect(worker, &work::sigPerformanceFinish, this, [this, mine] {
        if (mine() && m_testRunning) {
            testFinish();
        }
    });
    connect(worker, &work::sigFailWithText, this, [this, run](const QString &text) { runFailText(run, text); });
    connect(worker, &work::sigPerformanceFail, this, [this, run] { runFail(run); });
    connect(worker, &work::sigBenchTestStarted, this, [this, mine](int index) {
        if (mine()) {
            testStarted(index);
        }
    });
    connect(worker, &work::sigBenchRun, this, [this, mine](int index, int runNumber, double) {
        if (mine()) {
            runDone(index, runNumber);
        }
    });
    connect(worker, &work::sigBenchTestStopped, this, [this, mine](int index) {
        if (mine()) {
            testStopped(index);
        }
    });
    // Accepted even after a stop, as long as no new run has begun: a test cut short may still
    // deliver a figure, and showResult then marks it as stopped in the record.
    connect(worker, &work::sigBenchTestResult, this,
            [this, mine](int index, double mbPerSecond, double iops, uint level) {
                if (mine()) {
                    showResult(index, mbPerSecond, iops, level);
                }
            });
    connect(worker, &work::sigBenchPlace, this, [this, mine](const QString &folder, quint64 fileMiB) {
        if (mine()) {
            showPlace(folder, fileMiB);
        }
    });
    connect(worker, &work::sigSustainedSecond, this,
            [this, mine](int second, double speed, quint64 written, quint64 total) {
                if (mine()) {
                    sustainedSecond(second, speed, written, total);
                }
            });
    connect(worker, &work::sigSustainedDone, this,
            [this, mine](bool finished, int fallSecond, double before, double after, quint64 cacheBytes,
                         const QString &folder, const QString &failure) {
                if (mine()) {
                    sustainedDone(finished, fallSecond, before, after, cacheBytes, folder, failure);
                }
            });
    connect(worker, &work::sigFinish, this, [this, run] { runFinish(run); });
    // Connected before the start: a worker that fails at once may be gone when start() returns.
    connect(worker, &QObject::destroyed, this, []() { qCDebug(lcTarnwell) << "性能测试线程退出"; });
    // Taken before the start, because the worker may already have deleted itself when start()
    // returns.
    m_control = worker->control();
    work::start(worker);
    setTestRunning(true);
    driveLab->setText(
        tr("测试磁盘：%1")
            .arg(tr("物理磁盘%1 %2").arg(m_target.number).arg(QString::fromLatin1(m_target.model.c_str()))));
    whereLab->setText(tr("测试文件：%1")
                          .arg(sustained
                                   ? tr("顺序写入，写完即删除")
                                   : tr("%1，每项测试%2次").arg(sizeText(m_settings.fileMiB)).arg(m_settings.runs)));
    chartView->setVisible(sustained);
    sustainedLab->setVisible(sustained);
    if (sustained) {
        m_speedSeries->clear();
        m_fallSeries->clear();
        // Back to the initial ranges: sustainedSecond only lets the speed axis grow, so a fast
        // earlier run would otherwise flatten this one's curve.
        m_axisX->setRange(0, 10);
        m_axisY->setRange(0, 100);
        sustainedLab->setText(tr("正在写入……"));
    }
}

// Asks the worker to stop and frees the page at once, without waiting for it. Signals it still
// sends are sorted out by the run number and m_testRunning.
void PerformanceTestWidget::stopTest()
{
    // The worker may have deleted itself since its last signal; its stop control outlives it, so
    // that a stop after that does nothing instead of reaching a deleted object.
    if (m_control) {
        m_control->stop();
    }
    // m_current is the test that has started but has no result yet; showResult sets it back to -1.
    // Finished rows therefore keep their figures.
    if (m_current >= 0) {
        testStopped(m_current);
    }
    if (m_sustained) {
        sustainedLab->setText(tr("已停止"));
    }
    endTest();
}

void PerformanceTestWidget::endTest()
{
    setTestRunning(false);
    myWidget::setTaskRunning(false);
}

// Switches the page between idle and running: timer, progress, button text and which controls are
// enabled. The choices are locked during a run because the handlers check and scale the worker's
// numbers against m_settings.
void PerformanceTestWidget::setTestRunning(bool running)
{
    if (running) {
        pushButton->setText(tr("停止测试"));
        m_tickCount = 0;
        m_timer->start(500);
        progressBar->setValue(0);
        timeLab->setText(tr("已用时:00:00:00"));
        timeLab->show();
        progressBar->show();
    } else {
        m_timer->stop();
        timeLab->hide();
        progressBar->hide();
        pushButton->setText(tr("开始测试"));
    }
    m_testRunning = running;
    for (QWidget *w :
         std::initializer_list<QWidget *>{profileBox, mixedBox, sizeBox, runsBox, sustainedBox, sustainedButton}) {
        w->setEnabled(!running);
    }
    // Evaluated at the moment of the switch, so m_kept has to be filled before the run is ended. A
    // profile run leaves entries in tests, a sustained write in speeds; either is enough to copy
    // or save.
    const bool results = !running && (!m_kept.tests.empty() || !m_kept.speeds.empty());
    for (QPushButton *b : {copyButton, csvButton, imageButton}) {
        b->setEnabled(results || (b == imageButton && !running));
    }
}

// Two ticks of 500 ms make a second, so the label changes on even ticks only. Tick 7450 is second
// 3725 and shows 01:02:05.
void PerformanceTestWidget::timeOut()
{
    ++m_tickCount;
    if (m_tickCount % 2 == 0) {
        const unsigned s = m_tickCount / 2;
        timeLab->setText(tr("已用时:%1:%2:%3").arg(twoDigits(s / 3600), twoDigits(s % 3600 / 60), twoDigits(s % 60)));
    }
}

void PerformanceTestWidget::testStarted(int index)
{
    if (index < 0 || index >= static_cast<int>(m_settings.tests.size())) {
        return;
    }
    m_current = index;
    Row &row = m_rows[static_cast<size_t>(index)];
    row.result->setText(tr("测试中……"));
    row.result->show();
}

// Advances the row's gauge and the overall bar after one run of a test. With 5 runs, run 2 sets
// the gauge to 150 * 2 / 5 = 60; with 4 tests of 5 runs, the seventh completed run sets the
// overall bar to 100 * 7 / 20 = 35. The check for zero runs protects both divisions.
void PerformanceTestWidget::runDone(int index, int run)
{
    if (index < 0 || index >= static_cast<int>(m_settings.tests.size()) || m_settings.runs <= 0) {
        return;
    }
    Row &row = m_rows[static_cast<size_t>(index)];
    ++m_runsDone;
    // Once the final figure is in, a late run must not overwrite it, though it still counts
    // towards the overall bar.
    if (!row.done) {
        row.gauge->setValue(150 * run / m_settings.runs);
        row.result->setText(tr("第%1/%2次").arg(run).arg(m_settings.runs));
    }
    const int total = static_cast<int>(m_settings.tests.size()) * m_settings.runs;
    progressBar->setValue(std::min(100, 100 * m_runsDone / total));
}

// May be called twice for one test, by stopTest and by the worker's own signal, with the same
// outcome. A row that already has its figure keeps it and shows the stop only in the last column.
void PerformanceTestWidget::testStopped(int index)
{
    if (index < 0 || index >= static_cast<int>(m_settings.tests.size())) {
        return;
    }
    Row &row = m_rows[static_cast<size_t>(index)];
    if (!row.done) {
        row.result->setText(tr("已停止"));
        row.result->show();
    }
    row.previous->setText(tr("已停止"));
    row.previous->show();
    row.stopped = true;
}

// Finds the row that runs a classic test, or -1 when the value is no classic test or the profile
// does not include it. The cast relies on both enums giving the four tests the same values.
int PerformanceTestWidget::rowOf(work::TestType_E test) const
{
    if (test < work::SequenceRead || test > work::RandomWrite) {
        return -1;
    }
    const bench::TestShape classic = bench::shapeOf(static_cast<bench::Test>(test));
    for (size_t i = 0; i < m_settings.tests.size(); ++i) {
        if (m_settings.tests[i] == classic) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void PerformanceTestWidget::setTestVal(work::TestType_E test, double val, uint progress)
{
    // The classic signal: val is MB/s, or IOPS of 4 KiB for the random tests.
    const int index = rowOf(test);
    if (index < 0) {
        return;
    }
    const bench::TestShape &t = shapeAt(index);
    // MB means 10^6 bytes here: 100000 IOPS of 4096 bytes are 409.6 MB/s.
    const double mb = t.random ? val * 4096 / 1e6 : val;
    showResult(index, mb, t.random ? val : bench::toIops(t, mb), progress);
}

// Shows a test's figure, adds it to the record and sets the previous run's figure beside it. Each
// call appends to m_kept.tests, so a test should be reported here once per run.
void PerformanceTestWidget::showResult(int index, double mbPerSecond, double iops, uint level)
{
    if (index < 0 || index >= static_cast<int>(m_settings.tests.size())) {
        return;
    }
    const bench::TestShape &t = shapeAt(index);
    Row &row = m_rows[static_cast<size_t>(index)];
    const bool stopped = row.stopped;
    // Random tests are shown in IOPS and the others in MB/s; the tool tip gives both.
    row.result->setText(t.random ? iopsText(iops) : mbText(mbPerSecond));
    row.result->setToolTip(mbText(mbPerSecond) + QStringLiteral(", ") + iopsText(iops));
    row.result->show();
    row.done = true;
    row.gauge->setValue(static_cast<int>(level));
    // The test is no longer pending, so a stop from here on does not mark this row.
    if (m_current == index) {
        m_current = -1;
    }
    bench::KeptTest kept;
    kept.label = bench::testLabel(t);
    kept.kind = bench::testKind(t);
    kept.mbPerSecond = mbPerSecond;
    kept.iops = iops;
    kept.stopped = stopped;
    m_kept.tests.push_back(kept);
    // A stopped test is not compared: its last column already says that it was stopped, and its
    // figure does not cover the full test.
    if (!stopped && m_havePrevious) {
        for (const bench::KeptTest &p : m_previous.tests) {
            if (p.label == kept.label && p.kind == kept.kind) {
                row.previous->setText(
                    tr("上次 %1").arg(t.random ? QString::fromStdString(bench::formatIops(p.iops))
                                               : QString::fromStdString(bench::formatMbPerSecond(p.mbPerSecond))));
                row.previous->setToolTip(tr("上次测试：%1").arg(QString::fromStdString(m_previous.time)));
                row.previous->show();
            }
        }
    }
}

// The worker reports the folder and file size it really uses. Both go into the record and replace
// the text startTest set from the chosen size.
void PerformanceTestWidget::showPlace(const QString &folder, quint64 fileMiB)
{
    m_kept.folder = QFile::encodeName(folder).toStdString();
    m_kept.fileMiB = fileMiB;
    QString text = tr("测试文件：%1，位于 %2；每项测试%3次，取最佳")
                       .arg(sizeText(fileMiB), QDir::toNativeSeparators(folder))
                       .arg(m_settings.runs);
    if (m_kept.simulated) {
        text += tr("（模拟的实验室驱动器：结果为模拟值）");
    }
    whereLab->setText(text);
}

// Adds one second of a sustained write to the chart and the record. Seconds count from 0 and are
// drawn at their end, so second 0 lies at x = 1. The point's index in the series equals the second
// as long as they arrive in order without gaps, and sustainedDone relies on that.
void PerformanceTestWidget::sustainedSecond(int second, double mbPerSecond, quint64 written, quint64 total)
{
    m_speedSeries->append(second + 1, mbPerSecond);
    m_kept.speeds.push_back(mbPerSecond);
    m_axisX->setRange(0, std::max(10, second + 2));
    // The old maximum is kept if it is larger, so the axis never shrinks when the speed falls.
    // Otherwise there is 15% of headroom: 1000 MB/s asks for 1150 before the rounding to nice
    // numbers.
    m_axisY->setRange(0, std::max(m_axisY->max(), mbPerSecond * 1.15));
    m_axisX->applyNiceNumbers();
    m_axisY->applyNiceNumbers();
    m_kept.fileMiB = total >> 20;
    // Guards the division while no total is known.
    if (total > 0) {
        progressBar->setValue(static_cast<int>(100 * written / total));
    }
    sustainedLab->setText(tr("%1 MB/s，已写入 %2 / %3")
                              .arg(QString::fromStdString(bench::formatMbPerSecond(mbPerSecond)))
                              .arg(sizeText(written >> 20), sizeText(total >> 20)));
}

// Ends a sustained write. The text is chosen in order of weight: a failure, then a stop, then the
// drop in speed with the cache size, and last that there was no drop. It may arrive after
// stopTest, and then only updates the record and the labels.
void PerformanceTestWidget::sustainedDone(bool finished, int fallSecond, double before, double after,
                                          quint64 cacheBytes, const QString &folder, const QString &failure)
{
    m_kept.folder = QFile::encodeName(folder).toStdString();
    m_kept.fallSecond = fallSecond;
    m_kept.cacheBytes = cacheBytes;
    // A negative second means that no drop was found; the upper bound keeps the index within the
    // points received.
    if (fallSecond >= 0 && fallSecond < m_speedSeries->count()) {
        m_fallSeries->append(m_speedSeries->at(fallSecond));
    }
    QString text;
    if (!failure.isEmpty()) {
        text = tr("持续写入失败：%1").arg(failure);
    } else if (!finished) {
        text = tr("已停止");
    } else if (fallSecond >= 0) {
        text = tr("写入速度在第%1秒从%2降至%3（缓存约%4 GiB）")
                   .arg(fallSecond)
                   .arg(mbText(before), mbText(after))
                   .arg(static_cast<double>(cacheBytes) / (1ull << 30), 0, 'f', 1);
    } else {
        text = tr("写入速度没有下降");
    }
    if (!folder.isEmpty()) {
        whereLab->setText(tr("测试文件位于 %1，已删除").arg(QDir::toNativeSeparators(folder)) +
                          (m_kept.simulated ? tr("（模拟的实验室驱动器：结果为模拟值）") : QString()));
    }
    sustainedLab->setText(text);
    // Only a complete run is stored, so a stopped one never becomes the figure later runs are
    // compared with. This follows the change of whereLab because keepRun appends its error to that
    // text.
    if (finished) {
        keepRun();
    }
    if (m_testRunning) {
        endTest();
    }
}

// Stamps the run with the current time and stores it through the keeper. A failure is only added
// to the line about the test file; the results on the page stay valid.
void PerformanceTestWidget::keepRun()
{
    const QString path = resultsFile();
    if (path.isEmpty()) {
        return;
    }
    m_kept.time = bench::utcNow();
    // The keeper leaves the writing to this function, which goes through QSaveFile: the stored
    // runs are replaced only by a completely written file.
    bench::JsonFileKeeper keeper(QFile::encodeName(path).toStdString(), [](const std::string &file,
                                                                           const std::string &text, std::string &why) {
        QSaveFile out(QFile::decodeName(QByteArray::fromStdString(file)));
        const bool ok = out.open(QIODevice::WriteOnly) &&
                        out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                        out.commit();
        why = out.errorString().toStdString();
        return ok;
    });
    std::string error;
    keeper.keep(m_kept, error);
    if (!error.empty()) {
        whereLab->setText(whereLab->text() + QStringLiteral("  ") + QString::fromStdString(error));
    }
}

QString PerformanceTestWidget::resultsText() const
{
    // m_previous may still hold an earlier run's data when nothing was found this time, so it is
    // passed only while m_havePrevious is set.
    return QString::fromStdString(bench::resultsText(m_kept, m_havePrevious ? &m_previous : nullptr));
}

// Asks for a file name and calls write with it; a cancelled dialog writes nothing. The call
// returns before the user has chosen, so write must own what it needs and not refer to the
// caller's locals. The dialog deletes itself when closed.
void PerformanceTestWidget::saveAs(const QString &title, const QString &filter, const QString &suffix,
                                   const std::function<bool(const QString &)> &write)
{
    // Not modal through a loop of its own: the page keeps running while the dialog is open.
    auto *dialog = new QFileDialog(this, title, QDir::homePath(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(suffix);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this, write](const QString &path) {
        if (!write(path)) {
            whereLab->setText(tr("无法保存 %1").arg(QDir::toNativeSeparators(path)));
        }
    });
    dialog->open();
}

void PerformanceTestWidget::testFinish()
{
    keepRun();
    endTest();
}

// Only remembers the worker's explanation; testFail shows it when the failure itself is signalled.
// The text therefore has to arrive first, or testFail works out a reason of its own.
void PerformanceTestWidget::runFailText(quint64 run, const QString &text)
{
    if (run == m_run) {
        m_failText = text;
    }
}

void PerformanceTestWidget::runFail(quint64 run)
{
    if (run == m_run && m_testRunning) {
        testFail();
    }
}

// Does nothing after a finish, failure or stop, since those have already cleared m_testRunning.
// Nothing is stored here.
void PerformanceTestWidget::runFinish(quint64 run)
{
    // A worker that ended without a result of its own (it was stopped before it began).
    if (run == m_run && m_testRunning) {
        endTest();
    }
}

// Works out a likely reason when the worker gave none, from the drive's volumes as they are now:
// none mounted, none with enough free space, or one that would do, in which case the file or the
// test itself must have failed.
QString PerformanceTestWidget::failureReason(const core::Disk &target, quint64 neededBytes)
{
    // Passed in as the room in the array and returned as the number of volumes, which is why it is
    // limited again before the array is read.
    uint32_t count = OSTRA_MAX_VOLUMES;
    VolumeInfo volumes[OSTRA_MAX_VOLUMES] = {};
    const QString drive = QString::number(target.number);
    const QString room = sizeText(neededBytes >> 20);
    if (!target.valid() || ostra_get_volumeinfo(target.number, &count, volumes) != ST_OK || count == 0) {
        return tr("物理磁盘%1上没有已挂载的分区。测试需要一个可用空间大于%2的已挂载分区").arg(drive, room);
    }
    count = std::min<uint32_t>(count, OSTRA_MAX_VOLUMES);
    const int chosen = bench::chooseVolume(volumes, count, neededBytes);
    const auto name = [&volumes](uint32_t i) {
        // The length is capped at 32 because the name need not end in a zero byte.
        return QString::fromLocal8Bit(volumes[i].volume, static_cast<int>(qstrnlen(volumes[i].volume, 32)));
    };
    if (chosen < 0) {
        QStringList tried;
        for (uint32_t i = 0; i < count; ++i) {
            tried << tr("%1（可用%2 GiB）")
                         .arg(name(i))
                         .arg(static_cast<double>(volumes[i].totalNumberOfFreeBytes) / (1 << 30), 0, 'f', 2);
        }
        return tr("物理磁盘%1上没有可用空间大于%2的已挂载分区（已检查：%3）").arg(drive, room, tried.join(tr("，")));
    }
    return tr("无法在分区%1上创建测试文件或完成测试").arg(name(static_cast<uint32_t>(chosen)));
}

void PerformanceTestWidget::testFail()
{
    // Ended before the dialog: exec() runs an event loop of its own, and the page should be idle
    // with its timer stopped while the message is open.
    endTest();
    const QString reason =
        m_failText.isEmpty() ? failureReason(m_target, bench::neededFreeBytes(m_settings.fileMiB)) : m_failText;
    m_failText.clear();
    wMessageDialog dialog(this);
    dialog.setText(tr("性能测试失败：%1").arg(reason), 0);
    dialog.exec();
}
