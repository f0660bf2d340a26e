/* SPDX-License-Identifier: GPL-3.0-or-later */
// The self-test section of the S.M.A.R.T. page: the tests the current drive offers with their
// expected time, start and abort, a running test's progress with the time left, and the drive's
// self-test log (test, result, power-on hours, failing LBA). Every request to the drive runs on the
// panel's own thread through the core's flow; the GUI thread only shows what comes back. The drive
// runs its test on its own: closing the window leaves it running, and the panel picks up a running
// test when it is shown a drive.
#pragma once

#include <QString>
#include <QWidget>

#include "ostraAPI.h"
#include "selftest.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QThread;
class QTimer;
class SelfTestWorker;

class SelfTestPanel : public QWidget {
    Q_OBJECT

public:
    explicit SelfTestPanel(QWidget *parent = nullptr);
    ~SelfTestPanel() override;

    // The drive the panel is about; its status is read at once (off the GUI thread). A null drive
    // empties the panel.
    void setDrive(const DiskInfo *disk);
    // How often a running test's status is read again.
    void setPollInterval(int milliseconds);

    QComboBox *testChoice() const { return m_tests; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *abortButton() const { return m_abort; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *statusLabel() const { return m_status; }
    QStandardItemModel *logModel() const { return m_logModel; }
    QTableView *logView() const { return m_logView; }

    // A message in the user's language: the table's translation source filled with its figures.
    static QString messageText(const core::SelfTestMessage &message);
    static QString kindText(core::SelfTestKind kind);

signals:
    // A status reading was shown (the drive's state, or why it could not be read).
    void statusShown();
    // The answer to a start or abort was shown.
    void replyShown(bool ok);
    // A test of the drive shown has ended since the panel last read it (its log has a new result):
    // the drive's rating may have changed.
    void testEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Shown again: the drive's state is read afresh (a test may have started or ended meanwhile).
    void showEvent(QShowEvent *event) override;

private slots:
    void showStatus(int diskNumber, const core::SelfTestStatus &status);
    void showReply(int diskNumber, const core::SelfTestReply &reply);
    void startClicked();
    void abortClicked();
    void poll();

private:
    void request(const std::function<void(SelfTestWorker *)> &job);
    void fillLog(const core::SelfTestStatus &status);
    void setIdle(const QString &text);

    QLabel *m_title = nullptr;
    QComboBox *m_tests = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_abort = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QStandardItemModel *m_logModel = nullptr;
    QTableView *m_logView = nullptr;
    QTimer *m_poll = nullptr;
    QThread *m_thread = nullptr;
    SelfTestWorker *m_worker = nullptr;
    bool m_hasDrive = false;
    DiskInfo m_disk{};
    bool m_reading = false; // a status read is on its way: a poll does not ask again
    // What the last reading of this drive showed, to tell when a test has ended.
    bool m_seen = false;
    bool m_wasRunning = false;
    std::size_t m_seenEntries = 0;
    core::SelfTestEntry m_seenNewest;
    QString m_lastReply; // the answer to the user's last request, shown until the next one
};
