// SPDX-License-Identifier: GPL-3.0-or-later
#include "PerformanceTest/performancetestwidget.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "debuglog.h"
#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "globalmap.h"
#include "work/benchmark.h"

namespace {

const char kCaptionStyle[] = "color: #444444; font-size: 16px;";
const char kResultStyle[] = "color: #1289FF; font-size: 16px; font-weight: bold;";
const char kGaugeStyle[] = "QProgressBar{background-color: #E4E8F1; border: none; border-radius: 7px;}"
                           "QProgressBar::chunk{border-radius: 7px; background-color: qlineargradient(x1:0, y1:0, "
                           "x2:1, y2:0, stop:0 #5FB4FF, stop:1 #1289FF);}";
const char kOverallStyle[] = "QProgressBar{background-color: #E4E8F1; border: none; border-radius: 2px;}"
                             "QProgressBar::chunk{border-radius: 2px; background-color: #1289FF;}";
const char kStartStyle[] = "QPushButton{background-color: #1289FF; color: white; border-radius: 18px; "
                           "font-size: 16px;}QPushButton:hover{background-color: #3A9DFF;}"
                           "QPushButton:pressed{background-color: #0E6FD0;}";
const char kBadgeStyle[] = "background-color: #F3F6FC; color: #444444; border-radius: 4px; font-size: 14px;";

QString twoDigits(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

PerformanceTestWidget::PerformanceTestWidget(QWidget *parent) : myWidget(parent)
{
    setupUi();
    for (Row &row : m_rows) {
        row.result->hide();
    }
    timeLab->hide();
    progressBar->hide();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &PerformanceTestWidget::timeOut);
    connect(pushButton, &QPushButton::clicked, this, &PerformanceTestWidget::on_pushButton_clicked);
}

void PerformanceTestWidget::setupUi()
{
    setObjectName(QStringLiteral("PerformanceTestWidget"));
    resize(888, 616);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    label = makePageTitle(tr("性能测试"), QRect(20, 30, 261, 30), this);
    label_9 = makeLabel(QStringLiteral("label_9"), QRect(20, 66, 848, 24), QStringLiteral("color: #888888;"),
                        tr("<html><head/><body><p>检测驱动器的性能。为保证检测结果的准确性，过程中建议不要进行其他操作"
                           "</p></body></html>"),
                        this);
    label_3 = makeLabel(QStringLiteral("label_3"), QRect(20, 108, 70, 32), QLatin1String(kBadgeStyle), tr("1GB"), this);
    label_4 =
        makeLabel(QStringLiteral("label_4"), QRect(100, 108, 70, 32), QLatin1String(kBadgeStyle), tr("5次"), this);
    label_3->setAlignment(Qt::AlignCenter);
    label_4->setAlignment(Qt::AlignCenter);
    timeLab = makeLabel(QStringLiteral("timeLab"), QRect(470, 108, 250, 32), QStringLiteral("color: #444444;"),
                        tr("已用时：00：00：00"), this);
    timeLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pushButton = makeButton(QStringLiteral("pushButton"), tr("开始测试"), QRect(738, 106, 130, 36),
                            QLatin1String(kStartStyle), this);
    progressBar =
        makeProgressBar(QStringLiteral("progressBar"), QRect(20, 156, 848, 4), 100, QLatin1String(kOverallStyle), this);
    label_5 = makeLabel(QStringLiteral("label_5"), QRect(20, 176, 848, 1),
                        QStringLiteral("background-color: rgb(68, 68, 68);"), this);
    label_6 = makeLabel(QStringLiteral("label_6"), QRect(20, 196, 200, 30),
                        QStringLiteral("color: #444444; font-size: 18px; font-weight: bold;"), tr("结果"), this);
    driveLab = makeLabel(QStringLiteral("driveLab"), QRect(120, 196, 748, 30),
                         QStringLiteral("color: #444444; font-size: 14px;"), this);
    driveLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    struct RowForm {
        work::TestType_E test;
        const char *caption;
        const char *result;
        const char *gauge;
    };
    const RowForm rows[] = {
        {work::SequenceRead, "label_7", "sequenceReadLab", "sequenceReadProgressBar"},
        {work::SequenceWrite, "label_10", "sequenceWriteLab", "sequenceWriteProgressBar"},
        {work::RandomRead, "label_12", "randomReadLab", "randomReadProgressBar"},
        {work::RandomWrite, "label_14", "randomWriteLab", "randomWriteProgressBar"},
    };
    const QString captions[] = {tr("顺序读取"), tr("顺序写入"), tr("随机读取"), tr("随机写入")};
    for (int i = 0; i < 4; ++i) {
        const int y = 250 + 80 * i;
        makeLabel(QLatin1String(rows[i].caption), QRect(40, y, 150, 30), QLatin1String(kCaptionStyle), captions[i],
                  this);
        Row &row = m_rows[rows[i].test];
        row.gauge = makeProgressBar(QLatin1String(rows[i].gauge), QRect(200, y + 8, 460, 14), 150,
                                    QLatin1String(kGaugeStyle), this);
        row.result = makeLabel(QLatin1String(rows[i].result), QRect(690, y, 178, 30), QLatin1String(kResultStyle),
                               QStringLiteral("TextLabel"), this);
    }
}

void PerformanceTestWidget::on_pushButton_clicked()
{
    if (m_testRunning) {
        stopTest();
    } else {
        startTest();
    }
}

work *PerformanceTestWidget::createWorker()
{
    return new work;
}

void PerformanceTestWidget::startTest()
{
    if (!myWidget::setTaskRunning(true)) {
        return;
    }
    work *worker = createWorker();
    worker->setTask(work::TaskPerformanceTest);
    // The drive's facts as they are now; a later refresh of the registry cannot change them.
    GlobalMap *map = GlobalMap::instance();
    m_target = map != nullptr ? map->currentTarget() : core::Disk{};
    worker->setTarget(m_target, map != nullptr ? map->systemDiskNumber : -1);
    worker->setBenchmarkSettings(m_settings);
    const quint64 run = ++m_run;
    m_failText.clear();
    // The results belong to this run: the page drops them once another run has started.
    connect(worker, &work::sigPerformanceFinish, this, [this, run] {
        if (run == m_run && m_testRunning) {
            testFinish();
        }
    });
    connect(worker, &work::sigFailWithText, this, [this, run](const QString &text) { runFailText(run, text); });
    connect(worker, &work::sigPerformanceFail, this, [this, run] { runFail(run); });
    connect(worker, &work::sigPerformanceTestFinish, this,
            [this, run](work::TestType_E test, double val, uint progress) {
                if (run == m_run) {
                    setTestVal(test, val, progress);
                }
            });
    connect(worker, &work::sigFinish, this, [this, run] { runFinish(run); });
    // Connected before the start: a worker that fails at once may be gone when start() returns.
    connect(worker, &QObject::destroyed, this, []() { qCDebug(lcTarnwell) << "性能测试线程退出"; });
    m_control = worker->control();
    work::start(worker);
    setTestRunning(true);
    driveLab->setText(
        tr("测试磁盘：%1")
            .arg(tr("物理磁盘%1 %2").arg(m_target.number).arg(QString::fromLatin1(m_target.model.c_str()))));
    for (int i = 0; i < 4; ++i) {
        m_testDone[i] = false;
        m_rows[i].result->hide();
    }
}

void PerformanceTestWidget::stopTest()
{
    // The worker may have deleted itself since its last signal; its stop control outlives it, so
    // that a stop after that does nothing instead of reaching a deleted object.
    if (m_control) {
        m_control->stop();
    }
    endTest();
}

void PerformanceTestWidget::endTest()
{
    setTestRunning(false);
    myWidget::setTaskRunning(false);
}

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
}

void PerformanceTestWidget::timeOut()
{
    ++m_tickCount;
    const int value = static_cast<int>(m_tickCount % 10) * 15 + 15;
    for (work::TestType_E test : {work::RandomRead, work::RandomWrite, work::SequenceRead, work::SequenceWrite}) {
        if (!m_testDone[test]) {
            m_rows[test].gauge->setValue(value);
        }
    }
    if (m_tickCount % 2 == 0) {
        const unsigned s = m_tickCount / 2;
        timeLab->setText(tr("已用时:%1:%2:%3").arg(twoDigits(s / 3600), twoDigits(s % 3600 / 60), twoDigits(s % 60)));
    }
}

void PerformanceTestWidget::testFinish()
{
    endTest();
}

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

void PerformanceTestWidget::runFinish(quint64 run)
{
    // A worker that ended without a result of its own (it was stopped before it began).
    if (run == m_run && m_testRunning) {
        endTest();
    }
}

QString PerformanceTestWidget::failureReason(const core::Disk &target)
{
    uint32_t count = OSTRA_MAX_VOLUMES;
    VolumeInfo volumes[OSTRA_MAX_VOLUMES] = {};
    const QString drive = QString::number(target.number);
    if (!target.valid() || ostra_get_volumeinfo(target.number, &count, volumes) != ST_OK || count == 0) {
        return tr("物理磁盘%1上没有已挂载的分区。测试需要一个可用空间大于1 GiB的已挂载分区").arg(drive);
    }
    count = std::min<uint32_t>(count, OSTRA_MAX_VOLUMES);
    const int chosen = core::bench::chooseVolume(volumes, count);
    const auto name = [&volumes](uint32_t i) {
        return QString::fromLocal8Bit(volumes[i].volume, static_cast<int>(qstrnlen(volumes[i].volume, 32)));
    };
    if (chosen < 0) {
        QStringList tried;
        for (uint32_t i = 0; i < count; ++i) {
            tried << tr("%1（可用%2 GiB）")
                         .arg(name(i))
                         .arg(static_cast<double>(volumes[i].totalNumberOfFreeBytes) / (1 << 30), 0, 'f', 2);
        }
        return tr("物理磁盘%1上没有可用空间大于1 GiB的已挂载分区（已检查：%2）").arg(drive, tried.join(tr("，")));
    }
    return tr("无法在分区%1上创建测试文件或完成测试").arg(name(static_cast<uint32_t>(chosen)));
}

void PerformanceTestWidget::testFail()
{
    endTest();
    const QString reason = m_failText.isEmpty() ? failureReason(m_target) : m_failText;
    m_failText.clear();
    wMessageDialog dialog(this);
    dialog.setText(tr("性能测试失败：%1").arg(reason), 0);
    dialog.exec();
}

void PerformanceTestWidget::setTestVal(work::TestType_E test, double val, uint progress)
{
    progressBar->setValue(progressBar->value() + 25);
    if (test < work::SequenceRead || test > work::RandomWrite) {
        return;
    }
    const bool random = test == work::RandomRead || test == work::RandomWrite;
    Row &row = m_rows[test];
    row.result->setText((random ? QStringLiteral("%1 IOPS") : QStringLiteral("%1 MB/S")).arg(val));
    row.result->show();
    m_testDone[test] = true;
    row.gauge->setValue(static_cast<int>(progress));
}
