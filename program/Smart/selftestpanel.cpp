// SPDX-License-Identifier: GPL-3.0-or-later
#include "Smart/selftestpanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include "MainWindow/widgetform.h"

// Shows a drive's self-tests, starts and aborts them, and follows their progress and log without
// blocking the GUI. Requests are queued to a worker on its own thread, and its answers return as
// signals carrying the disk number, so those about another drive are dropped. m_reading is set
// with each request and cleared by showStatus(), and poll() does nothing in between. After a start
// or an abort the worker replies first and reads second, so a refusal is already stored when
// showStatus() chooses the text to show.
Q_DECLARE_METATYPE(core::SelfTestStatus)
Q_DECLARE_METATYPE(core::SelfTestReply)

// Runs the core's self-test requests on the panel's thread and hands the answers back as signals.
class SelfTestWorker : public QObject {
    Q_OBJECT

public:
    void read(const DiskInfo &disk) { emit statusRead(disk.diskNumber, core::readSelfTestStatus(disk)); }
    // The reply must go out before the reading: showReply() stores or clears the refusal text that
    // showStatus() then displays.
    void start(const DiskInfo &disk, core::SelfTestKind kind)
    {
        emit replied(disk.diskNumber, core::startSelfTest(disk, kind));
        read(disk);
    }
    void abort(const DiskInfo &disk)
    {
        emit replied(disk.diskNumber, core::abortSelfTest(disk));
        read(disk);
    }

signals:
    void statusRead(int diskNumber, const core::SelfTestStatus &status);
    void replied(int diskNumber, const core::SelfTestReply &reply);
};

namespace {

const char kTitleStyle[] = "font-size: 14px;font-weight: bold;color: #2D2D2D;";
const char kTextStyle[] = "font-size: 13px;color: #444444;";
const char kButtonStyle[] = "QPushButton{background-color: #1289FF;color: #FFFFFF;border-radius: 4px;border: none;"
                            "font-size: 13px;}QPushButton:disabled{background-color: #B8C0CC;}";
const char kBarStyle[] = "QProgressBar{background-color: #E4E8F1;border: none;border-radius: 4px;}"
                         "QProgressBar::chunk{border-radius: 4px;background-color: #1289FF;}";
// The width laid out at first; resizeEvent() later fits the status line and the log to the real
// width. The progress bar keeps its 848 - 520 = 328 pixels.
constexpr int kWidth = 848;

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The core's source string is the lookup key in the "SelfTest" context; when no translation is
// found, Qt returns the source string itself.
QString translated(core::SelfTestText text)
{
    return QCoreApplication::translate("SelfTest", core::selfTestTextEntry(text).source);
}

} // namespace

QString SelfTestPanel::kindText(core::SelfTestKind kind)
{
    return translated(core::kindText(kind));
}

// Translates the template before filling it, since text with the values already in it would no
// longer match a catalogue entry. The temporary UTF-8 buffers live until the call has returned.
QString SelfTestPanel::messageText(const core::SelfTestMessage &m)
{
    const QString text = translated(m.text);
    return fromUtf8(
        core::fillSelfTestText(text.toUtf8().constData(), kindText(m.kind).toUtf8().constData(), m.first, m.second));
}

SelfTestPanel::SelfTestPanel(QWidget *parent) : QWidget(parent)
{
    // Both types travel in signals between threads, and a queued connection can only copy argument
    // types that are registered.
    qRegisterMetaType<core::SelfTestStatus>();
    qRegisterMetaType<core::SelfTestReply>();
    setObjectName(QStringLiteral("selfTestPanel"));

    m_title =
        makeLabel(QStringLiteral("selfTestTitle"), QRect(0, 0, 200, 24), QLatin1String(kTitleStyle), tr("自检"), this);
    m_tests = new QComboBox(this);
    m_tests->setObjectName(QStringLiteral("selfTestChoice"));
    m_tests->setGeometry(0, 34, 260, 30);
    m_start = makeButton(QStringLiteral("selfTestStart"), tr("开始自检"), QRect(272, 34, 110, 30),
                         QLatin1String(kButtonStyle), this);
    m_abort = makeButton(QStringLiteral("selfTestAbort"), tr("中止自检"), QRect(392, 34, 110, 30),
                         QLatin1String(kButtonStyle), this);
    m_progress =
        makeProgressBar(QStringLiteral("selfTestProgress"), QRect(520, 44, kWidth - 520, 10), 100, kBarStyle, this);
    m_status = makeLabel(QStringLiteral("selfTestStatus"), QRect(0, 70, kWidth, 38), QLatin1String(kTextStyle), this);
    m_status->setWordWrap(true);

    m_logModel = new QStandardItemModel(0, 4, this);
    m_logModel->setHorizontalHeaderLabels({tr("测试"), tr("结果"), tr("通电时间（小时）"), tr("出错 LBA")});
    m_logView = new QTableView(this);
    m_logView->setObjectName(QStringLiteral("selfTestLog"));
    m_logView->setModel(m_logModel);
    m_logView->setGeometry(0, 112, kWidth, 150);
    m_logView->setShowGrid(false);
    m_logView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_logView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_logView->verticalHeader()->setVisible(false);
    m_logView->verticalHeader()->setDefaultSectionSize(26);
    m_logView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_logView->horizontalHeader()->setStretchLastSection(true);
    m_logView->horizontalHeader()->setHighlightSections(false);
    m_logView->setColumnWidth(0, 150);
    m_logView->setColumnWidth(1, 330);
    m_logView->setColumnWidth(2, 170);
    m_logView->setStyleSheet(QStringLiteral("QTableView{color: #444444;font-size:12px;border: none;}"
                                            "QTableView::item{border-bottom: 1px solid #E4E8F1;}"));
    m_logView->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section{background-color:#F3F6FC;color: #444444;height:26;border: none;"
                       "font-size:12px;}"));

    // Only prepared here; showStatus() starts it when a reading finds a test running.
    m_poll = new QTimer(this);
    m_poll->setInterval(1000);
    connect(m_poll, &QTimer::timeout, this, &SelfTestPanel::poll);
    connect(m_start, &QPushButton::clicked, this, &SelfTestPanel::startClicked);
    connect(m_abort, &QPushButton::clicked, this, &SelfTestPanel::abortClicked);

    // The thread and its worker end on their own once the panel is gone: the panel does not wait
    // for a drive that is still answering.
    m_thread = new QThread;
    // Made without a parent, because an object with a parent cannot be moved to another thread.
    m_worker = new SelfTestWorker;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    // The worker lives on another thread, so these slots are queued and run on the GUI thread,
    // where they may change widgets.
    connect(m_worker, &SelfTestWorker::statusRead, this, &SelfTestPanel::showStatus);
    connect(m_worker, &SelfTestWorker::replied, this, &SelfTestPanel::showReply);
    m_thread->start();
    setIdle(QString());
}

SelfTestPanel::~SelfTestPanel()
{
    // Ends the thread's event loop once the job in hand returns. The jobs hold copies of the drive
    // and no pointer to the panel, so one may still finish after the panel is gone.
    m_thread->quit();
}

void SelfTestPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    constexpr int kLogTop = 112;
    m_status->setGeometry(0, 70, width(), 38);
    // The log takes what is left below its top, but at least 60 pixels: a height of 262 gives 150,
    // while a height of 150 gives 60 and not 38.
    m_logView->setGeometry(0, kLogTop, width(), qMax(60, height() - kLogTop));
}

void SelfTestPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    poll();
}

void SelfTestPanel::setPollInterval(int milliseconds)
{
    m_poll->setInterval(milliseconds);
}

// Jobs run one at a time on the worker's thread, in the order they were posted. A job must capture
// copies and never the panel or m_disk, which can change or vanish before it runs.
void SelfTestPanel::request(const std::function<void(SelfTestWorker *)> &job)
{
    SelfTestWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker, [worker, job] { job(worker); }, Qt::QueuedConnection);
}

// A null disk empties the panel and asks for nothing. Drives are told apart by disk number,
// compared before m_disk is overwritten.
void SelfTestPanel::setDrive(const DiskInfo *disk)
{
    // The same drive again (the registry was refreshed): what is shown stays until the new reading.
    const bool same = disk != nullptr && m_hasDrive && disk->diskNumber == m_disk.diskNumber;
    if (!same) {
        m_poll->stop();
        m_lastReply.clear();
        m_logModel->removeRows(0, m_logModel->rowCount());
        m_tests->clear();
        setIdle(QString());
        // Makes the new drive's first reading a starting point, so that its old log entries are
        // not announced as a test that has just ended.
        m_seen = false;
    }
    m_hasDrive = disk != nullptr;
    if (disk == nullptr) {
        return;
    }
    m_disk = *disk;
    // Set without looking at its old value, unlike in poll(): a reading still under way may be
    // about the former drive, whose answer will be dropped, so this drive needs a request of its
    // own.
    m_reading = true;
    const DiskInfo copy = m_disk;
    request([copy](SelfTestWorker *w) { w->read(copy); });
}

// Both buttons stay off until showStatus() enables them from a fresh status. The list of tests and
// the log are left as they are.
void SelfTestPanel::setIdle(const QString &text)
{
    m_start->setEnabled(false);
    m_abort->setEnabled(false);
    m_progress->setValue(0);
    m_status->setText(text);
}

void SelfTestPanel::poll()
{
    // Keeps a slow drive from piling up requests: with ticks every 1000 ms and a reading that
    // takes 3500 ms, three ticks pass without queuing another.
    if (!m_hasDrive || m_reading) {
        return;
    }
    m_reading = true;
    const DiskInfo copy = m_disk;
    request([copy](SelfTestWorker *w) { w->read(copy); });
}

void SelfTestPanel::startClicked()
{
    if (!m_hasDrive || m_tests->currentIndex() < 0) {
        return;
    }
    // The item's data is the test kind that showStatus() stored as an int, so the choice does not
    // depend on the translated caption.
    const auto kind = static_cast<core::SelfTestKind>(m_tests->currentData().toInt());
    setIdle(QString());
    const DiskInfo copy = m_disk;
    // The worker's start() ends with a reading, so polls are held back until that status arrives.
    m_reading = true;
    request([copy, kind](SelfTestWorker *w) { w->start(copy, kind); });
}

void SelfTestPanel::abortClicked()
{
    if (!m_hasDrive) {
        return;
    }
    setIdle(QString());
    const DiskInfo copy = m_disk;
    m_reading = true;
    request([copy](SelfTestWorker *w) { w->abort(copy); });
}

// Only stores the text; the label changes with the status that the worker sends next.
void SelfTestPanel::showReply(int diskNumber, const core::SelfTestReply &reply)
{
    if (!m_hasDrive || diskNumber != m_disk.diskNumber) {
        return;
    }
    // A refusal stays in view until the next request; a test that started shows its progress.
    m_lastReply = reply.ok() ? QString() : messageText(core::replyMessage(reply));
    emit replyShown(reply.ok());
}

void SelfTestPanel::showStatus(int diskNumber, const core::SelfTestStatus &status)
{
    if (!m_hasDrive || diskNumber != m_disk.diskNumber) {
        return; // an answer about the drive shown before
    }
    m_reading = false;
    // An unreadable status ends polling, and a stored refusal is shown in preference to the
    // reason. Returning here leaves m_seen and m_wasRunning as the last readable status set them,
    // so a test that ends in the meantime is still noticed at the next readable one.
    if (!status.known) {
        const core::SelfTestReply why = core::unreadableReply(status);
        m_tests->clear();
        m_poll->stop();
        setIdle(m_lastReply.isEmpty() ? messageText(core::replyMessage(why)) : m_lastReply);
        fillLog(status);
        emit statusShown();
        return;
    }
    // The list is rebuilt with each status, so the user's choice is remembered by kind and not by
    // position. If that kind is no longer offered, the first entry stays selected.
    const int chosen = m_tests->currentIndex() >= 0 ? m_tests->currentData().toInt() : -1;
    m_tests->clear();
    for (const core::SelfTestOffer &offer : status.offers) {
        m_tests->addItem(tr("%1（约 %2 分钟）").arg(kindText(offer.kind)).arg(offer.minutes),
                         static_cast<int>(offer.kind));
    }
    const int again = m_tests->findData(chosen);
    if (again >= 0) {
        m_tests->setCurrentIndex(again);
    }
    QString text;
    // The first match wins, so a refusal hides the running or idle text until it is cleared.
    if (!m_lastReply.isEmpty()) {
        text = m_lastReply;
    } else if (status.offers.empty()) {
        text = messageText({core::SelfTestText::NoneOffered});
    } else if (status.running) {
        text = messageText(core::runningMessage(status));
    } else {
        text = messageText({core::SelfTestText::NothingRunning});
    }
    m_status->setText(text);
    m_progress->setValue(status.running ? status.percentDone : 0);
    m_start->setEnabled(!status.offers.empty() && !status.running);
    m_abort->setEnabled(status.running);
    if (status.running) {
        // Starting an active timer restarts it, so the next poll comes a full interval after this
        // answer. An idle drive is not polled.
        m_poll->start();
    } else {
        m_poll->stop();
    }
    fillLog(status);
    const core::SelfTestEntry *newest = status.last();
    // The count alone is not enough: a full log keeps its length when a new entry pushes out the
    // oldest, so the newest entry's fields are compared too. This also catches a test that began
    // and ended between two readings.
    const bool changed =
        newest != nullptr &&
        (status.log.newest.size() != m_seenEntries || newest->testCode != m_seenNewest.testCode ||
         newest->resultCode != m_seenNewest.resultCode || newest->powerOnHours != m_seenNewest.powerOnHours ||
         newest->failingLba != m_seenNewest.failingLba);
    // Needs an earlier reading to compare with. Either sign is enough, and both together still
    // give one testEnded.
    const bool ended = m_seen && ((m_wasRunning && !status.running) || changed);
    m_seen = true;
    m_wasRunning = status.running;
    m_seenEntries = status.log.newest.size();
    m_seenNewest = newest != nullptr ? *newest : core::SelfTestEntry{};
    // Sent after the remembered state is updated, so a slot that calls back into the panel finds
    // it current.
    emit statusShown();
    if (ended) {
        emit testEnded();
    }
}

// Rebuilds the whole table in the order the status gives; the model takes ownership of the items.
void SelfTestPanel::fillLog(const core::SelfTestStatus &status)
{
    m_logModel->removeRows(0, m_logModel->rowCount());
    for (const core::SelfTestEntry &e : status.log.newest) {
        QList<QStandardItem *> row;
        row << new QStandardItem(kindText(e.kind)) << new QStandardItem(messageText(core::resultMessage(e)))
            << new QStandardItem(QString::number(e.powerOnHours))
            << new QStandardItem(e.lbaKnown ? QString::number(e.failingLba) : QStringLiteral("—"));
        if (e.result == core::SelfTestResult::Failed) {
            for (QStandardItem *item : row) {
                item->setForeground(QColor(0xFE, 0x63, 0x5F));
            }
        }
        m_logModel->appendRow(row);
    }
}

#include "selftestpanel.moc"
