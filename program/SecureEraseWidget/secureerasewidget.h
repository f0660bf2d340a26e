/* SPDX-License-Identifier: GPL-3.0-or-later */
// The secure-erase page: wipes the drive selected in the disk selector with the ATA security erase
// feature set, after a confirmation, on a worker thread under the task lock.
#pragma once

#include <QPointer>

#include "MainWindow/mywidget.h"

namespace core {
struct Disk;
}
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

    // Whether an erase of target reaches every namespace of its NVMe controller (its identify data
    // says so), which the question then names.
    virtual bool eraseReachesEveryNamespace(const core::Disk &target);

private:
    void showErasing(bool erasing);
    void endWithMessage(const QString &text);

    QLabel *label = nullptr;
    QPushButton *pushButton = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_4 = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *label_5 = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<work> m_worker;
    bool m_erasing = false;
};
