// SPDX-License-Identifier: GPL-3.0-or-later
// The drive history in the program: readings kept after refreshes of lab drives that age with the
// clock, the notices of what got worse and their silencing, the history window's charts over a
// range, its forecast and events, and the start-in-tray entry that is off until turned on.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtTest>

#include "MainWindow/historywidget.h"
#include "globalmap.h"
#include "platform/autostart.h"
#include "program_test_support.h"
#include "work/drivehistory.h"

using tarnwelltest::LabDrive;
using tarnwelltest::TestLab;

Q_DECLARE_METATYPE(core::EventKind)

namespace {

constexpr qint64 kStart = 1798761600; // 2027-01-01
constexpr qint64 kDay = 86400;

void setClock(qint64 t)
{
    qputenv("TARNWELL_CLOCK", QByteArray::number(t));
}

LabDrive agedDrive()
{
    LabDrive d;
    d.number = 0;
    d.bus = QStringLiteral("nvme");
    d.model = QStringLiteral("Lab NVMe");
    d.serial = QStringLiteral("HIST01");
    d.sizeBytes = 1ull << 30;
    d.more.insert(QStringLiteral("ageing"), QJsonObject{{QStringLiteral("since"), static_cast<double>(kStart)},
                                                        {QStringLiteral("mediaErrorsPerDay"), 1.0},
                                                        {QStringLiteral("percentageUsedPerDay"), 0.2}});
    return d;
}

// What the program does after a refresh: the registry's drives to the history.
void refreshAndRecord(DriveHistory &history)
{
    GlobalMap *map = GlobalMap::instance();
    map->refreshDiskMap();
    std::vector<core::History::Entry> entries;
    QVector<QPair<QString, QString>> names;
    for (const CachedDisk &d : map->disks) {
        entries.push_back({d.identity, "Lab NVMe", "HIST01", d.reading, d.lastSelfTest});
        names.append({QString::fromStdString(d.identity), QStringLiteral("Drive 0")});
    }
    history.refreshed(std::move(entries), std::move(names));
}

// Waits until the history's worker has done everything asked before.
std::shared_ptr<const HistoryView> loaded(DriveHistory &history, const QString &identity)
{
    QSignalSpy spy(&history, &DriveHistory::sigLoaded);
    history.load(identity);
    if (!spy.wait(5000)) {
        return nullptr;
    }
    return spy.takeFirst().at(0).value<std::shared_ptr<const HistoryView>>();
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        GlobalMap::instance()->resetForTesting();
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void cleanup() { qunsetenv("TARNWELL_CLOCK"); }

    void refreshesAreKeptAndWorseningIsTold()
    {
        TestLab lab({agedDrive()});
        lab.install();
        setClock(kStart);
        DriveHistory history(lab.dir() + QStringLiteral("/history.db"), true);
        QSignalSpy notices(&history, &DriveHistory::sigNotices);
        refreshAndRecord(history);
        // A day later the drive has a media error, which makes it a warning: both told once, naming
        // the drive.
        setClock(kStart + kDay);
        refreshAndRecord(history);
        QVERIFY(notices.wait(5000));
        const auto told = notices.takeFirst().at(0).value<QVector<HistoryNotice>>();
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0].drive, QStringLiteral("Drive 0"));
        QCOMPARE(told[0].event.kind, core::EventKind::MediaErrors);
        QCOMPARE(DriveHistory::eventText(told[0].event), QStringLiteral("介质错误：1（新增 1）"));
        QCOMPARE(told[1].event.kind, core::EventKind::HealthDown);
        // The same refresh again: nothing new to tell.
        refreshAndRecord(history);
        const QString id = GlobalMap::instance()->disks[0].identity.c_str();
        auto view = loaded(history, id);
        QVERIFY(view != nullptr);
        QCOMPARE(view->readings.size(), size_t(3));
        QCOMPARE(notices.count(), 0);
        // "Accept this value" for media errors at 3: the errors of day 2 and 3 are kept, not told.
        history.accept(id, core::EventKind::MediaErrors, 3);
        setClock(kStart + 3 * kDay);
        refreshAndRecord(history);
        view = loaded(history, id);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(view->events.back().kind, core::EventKind::MediaErrors);
        QCOMPARE(view->events.back().value, 3);
        QVERIFY(!view->events.back().notify);
        setClock(kStart + 4 * kDay);
        refreshAndRecord(history);
        QVERIFY(notices.wait(5000));
    }

    void theWindowChartsTheChosenRange()
    {
        TestLab lab({agedDrive()});
        lab.install();
        const QString path = lab.dir() + QStringLiteral("/history.db");
        // A year and a day of daily readings, life falling 1 % in 10 days.
        {
            core::OpenReport report;
            auto h = core::History::open(path.toStdString(), report);
            QVERIFY(h != nullptr);
            std::vector<core::History::Entry> entries;
            for (int day = 0; day <= 366; ++day) {
                core::Reading r;
                r.time = kStart + day * kDay;
                r.life = 98 - day / 10;
                r.lifeSource = "nvme_percentage_used";
                r.temperature = 40 + day % 5;
                r.hostBytesWritten = int64_t{30000000000} * day;
                r.mediaErrors = day / 100;
                r.health = core::Health::Good;
                entries.push_back({"Lab_NVMe_HIST01", "Lab NVMe", "HIST01", r, std::nullopt});
            }
            std::string error;
            QVERIFY2(h->record(entries, nullptr, error), error.c_str());
        }
        setClock(kStart + 366 * kDay);
        GlobalMap::instance()->refreshDiskMap();
        QCOMPARE(GlobalMap::instance()->disks[0].identity, std::string("Lab_NVMe_HIST01"));
        DriveHistory history(path, false);
        historyWidget window(&history);
        QSignalSpy spy(&history, &DriveHistory::sigLoaded);
        window.showCurrentDrive();
        QVERIFY(spy.wait(5000));
        // Week, month, year, all: the readings in each (the last at the clock's time).
        const int expected[] = {8, 31, 366, 367};
        for (int range = 0; range < 4; ++range) {
            window.rangeSwitch()->setCurrentIndex(range);
            QCOMPARE(window.pointsShown(), expected[range]);
            const auto *life = qobject_cast<QtCharts::QLineSeries *>(window.lifeChart()->series().at(0));
            QCOMPARE(life->count(), expected[range]);
            QCOMPARE(life->points().last().y(), 62.0);
        }
        // The three media errors are marked on the life chart and listed, newest first.
        const auto *errors = qobject_cast<QtCharts::QScatterSeries *>(window.lifeChart()->series().at(1));
        QCOMPARE(errors->count(), 3);
        auto *list = window.findChild<QListWidget *>();
        QCOMPARE(list->count(), 3);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("2027-10-28 00:00")));
        // A history read only (root's): nothing can be accepted from here.
        auto *accept = window.findChild<QPushButton *>();
        list->setCurrentRow(0);
        QVERIFY(!accept->isEnabled());
        // The forecast, in words, from the same readings: 10 % left about 880 days in, used up at 980.
        QVERIFY2(window.forecastShown().startsWith(QStringLiteral("按此速度，约在 2029年")),
                 qPrintable(window.forecastShown()));
        QVERIFY(window.forecastShown().endsWith(QStringLiteral("主机平均每天写入 30.0 GB。")));
    }

    void forecastWords_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("lastLife");
        QTest::addColumn<QString>("words");
        QTest::newRow("too short") << int(core::ForecastStatus::NotEnoughHistory) << 90
                                   << QStringLiteral("历史记录尚不足以预测。");
        QTest::newRow("dated") << int(core::ForecastStatus::Dated) << 80
                               << QStringLiteral(
                                      "按此速度，约在 2031年3月 剩余寿命为 10 %（2031年1月 至 2031年6月 之间）；约在 "
                                      "2033年4月 寿命耗尽。");
        QTest::newRow("nearly worn") << int(core::ForecastStatus::Dated) << 8
                                     << QStringLiteral("按此速度，约在 2033年4月 寿命耗尽（不早于 2033年4月）。");
    }

    void forecastWords()
    {
        QFETCH(int, status);
        QFETCH(int, lastLife);
        QFETCH(QString, words);
        core::Forecast f;
        f.status = static_cast<core::ForecastStatus>(status);
        f.lastLife = lastLife;
        f.date10 = 1930435200;
        f.date10Early = 1925078400;
        f.date10Late = 1938816000;
        f.date0 = 1997049600;
        f.date0Early = lastLife > 10 ? 1990000000 : 1997049600;
        f.date0Late = lastLife > 10 ? 2000000000 : 0;
        QCOMPARE(DriveHistory::forecastText(f), words);
    }

    void startInTrayIsOffUntilTurnedOn()
    {
        TestLab lab({agedDrive()});
        lab.install();
        GlobalMap::instance()->refreshDiskMap();
        DriveHistory history(lab.dir() + QStringLiteral("/h.db"), true);
        historyWidget window(&history);
        auto *box = window.findChild<QCheckBox *>();
        QVERIFY(!box->isChecked());
        QVERIFY(!autostart::isEnabled());
        box->setChecked(true);
        const QString entry = autostart::entryPath();
        QCOMPARE(entry, config.path() + QStringLiteral("/autostart/tarnwell-tray.desktop"));
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.contains(QStringLiteral("Exec=\"%1\" --tray\n").arg(QCoreApplication::applicationFilePath())),
                 qPrintable(text));
        QCOMPARE(QProcess::execute(QStringLiteral("desktop-file-validate"), {entry}), 0);
        box->setChecked(false);
        QVERIFY(!QFile::exists(entry));
        // A program path with the characters the Exec key quotes.
        QString why;
        QVERIFY(autostart::setEnabled(true, QStringLiteral("/opt/my \"tools\"/100%/Tarnwell"), &why));
        QFile g(entry);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(g.readAll())
                    .contains(QStringLiteral("Exec=\"/opt/my \\\"tools\\\"/100%%/Tarnwell\" --tray")));
        QCOMPARE(QProcess::execute(QStringLiteral("desktop-file-validate"), {entry}), 0);
        QVERIFY(autostart::setEnabled(false, QString(), &why));
    }

private:
    QTemporaryDir config;
};

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
