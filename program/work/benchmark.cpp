// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/benchmark.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <cstring>

#include "benchmark_sustained.h"
#include "debuglog.h"
#include "work/work.h"

namespace benchmark {

namespace {

// Runs the speed tests and the sustained-write test of a work object and turns the outcome into
// signals and text. Both flows begin with beginFlow(), which ties the task's stop request to an
// AbortFlag, then hand the core a set of callbacks that forward progress as signals while the core
// call blocks. After the call the stop action is cleared, because it refers to the flag on the
// flow's stack. Failures of either flow get their wording from failureText().
QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString nativePath(const std::string &path)
{
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path)));
}

} // namespace

// Which fields of the failure count depends on its kind: path and error for files and the child's
// start, number for seconds, signal or exit code, figure for an implausible speed. The context
// "work" is named by hand because a free function has no tr() of its own. None gives an empty
// string.
QString failureText(const core::bench::Failure &f)
{
    using core::bench::FailureKind;
    switch (f.kind) {
    case FailureKind::None:
        return QString();
    case FailureKind::CreateFile:
        return QCoreApplication::translate("work", "无法创建测试文件 %1：%2")
            .arg(nativePath(f.path), errorText(f.error));
    case FailureKind::NoDirectIo:
        return QCoreApplication::translate("work", "测试文件所在的文件系统不支持直接读写（%1）")
            .arg(errorText(f.error));
    case FailureKind::OutOfMemory:
        return QCoreApplication::translate("work", "内存不足");
    case FailureKind::WriteFile:
        return QCoreApplication::translate("work", "无法写入测试文件 %1：%2")
            .arg(nativePath(f.path), errorText(f.error));
    case FailureKind::SharedMemory:
        return QCoreApplication::translate("work", "无法创建测试结果的共享内存：%1").arg(errorText(f.error));
    case FailureKind::StartChild:
        return QCoreApplication::translate("work", "无法启动测试程序 %1：%2")
            .arg(nativePath(f.path), errorText(f.error));
    case FailureKind::Overdue:
        return QCoreApplication::translate("work", "测试程序在 %1 秒内没有结束，已被终止").arg(f.number);
    case FailureKind::Signal:
        return QCoreApplication::translate("work", "测试程序被信号 %1 终止").arg(f.number);
    case FailureKind::ExitStatus:
        return QCoreApplication::translate("work", "测试程序运行失败（退出码 %1）").arg(f.number);
    case FailureKind::NoResult:
        return QCoreApplication::translate("work", "测试程序没有报告结果");
    case FailureKind::Implausible:
        // Three significant digits in the 'g' form: 123456 is shown as 1.23e+05, while 950.4 is
        // shown as 950.
        return QCoreApplication::translate("work", "测试程序报告的结果不可能达到（%1 MB/s），已视为失败")
            .arg(f.figure, 0, 'g', 3);
    }
    return QString();
}

} // namespace benchmark

// False means the task did not begin and the caller must return. True is also returned when a stop
// has already come in; the flow then starts with the flag set. The stored action keeps a reference
// to the caller's flag, so the caller must clear it with setStopAction({}) before that flag goes
// out of scope.
bool work::beginFlow(core::AbortFlag &abort)
{
    if (!beginTask()) {
        return false;
    }
    // A stop from now on reaches the flow; one that came between beginTask() and here is passed on.
    m_control->setStopAction([&abort]() { abort.request(); });
    if (!isRunning()) {
        abort.request();
    }
    return true;
}

void work::doPerformanceTest()
{
    core::AbortFlag abort;
    if (!beginFlow(abort)) {
        return;
    }
    core::bench::Settings settings;
    settings.program = QFile::encodeName(m_benchmark.program).toStdString();
    settings.runs = m_benchmark.runs;
    settings.fileMiB = m_benchmark.fileMiB;
    settings.graceSeconds = m_benchmark.graceSeconds;
    settings.tests = m_benchmark.tests;
    // The four classic tests also keep their own signals.
    const auto classic = [&settings](int index, work::TestType_E &type) {
        for (core::bench::Test t : core::bench::kOrder) {
            if (settings.tests[static_cast<size_t>(index)] == core::bench::shapeOf(t)) {
                // The cast needs TestType_E and core::bench::Test to give the same value to the
                // same test.
                type = static_cast<work::TestType_E>(t);
                return true;
            }
        }
        return false;
    };
    core::bench::Events events;
    events.preparing = [this](uint64_t written, uint64_t total) {
        emit sigPerformancePreparing(static_cast<int>(written), static_cast<int>(total));
    };
    events.testStarted = [this](int index) { emit sigBenchTestStarted(index); };
    // Every test is reported by its index; one with a classic shape is then reported a second time
    // by its type. The stopped and finished callbacks below follow the same pattern.
    events.run = [this, classic](int index, int run, double score) {
        emit sigBenchRun(index, run, score);
        work::TestType_E type{};
        if (classic(index, type)) {
            emit sigPerformanceRun(type, run, score);
        }
    };
    events.testStopped = [this, classic](int index) {
        emit sigBenchTestStopped(index);
        work::TestType_E type{};
        if (classic(index, type)) {
            emit sigPerformanceTestStopped(type);
        }
    };
    events.testFinished = [this, classic](int index, const core::bench::TestResult &r) {
        qCDebug(lcTarnwell).noquote() << QStringLiteral("test %1: %2 MB/s, %3 IOPS (level %4)")
                                             .arg(index)
                                             .arg(r.mbPerSecond)
                                             .arg(r.iops)
                                             .arg(r.level);
        emit sigBenchTestResult(index, r.mbPerSecond, r.iops, r.level);
        work::TestType_E type{};
        if (classic(index, type)) {
            // The classic signal has room for one figure: IOPS for a random test, MB/s for the
            // others. A random test with 12000 IOPS and 49 MB/s reports 12000. The casts to and
            // from TestType_E rely on the equal values noted above.
            emit sigPerformanceTestFinish(
                type, core::bench::isRandom(static_cast<core::bench::Test>(type)) ? r.iops : r.mbPerSecond, r.level);
        }
    };
    const int disk = m_target.valid() ? m_target.number : -1;
    const core::bench::Result result = core::bench::runBenchmark(disk, settings, events, abort);
    // Must follow the core call directly: a stop arriving after this method returns would
    // otherwise reach a flag that no longer exists.
    m_control->setStopAction({});
    // Sent before the outcome and whatever the outcome is, as long as the core named a folder.
    if (!result.folder.empty()) {
        emit sigBenchPlace(QFile::decodeName(QByteArray::fromStdString(result.folder)),
                           static_cast<quint64>(result.fileMiB));
    }
    switch (result.outcome) {
    case core::bench::Outcome::Finished:
        emit sigPerformanceFinish();
        break;
    // A stopped run sends neither the finish nor the fail signal.
    case core::bench::Outcome::Stopped:
        break;
    case core::bench::Outcome::Failed:
        // With a stated failure the text goes out first and sigPerformanceFail() after it. Without
        // one, only sigPerformanceFail() is sent, and the reason goes to the debug log.
        if (!result.failure.none()) {
            const QString text = benchmark::failureText(result.failure);
            qCDebug(lcTarnwell).noquote() << "benchmark failed:" << text;
            emit sigFailWithText(result.testMeasuredNothing
                                     ? QCoreApplication::translate("work", "测试没有测得任何结果：%1").arg(text)
                                     : text);
        } else {
            qCDebug(lcTarnwell) << "no volume of the drive has room for the test file";
        }
        emit sigPerformanceFail();
        break;
    }
}

// Unlike the speed test, it ends with a single signal for all outcomes, told apart by its first
// and last arguments: finished is true with no text, stopped is false with no text, failed is
// false with a text.
void work::doSustainedWrite()
{
    core::AbortFlag abort;
    if (!beginFlow(abort)) {
        return;
    }
    core::bench::SustainedEvents events;
    events.second = [this](int second, double speed, uint64_t written, uint64_t total) {
        emit sigSustainedSecond(second, speed, static_cast<quint64>(written), static_cast<quint64>(total));
    };
    const int disk = m_target.valid() ? m_target.number : -1;
    const core::bench::SustainedResult r = core::bench::runSustained(disk, m_benchmark.sustainedBytes, events, abort);
    m_control->setStopAction({});
    QString failure;
    // A failure without a stated kind is worded here as no mounted partition having enough room,
    // since failureText() would return an empty string and make it look like a stop.
    if (r.outcome == core::bench::Outcome::Failed) {
        failure = r.failure.none() ? QCoreApplication::translate("work", "没有可用空间足够的已挂载分区")
                                   : benchmark::failureText(r.failure);
    }
    // A second of -1 says that the speed never fell. A fall in second 42 is passed as 42 with the
    // speeds before and after it.
    emit sigSustainedDone(r.outcome == core::bench::Outcome::Finished, r.fall.fell ? r.fall.second : -1, r.fall.before,
                          r.fall.after, static_cast<quint64>(r.fall.cacheBytes),
                          QFile::decodeName(QByteArray::fromStdString(r.folder)), failure);
}
