/* SPDX-License-Identifier: GPL-3.0-or-later */
// The program's side of the drive history: on its own thread it keeps a reading of each drive after
// every refresh (in the user's data folder on the lab; real drives' history is root's, which the
// program reads), loads a drive's readings, events and forecast for the charts, and tells which new
// events deserve a desktop notice. Results come back by signal; the GUI thread never waits on it.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "forecast.h"
#include "history.h"

// A drive's history as the charts show it.
struct HistoryView {
    QString identity;
    std::vector<core::Reading> readings; // oldest first
    std::vector<core::Event> events;
    std::vector<core::SelfTestRecord> selfTests;
    core::Forecast forecast;
    QString problem; // why there is none, translated; empty when read
};

// A new event worth a desktop notice, with the drive it is about.
struct HistoryNotice {
    QString identity;
    QString drive; // "物理磁盘1（Lab NVMe）"
    core::Event event;
};

Q_DECLARE_METATYPE(std::shared_ptr<const HistoryView>)
Q_DECLARE_METATYPE(QVector<HistoryNotice>)

class DriveHistory : public QObject {
    Q_OBJECT

public:
    // path: the history file; writable: the program records there, else it only reads (root's).
    DriveHistory(const QString &path, bool writable, QObject *parent = nullptr);
    ~DriveHistory() override;

    // Where the program's history is: the lab's in the user's data folder (written), else root's
    // (read only).
    static QString defaultPath(bool lab, bool *writable);

    QString path() const { return path_; }
    bool writable() const { return writable_; }

    // After a refresh: keeps the readings (when writable), then tells of the events not told yet.
    // names gives each identity's drive as the notice names it.
    void refreshed(std::vector<core::History::Entry> entries, QVector<QPair<QString, QString>> names);
    // Loads a drive's history; sigLoaded follows.
    void load(const QString &identity);
    // "Accept this value": no notice of this kind for the drive until it grows past value.
    void accept(const QString &identity, core::EventKind kind, qint64 value);

    // The event in the user's language, with its figures.
    static QString eventText(const core::Event &event);
    // A month in the user's language ("2031年3月", "March 2031").
    static QString monthText(int64_t time);
    // The forecast in the user's language.
    static QString forecastText(const core::Forecast &forecast);

signals:
    void sigLoaded(std::shared_ptr<const HistoryView> view);
    void sigNotices(QVector<HistoryNotice> notices);
    // The history could not be opened or was damaged (moved aside), translated.
    void sigProblem(QString text);

private:
    void post(std::function<void()> job);
    void run();
    // On the worker: the store, opened on first use; null when it cannot be.
    core::History *store();
    // From the worker: sigProblem on the GUI thread.
    void tell(const QString &problem);

    QString path_;
    bool writable_;
    std::unique_ptr<core::History> store_;
    bool storeTried_ = false;
    QString lastProblem_; // said once, not at every refresh
    int64_t toldSince_;   // events before this are not told (those before the program started)
    std::set<std::tuple<std::string, int64_t, int, int64_t>> told_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread worker_;
};
