// SPDX-License-Identifier: GPL-3.0-or-later
#include "drivehistory.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "data_dir.h"

// Keeps every use of the history store on one worker thread: refreshed(), load() and accept()
// queue jobs through post(), run() takes them in order, and results return as queued calls that
// emit the signals on this object's thread. Since only jobs touch store_, told_ and lastProblem_,
// these need no lock; mutex_ guards just jobs_ and stop_. The static text functions turn the
// core's values into translated sentences and use no object state. Months are taken in UTC, so a
// timestamp gives the same month in any time zone.
QString DriveHistory::monthText(int64_t time)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(time, Qt::UTC).date();
    // The month as the language writes it: "2031年3月", "March 2031", "2031년 3월".
    return QLocale().toString(date, tr("yyyy年M月"));
}

DriveHistory::DriveHistory(const QString &path, bool writable, QObject *parent)
    : QObject(parent), path_(path), writable_(writable), toldSince_(core::historyNow())
{
    // Queued signal connections copy their arguments by registered type, so both must be known
    // before a result can be delivered that way.
    qRegisterMetaType<std::shared_ptr<const HistoryView>>();
    qRegisterMetaType<QVector<HistoryNotice>>();
    // Started in the body, once all the members that run() uses have been constructed.
    worker_ = std::thread([this]() { run(); });
}

// Lets the job in progress finish and drops those still queued. The join comes before the members
// are destroyed, because jobs hold this.
DriveHistory::~DriveHistory()
{
    {
        // Set under the lock, so the worker cannot test stop_, miss the change and then sleep
        // through the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

QString DriveHistory::defaultPath(bool lab, bool *writable)
{
    *writable = lab && core::historyAvailable();
    return QString::fromStdString(lab ? core::labHistoryPath() : core::kSystemHistoryPath);
}

void DriveHistory::post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    // Notified after the lock is released, so the woken worker does not run straight into a held
    // mutex.
    wake_.notify_one();
}

void DriveHistory::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The condition is tested before sleeping too, so a job posted before the worker got
            // here is not missed.
            wake_.wait(lock, [this]() { return stop_ || !jobs_.empty(); });
            if (stop_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock: post() would otherwise block the GUI thread for as long as a job
        // reads or writes the file.
        job();
    }
}

void DriveHistory::tell(const QString &problem)
{
    QMetaObject::invokeMethod(
        this, [this, problem]() { emit sigProblem(problem); }, Qt::QueuedConnection);
}

core::History *DriveHistory::store()
{
    // Once open, the store is kept for the life of the object.
    if (store_ != nullptr || storeTried_) {
        return store_.get();
    }
    storeTried_ = true;
    core::OpenReport report;
    const std::string path = path_.toStdString();
    if (writable_) {
        // Only a history the program writes gets its folder made; a read-only one is opened only
        // if the file already exists.
        QDir().mkpath(QFileInfo(path_).absolutePath());
        store_ = core::History::open(path, report);
    } else if (QFileInfo::exists(path_)) {
        store_ = core::History::openReadOnly(path, report);
    } else {
        report.error = "missing";
    }
    QString problem;
    if (store_ == nullptr) {
        problem = report.error == "missing" ? tr("还没有历史记录（%1）").arg(path_)
                                            : tr("无法打开历史记录：%1").arg(QString::fromStdString(report.error));
        // Tried again at the next refresh: root's history may appear, a full disk may empty.
        storeTried_ = false;
    } else if (!report.movedTo.empty()) {
        problem = tr("历史记录已损坏，已移至 %1，并开始新的记录").arg(QString::fromStdString(report.movedTo));
    }
    // Compares with the last problem told, so a history missing at ten refreshes in a row is
    // mentioned once, while a different error is told at once.
    if (!problem.isEmpty() && problem != lastProblem_) {
        lastProblem_ = problem;
        tell(problem);
    }
    return store_.get();
}

// Records first and looks for events afterwards, so the query sees the store with this refresh's
// readings in it. A failed save is told but does not keep the events from being read.
void DriveHistory::refreshed(std::vector<core::History::Entry> entries, QVector<QPair<QString, QString>> names)
{
    post([this, entries = std::move(entries), names = std::move(names)]() {
        core::History *h = store();
        if (h == nullptr) {
            return;
        }
        std::string error;
        if (writable_ && !entries.empty()) {
            // Remembered so that a file moved aside during this very record() is told, and not one
            // that store() has reported already.
            const std::string before = h->movedAside();
            if (!h->record(entries, nullptr, error)) {
                const QString problem = tr("无法保存读数：%1").arg(QString::fromStdString(error));
                tell(problem);
            } else if (h->movedAside() != before) {
                const QString problem =
                    tr("历史记录已损坏，已移至 %1，并开始新的记录").arg(QString::fromStdString(h->movedAside()));
                tell(problem);
            }
        }
        QVector<HistoryNotice> notices;
        for (const auto &[identity, drive] : names) {
            std::vector<core::Event> events;
            // A drive whose events cannot be read is skipped without a message; the others still
            // get their notices.
            if (!h->events(identity.toStdString(), toldSince_, events, error)) {
                continue;
            }
            for (const core::Event &e : events) {
                const auto key = std::make_tuple(identity.toStdString(), e.time, static_cast<int>(e.kind), e.value);
                // Every refresh reads again all events since toldSince_, so told_ filters the
                // repeats: an event with value 8 passes once, and one with value 9 has a key of
                // its own. Testing notify first keeps events without a notice out of the set.
                if (e.notify && told_.insert(key).second) {
                    notices.push_back({identity, drive, e});
                }
            }
        }
        if (!notices.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this, notices]() { emit sigNotices(notices); }, Qt::QueuedConnection);
        }
    });
}

// Emits sigLoaded in every case; on failure the view carries the problem text, so the receiver is
// not left waiting.
void DriveHistory::load(const QString &identity)
{
    post([this, identity]() {
        auto view = std::make_shared<HistoryView>();
        view->identity = identity;
        core::History *h = store();
        std::string error;
        const std::string id = identity.toStdString();
        if (h == nullptr) {
            // The chain stops at the first read that fails, so error belongs to that one, and the
            // parts read before it stay in the view.
            view->problem = tr("没有历史记录");
        } else if (!h->readings(id, 0, view->readings, error) || !h->events(id, 0, view->events, error) ||
                   !h->selfTests(id, view->selfTests, error)) {
            view->problem = tr("无法读取历史记录：%1").arg(QString::fromStdString(error));
        }
        view->forecast = core::forecastWear(view->readings);
        // Handed over as a pointer to const: the threads share one view without copying its lists,
        // and nobody changes it after this.
        std::shared_ptr<const HistoryView> done = view;
        QMetaObject::invokeMethod(
            this, [this, done]() { emit sigLoaded(done); }, Qt::QueuedConnection);
    });
}

void DriveHistory::accept(const QString &identity, core::EventKind kind, qint64 value)
{
    post([this, identity, kind, value]() {
        core::History *h = store();
        std::string error;
        // Accepting writes to the store, so a read-only history refuses it. These messages bypass
        // lastProblem_ and appear at each attempt.
        if (h == nullptr || !writable_) {
            const QString problem = tr("此历史记录只读，无法接受该数值");
            tell(problem);
            return;
        }
        if (!h->accept(identity.toStdString(), kind, value, error)) {
            const QString problem = tr("无法接受该数值：%1").arg(QString::fromStdString(error));
            tell(problem);
        }
    });
}

QString DriveHistory::eventText(const core::Event &e)
{
    // Growth since the earlier count: from 8 to 12 the text gives 12 and 4 more. For
    // TemperatureHigh, previous holds the drive's threshold instead, so that case does not use the
    // difference.
    const qint64 more = e.value - e.previous;
    switch (e.kind) {
    case core::EventKind::ReallocatedSectors:
        return tr("重新分配的扇区：%1（新增 %2）").arg(e.value).arg(more);
    case core::EventKind::PendingSectors:
        return tr("待映射的扇区：%1（新增 %2）").arg(e.value).arg(more);
    case core::EventKind::UncorrectableSectors:
        return tr("无法修正的扇区：%1（新增 %2）").arg(e.value).arg(more);
    case core::EventKind::MediaErrors:
        return tr("介质错误：%1（新增 %2）").arg(e.value).arg(more);
    case core::EventKind::ErrorLogEntries:
        return tr("错误日志条目：%1（新增 %2）").arg(e.value).arg(more);
    case core::EventKind::HealthDown:
        return tr("健康状态下降");
    case core::EventKind::TemperatureHigh:
        return tr("温度 %1 ℃，高于磁盘的阈值 %2 ℃").arg(e.value).arg(e.previous);
    case core::EventKind::SelfTestFailed:
        return tr("自检失败（结果 %1）").arg(e.value);
    }
    return QString();
}

QString DriveHistory::forecastText(const core::Forecast &f)
{
    QString text;
    switch (f.status) {
    case core::ForecastStatus::NotEnoughHistory:
        text = tr("历史记录尚不足以预测。");
        break;
    case core::ForecastStatus::NoWear:
        // Seconds to whole days, rounded down: a span of 2635200 seconds, 30.5 days, reads as 30.
        text = tr("最近 %1 天未测到磨损。").arg((f.to - f.from) / 86400);
        break;
    case core::ForecastStatus::FarOff:
        text = tr("按此速度，寿命可超过一百年。");
        break;
    case core::ForecastStatus::Dated: {
        const auto range = [](int64_t early, int64_t late) {
            // A late bound of 0 means there is none, so only the earliest month is named.
            if (late == 0) {
                return tr("（不早于 %1）").arg(monthText(early));
            }
            // A range within one month says no more than the month.
            return monthText(early) == monthText(late) ? QString()
                                                       : tr("（%1 至 %2 之间）").arg(monthText(early), monthText(late));
        };
        // With 11 % left both dates are given, the range belonging to the 10 % date; with 10 % or
        // less that date has no use, and the range goes with the end of life. In the first text,
        // the % before %2 stays as a percent sign.
        text = f.lastLife > 10
                   ? tr("按此速度，约在 %1 剩余寿命为 10 %%2；约在 %3 寿命耗尽。")
                         .arg(monthText(f.date10), range(f.date10Early, f.date10Late), monthText(f.date0))
                   : tr("按此速度，约在 %1 寿命耗尽%2。").arg(monthText(f.date0), range(f.date0Early, f.date0Late));
        break;
    }
    }
    // Added after any status when the figure is there, in decimal gigabytes: 25000000000 bytes a
    // day gives 25.0.
    if (f.bytesWrittenPerDay) {
        text += tr("主机平均每天写入 %1 GB。").arg(*f.bytesWrittenPerDay / 1e9, 0, 'f', 1);
    }
    return text;
}
