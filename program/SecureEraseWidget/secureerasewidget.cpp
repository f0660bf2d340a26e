// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecureEraseWidget/secureerasewidget.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QThread>
#include <memory>

#include "debuglog.h"
#include "erase.h"
#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "globalmap.h"
#include "trace.h"
#include "work/secureerase.h"
#include "work/work.h"

namespace {

// Carries one secure erase from the button press to its result. A click checks the selected drive
// on a short-lived thread, checked() then shows the refusal or asks the user, and a confirmed
// question takes the task lock and starts a worker. The worker's signals come back to the result
// slots, which all finish in endWithMessage(), where the lock is given back. m_checking and
// m_erasing keep a second click out while a check or an erase is under way. The bar is moved by a
// timer until the drive's own progress takes over.
const char kTextStyle[] = "font-size: 14px;color: #444444;border: 0px;";
const char kEraseButtonStyle[] = "QPushButton{background-color: #FE635F;color: #FFFFFF;border-radius: 22px;"
                                 "border: none;font-size: 16px;}"
                                 "QPushButton:hover{background-color: #FF7A76;}"
                                 "QPushButton:pressed{background-color: #E0504C;}";
const char kBarStyle[] = "QProgressBar{background-color: #E4E8F1;border: none;border-radius: 4px;}"
                         "QProgressBar::chunk{border-radius: 4px;background-color: #1289FF;}";

} // namespace

secureEraseWidget::secureEraseWidget(QWidget *parent) : myWidget(parent)
{
    setObjectName(QStringLiteral("secureEraseWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(888, 616);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    label = makePageTitle(tr("安全擦除"), QRect(20, 30, 211, 30), this);
    label_2 = makeLabel(QStringLiteral("label_2"), QRect(40, 110, 16, 16), QStringLiteral("image: url(:/warning.png);"),
                        this);
    label_5 = makeLabel(QStringLiteral("label_5"), QRect(66, 100, 780, 36), QLatin1String(kTextStyle),
                        tr("单击【安全擦除】按钮，将永久删除该SSD的所有数据，大约需要10秒"), this);
    label_5->setWordWrap(true);
    pushButton = makeButton(QStringLiteral("pushButton"), tr("安全擦除"), QRect(344, 260, 200, 44),
                            QLatin1String(kEraseButtonStyle), this);
    pushButton->setCursor(Qt::PointingHandCursor);
    label_4 = makeLabel(QStringLiteral("label_4"), QRect(40, 220, 808, 24), QLatin1String(kTextStyle),
                        tr("正在擦除数据…"), this);
    label_4->setAlignment(Qt::AlignCenter);
    m_progressBar =
        makeProgressBar(QStringLiteral("progressBar"), QRect(40, 260, 808, 8), 100, QLatin1String(kBarStyle), this);

    m_timer = new QTimer(this);
    // The 99 steps from 0 to 99 at 300 ms each take 29.7 seconds.
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &secureEraseWidget::progressTick);
    // Finds on_pushButton_clicked by the object name "pushButton", so the button must already
    // exist here, and giving it another name would leave its click unconnected.
    QMetaObject::connectSlotsByName(this);
    showErasing(false);
}

// Swaps the button with its warning for the bar with its caption, which take the same place on the
// page. The timer and the task lock are left to the callers.
void secureEraseWidget::showErasing(bool erasing)
{
    m_erasing = erasing;
    pushButton->setVisible(!erasing);
    label_2->setVisible(!erasing);
    label_5->setVisible(!erasing);
    label_4->setVisible(erasing);
    m_progressBar->setVisible(erasing);
    if (!erasing) {
        m_progressBar->setValue(100);
    }
}

// Called on the check thread, so an override must not touch widgets; it works from the arguments
// it is given.
core::EraseCheck secureEraseWidget::checkErase(const core::Disk &target, int systemDiskNumber)
{
    return checkSecureErase(target, systemDiskNumber);
}

work *secureEraseWidget::createWorker()
{
    return new work;
}

// Blocks until the notice is closed and leaves the erase state and the task lock alone, so it
// suits the exits where no erase has begun.
void secureEraseWidget::showNotice(const QString &text)
{
    wMessageDialog dialog(this);
    dialog.setText(text, 0);
    dialog.exec();
}

void secureEraseWidget::on_pushButton_clicked()
{
    if (m_checking || m_erasing) {
        return;
    }
    // The drive the question names is the drive erased: taken now, checked again after the answer.
    const GlobalMap *map = GlobalMap::instance();
    // Without a map the target is an empty Disk. The use of map further down relies on valid()
    // turning that away.
    const core::Disk target = map != nullptr ? map->currentTarget() : core::Disk{};
    if (!target.valid()) {
        return;
    }
    // The check opens the drive and reads its identify data: on a thread of its own, which ends
    // by itself should the page go first.
    m_checking = true;
    pushButton->setEnabled(false);
    const int systemDisk = map->systemDiskNumber;
    // Both lambdas share this result: the thread fills it before finished is emitted, and the GUI
    // thread reads it only afterwards, so it needs no lock.
    auto check = std::make_shared<core::EraseCheck>();
    QThread *thread = QThread::create([this, check, target, systemDisk] { *check = checkErase(target, systemDisk); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With the page as context the call is queued to the GUI thread, where dialogs may be opened,
    // and it is dropped if the page has been destroyed.
    connect(thread, &QThread::finished, this, [this, check, target] { checked(target, *check); });
    thread->start();
}

// Every exit before the task lock is taken leaves nothing to undo; once it is taken, only
// endWithMessage() gives it back.
void secureEraseWidget::checked(const core::Disk &target, const core::EraseCheck &check)
{
    m_checking = false;
    pushButton->setEnabled(true);
    if (!check.allowed()) {
        const QString text =
            work::eraseRefusedText(check.outcome, check.refusal, QString::fromLocal8Bit(check.busyPartition.c_str()));
        qCDebug(lcTarnwell).noquote() << "erase refused before the question:" << text;
        showNotice(text);
        return;
    }
    {
        QString question = tr("确定要对%1进行【安全擦除】？该SSD上的所有数据将被删除").arg(driveDescription(target));
        // The user picked a single drive, so the question has to say when other namespaces would
        // lose their data too.
        if (check.plan.allNamespaces) {
            question += tr("；擦除将作用于该控制器的所有命名空间，其上的数据也将被删除");
        }
        wMessageDialog dialog(this);
        dialog.setText(question, 1);
        dialog.setConfirmText(tr("擦除磁盘%1").arg(target.number));
        dialog.exec();
        if (!dialog.isConfirmed()) {
            qCDebug(lcTarnwell).noquote() << "取消键按下";
            return;
        }
    }
    // exec() runs an event loop of its own, so the selection can change behind the dialog. The map
    // is read afresh, and the worker gets the system disk number of this moment, not the one from
    // the click.
    const GlobalMap *map = GlobalMap::instance();
    if (map == nullptr || !map->currentTarget().sameDrive(target)) {
        // A refresh or another selection while the question was open.
        qCDebug(lcTarnwell).noquote() << "erase target changed while asking";
        showNotice(tr("所选磁盘在确认期间发生了变化，未进行擦除，请重新确认"));
        return;
    }
    if (!myWidget::setTaskRunning(true)) {
        return;
    }
    work *worker = createWorker();
    worker->setTask(work::TaskSecureErase);
    worker->setTarget(target, map->systemDiskNumber);
    // Connected before work::start() so that no early result or progress is missed.
    connect(worker, &work::sigSecureEraseFinish, this, &secureEraseWidget::eraseSuccess);
    connect(worker, &work::sigSecureEraseFail, this, &secureEraseWidget::eraseFail);
    connect(worker, &work::sigFailWithText, this, &secureEraseWidget::eraseFailWithText);
    connect(worker, &work::sigSecureEraseProgress, this, &secureEraseWidget::eraseProgress);
    m_timer->start();
    m_worker = work::start(worker);
    showErasing(true);
    // The idle page leaves the bar at 100, and showErasing(true) does not reset it.
    m_progressBar->setValue(0);
}

// The bar creeps towards 99 over about 30 seconds and waits there for the result, unless the drive
// reports progress of its own (eraseProgress).
void secureEraseWidget::progressTick()
{
    const int value = m_progressBar->value();
    m_progressBar->setValue(value + 1);
    // value is the reading before this step: at 98 the bar has just moved to 99, and 100 is kept
    // for a successful end.
    if (value == 98) {
        m_timer->stop();
    }
}

// Replaces the guessed position, even backwards: a bar that crept to 40 drops to 5 when the drive
// reports 5. A reported 100 is shown as 99, because only eraseSuccess() fills the bar.
void secureEraseWidget::eraseProgress(int percent)
{
    if (!m_erasing) {
        return;
    }
    m_timer->stop();
    m_progressBar->setValue(qBound(0, percent, 99));
}

// The lock is released before the message opens, so other tasks need not wait for the user to
// close it. The erasing look, and with it m_erasing, stays until then, which keeps this page from
// starting another erase behind the message.
void secureEraseWidget::endWithMessage(const QString &text)
{
    m_timer->stop();
    myWidget::setTaskRunning(false);
    {
        wMessageDialog dialog(this);
        dialog.setText(text, 0);
        dialog.exec();
    }
    showErasing(false);
}

void secureEraseWidget::eraseSuccess()
{
    TW_TRACE("SecureEraseWidget/secureerasewidget", "secureEraseWidget::eraseSuccess");
    m_progressBar->setValue(100);
    endWithMessage(tr("擦除成功"));
}

// Used when the failure comes without a reason. The bar stays where it stood while the message is
// open.
void secureEraseWidget::eraseFail()
{
    TW_TRACE("SecureEraseWidget/secureerasewidget", "secureEraseWidget::eraseFail");
    endWithMessage(tr("擦除失败"));
}

void secureEraseWidget::eraseFailWithText(const QString &text)
{
    endWithMessage(text);
}
