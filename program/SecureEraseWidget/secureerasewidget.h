/* SPDX-License-Identifier: GPL-3.0-or-later */
// The secure-erase page: wipes the drive selected in the disk selector (the ATA security erase, or
// an NVMe sanitize or format), on a worker thread under the task lock. What would refuse the erase
// is found first, off the GUI thread; only an erase that can be done is asked about, by a question
// whose button names it.
#pragma once

#include <QPointer>

#include "disk.h"
#include "erase.h"

#include "MainWindow/mywidget.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class work;

class secureEraseWidget : public myWidget {
    Q_OBJECT

public:
    explicit secureEraseWidget(QWidget *parent = nullptr);

    QProgressBar *progressBar() const { return m_progressBar; }
    QTimer *progressTimer() const { return m_timer; }
    bool isErasing() const { return m_erasing; }
    // The drive is being checked before the question.
    bool isChecking() const { return m_checking; }

public slots:
    // One step of the bar (every 300 ms while erasing).
    void progressTick();
    // The drive's own progress (an NVMe sanitize): it replaces the creeping bar, below 100 until
    // the result arrives.
    void eraseProgress(int percent);
    void eraseSuccess();
    void eraseFail();
    void eraseFailWithText(const QString &text);

private slots:
    void on_pushButton_clicked();

protected:
    // The worker for one erase; tests give a stand-in.
    virtual work *createWorker();

    // What an erase of target would meet; run off the GUI thread. Tests give a stand-in.
    virtual core::EraseCheck checkErase(const core::Disk &target, int systemDiskNumber);

private:
    void showErasing(bool erasing);
    void endWithMessage(const QString &text);
    // The check's answer: the refusal as a notice, or the question and then the erase.
    void checked(const core::Disk &target, const core::EraseCheck &check);
    void showNotice(const QString &text);

    QLabel *label = nullptr;
    QPushButton *pushButton = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_4 = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *label_5 = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<work> m_worker;
    bool m_erasing = false;
    bool m_checking = false;
};
