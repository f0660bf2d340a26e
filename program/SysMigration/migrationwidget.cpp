// SPDX-License-Identifier: GPL-3.0-or-later
#include "SysMigration/migrationwidget.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "debuglog.h"
#include "MainWindow/disktext.h"
#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "MainWindow/wroundprogressbar.h"
#include "globalmap.h"
#include "size_text.h"
#include "trace.h"

namespace {

// Lets the user clone one listed drive onto another and runs that clone in the background. The
// combo boxes feed two remembered disk numbers, and each change marks the disks that cannot be the
// target and shows the reason for a refusal. A start goes through two stages with one Migration
// object each: a check whose end leads to the questions, then the clone itself. The
// application-wide task lock is claimed before the check and given back when the check is refused,
// a question is declined or the clone ends. Result signals merely record an outcome, which is
// shown once the object reports its end.
constexpr int kNoDisk = 255;

// The disabled-item colour is what greys out the entries that updateSelectionMarks() disables in
// the target list.
const char kComboStyle[] = "QComboBox{border: 1px solid #D3DCEB;border-radius: 8px;padding-left: 12px;"
                           "font-size: 14px;color: #2D2D2D;background: #FFFFFF;}"
                           "QComboBox::drop-down{border: none;width: 30px;}"
                           "QComboBox::down-arrow{image: url(:/diskDown.png);width: 16px;height: 16px;}"
                           "QComboBox QAbstractItemView{border: 1px solid #D3DCEB;border-radius: 8px;"
                           "background: #FFFFFF;outline: none;}"
                           "QComboBox QAbstractItemView::item{height: 32px;padding-left: 12px;color: #2D2D2D;}"
                           "QComboBox QAbstractItemView::item:hover{background: #F3F6FC;color: #1289FF;}"
                           "QComboBox QAbstractItemView::item:disabled{padding-left: 12px;color: #B8C0CC;}";
const char kFieldStyle[] = "font-size: 14px;color: #2D2D2D;";
const char kCapacityStyle[] = "font-size: 14px;color: #919BB0;";

// Builds one of the page's three combo boxes. The list's corners are rounded by the style sheet,
// but the popup is a top-level window of its own, so it has to be frameless and translucent, or a
// square background would show behind the corners.
QComboBox *makeCombo(const QString &name, const QRect &geometry, QStyledItemDelegate *delegate, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(geometry);
    combo->setStyleSheet(QLatin1String(kComboStyle));
    combo->setItemDelegate(delegate);
    QWidget *popup = combo->view()->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    return combo;
}

QString capacityText(quint64 bytes)
{
    return QString::fromStdString(core::sizeText(bytes));
}

} // namespace

// Creates the widgets at fixed positions, then connects the signals, then fills the disk lists.
// The order matters: the mode entries are added before modeChange() is connected, so adding them
// does not call it, and refreshDiskInfo() writes to labels and combo boxes that must exist by
// then.
MigrationWidget::MigrationWidget(QWidget *parent) : myWidget(parent)
{
    setObjectName(QStringLiteral("MigrationWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(888, 616);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    makePageTitle(tr("系统迁移"), QRect(20, 30, 261, 30), this);
    auto *delegate = new QStyledItemDelegate(this);
    const QString field = QLatin1String(kFieldStyle);
    const QString capacity = QLatin1String(kCapacityStyle);
    makeLabel(QStringLiteral("label_2"), QRect(40, 110, 120, 36), field, tr("迁移模式"), this);
    modeComboBox = makeCombo(QStringLiteral("modeComboBox"), QRect(170, 110, 420, 36), delegate, this);
    // The position of an entry is its meaning: index 0 is system mode and index 1 whole-disk mode.
    // modeChange(), selectionRefusal(), refreshDiskInfo() and startMigrationBtClicked() test these
    // indexes, so a reordering has to change them too.
    modeComboBox->addItem(tr("系统迁移"));
    modeComboBox->addItem(tr("全盘迁移"));
    makeLabel(QStringLiteral("label_5"), QRect(40, 170, 120, 36), field, tr("源磁盘"), this);
    sourceComboBox = makeCombo(QStringLiteral("sourceComboBox"), QRect(170, 170, 420, 36), delegate, this);
    sourceCapLab = makeLabel(QStringLiteral("sourceCapLab"), QRect(610, 170, 160, 36), capacity, this);
    makeLabel(QStringLiteral("label_6"), QRect(40, 230, 120, 36), field, tr("目标磁盘"), this);
    targeComboBox = makeCombo(QStringLiteral("targeComboBox"), QRect(170, 230, 420, 36), delegate, this);
    targeCapLab = makeLabel(QStringLiteral("targeCapLab"), QRect(610, 230, 160, 36), capacity, this);
    reasonLab = makeLabel(QStringLiteral("reasonLab"), QRect(170, 268, 680, 28),
                          QStringLiteral("font-size: 13px;color: #FE635F;"), this);

    migrateBt = makeButton(QStringLiteral("migrateBt"), tr("开始迁移"), QRect(170, 300, 200, 42),
                           QStringLiteral("QPushButton{background: #1289FF;border-radius: 10px;border: none;"
                                          "color: #FFFFFF;font-size: 14px;}QPushButton:hover{background: #004AF0;}"
                                          "QPushButton:pressed{background: #1400E0;}"),
                           this);
    makeLabel(QStringLiteral("label_7"), QRect(40, 530, 16, 16), QStringLiteral("image: url(:/warning.png);"), this);
    auto *warning =
        makeLabel(QStringLiteral("label_4"), QRect(64, 524, 800, 28), QStringLiteral("font-size: 13px;color: #FE635F;"),
                  tr("<html><head/><body><p>迁移时目标磁盘将被格式化，请提前做好信息备份。"
                     "（Linux：目标磁盘的分区不能处于挂载状态）</p></body></html>"),
                  this);
    warning->setWordWrap(true);
    auto *feedback = makeLabel(
        QStringLiteral("label_3"), QRect(64, 556, 800, 28), QStringLiteral("font-size: 13px;color: #919BB0;"),
        tr("<html><head/><body><p>如果您在迁移时遇到了问题，请点击右上角关于我们进行反馈</p></body></html>"), this);
    feedback->setWordWrap(true);

    progressBar = new wRoundProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(620, 290, 200, 200);
    timeTextLab = makeLabel(QStringLiteral("timeTextLab"), QRect(170, 370, 90, 24), field, tr("已用时："), this);
    timeLab = makeLabel(QStringLiteral("timeLab"), QRect(260, 370, 120, 24), field, tr("00:00:00"), this);
    leftTextLab = makeLabel(QStringLiteral("leftTextLab"), QRect(170, 400, 90, 24), field, tr("剩余时间："), this);
    leftLab = makeLabel(QStringLiteral("leftLab"), QRect(260, 400, 160, 24), field, QString(), this);
    verifyBox = new QCheckBox(tr("复制后读回并校验"), this);
    verifyBox->setObjectName(QStringLiteral("verifyBox"));
    verifyBox->setGeometry(390, 307, 300, 28);
    verifyBox->setStyleSheet(field);
    // The progress widgets belong to a running clone and stay hidden until setMigrating(true)
    // shows them.
    progressBar->hide();
    timeTextLab->hide();
    timeLab->hide();
    leftTextLab->hide();
    leftLab->hide();

    // tick() counts its own calls as seconds, so the elapsed time is right only with an interval
    // of 1000 ms.
    m_timer.setInterval(1000);
    if (GlobalMap *map = GlobalMap::instance()) {
        connect(map, &GlobalMap::sigDiskNumChange, this, &MigrationWidget::refreshDiskInfo);
    }
    connect(sourceComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MigrationWidget::sourceDiskIndexChange);
    connect(targeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MigrationWidget::targetDiskIndexChange);
    connect(modeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MigrationWidget::modeChange);
    connect(migrateBt, &QPushButton::clicked, this, &MigrationWidget::startMigrationBtClicked);
    connect(&m_timer, &QTimer::timeout, this, &MigrationWidget::tick);
    refreshDiskInfo();
}

// Handles three states: no Migration object, one whose threads have ended, and one that still
// runs. In the last case the object outlives the page and takes over the duty to release the task
// lock.
MigrationWidget::~MigrationWidget()
{
    if (m_migration == nullptr) {
        return;
    }
    if (!m_migration->isRunning()) {
        // Its threads have ended, but the page had not yet heard of it: the lock is released here.
        delete m_migration;
        // Either flag means that this page still holds the task lock, as checkEnded() or
        // migrationEnded() has not run for this object.
        if (m_migrating || m_checking) {
            setTaskRunning(false);
        }
        return;
    }
    // A clone that still runs is stopped and left to end on its own: its threads may be in a lock
    // wait or a retry pause, which the GUI thread does not wait for. The lock goes with its end.
    Migration *running = m_migration;
    m_migration = nullptr;
    // Cuts the connections to this page's slots, so that a signal from the stopping threads does
    // not reach a page under destruction.
    running->disconnect(this);
    running->stop();
    // Without this the page, as the parent, would delete the object together with its other
    // children while its threads still run.
    running->setParent(nullptr);
    // The object itself is the context of the connection and the lambda captures no page pointer,
    // so the handler still works after the page is gone. It frees the lock first and then the
    // object.
    connect(running, &Migration::ended, running, [running] {
        myWidget::setTaskRunning(false);
        running->deleteLater();
    });
}

// Turns a combo box index into a disk description. An index outside the list, such as the -1 of an
// empty combo box, gives a default-constructed Disk instead of reading past the end.
core::Disk MigrationWidget::diskAt(int index) const
{
    const GlobalMap *map = GlobalMap::instance();
    if (map == nullptr || index < 0 || index >= map->disks.size()) {
        return core::Disk{};
    }
    // The listing alone: a clone needs the number, path and size, which are known before the read.
    return core::diskFrom(map->diskInfoAt(index), nullptr);
}

// Rebuilds both lists after the set of disks changed and keeps the choice by disk number, because
// a removed drive shifts the indexes. Example: the system disk 0 is the source, disk 1 the target,
// and disk 1 disappears while disk 2 stays. The source stays at index 0, no entry matches target
// 1, and the first valid entry, index 1 with disk 2, becomes the target.
void MigrationWidget::refreshDiskInfo()
{
    const int source = m_sourcePhyNum;
    const int target = m_targetPhyNum;
    // Clearing and refilling would otherwise emit currentIndexChanged halfway through and
    // overwrite the remembered numbers. The blockers last until the method returns, which is why
    // the two change handlers are called directly at its end.
    const QSignalBlocker blockSource(sourceComboBox);
    const QSignalBlocker blockTarget(targeComboBox);
    sourceComboBox->clear();
    targeComboBox->clear();
    const GlobalMap *map = GlobalMap::instance();
    const int count = map != nullptr ? map->disks.size() : 0;
    const int system = map != nullptr ? map->systemDiskNumber : -1;
    int sourceIndex = -1;
    int systemIndex = -1;
    for (int i = 0; i < count; ++i) {
        const QString text = driveText(tr("物理磁盘%1 %2"), i);
        sourceComboBox->addItem(text);
        targeComboBox->addItem(text);
        const int number = map->diskInfoAt(i).diskNumber;
        sourceIndex = number == source ? i : sourceIndex;
        systemIndex = number == system ? i : systemIndex;
    }
    if (count == 0) {
        // With nothing listed, both numbers get the no-disk value, and the early return keeps the
        // code below from reading an entry that does not exist.
        m_sourcePhyNum = m_targetPhyNum = kNoDisk;
        sourceCapLab->clear();
        targeCapLab->clear();
        reasonLab->clear();
        return;
    }
    // A source that is gone: in system mode the system disk, else the first disk.
    if (sourceIndex < 0) {
        sourceIndex = modeComboBox->currentIndex() == 0 && systemIndex >= 0 ? systemIndex : 0;
    }
    const int sourceNumber = map->diskInfoAt(sourceIndex).diskNumber;
    // The target kept while it is still listed and may be cloned onto, else the first disk that may.
    int targetIndex = -1;
    int firstValid = -1;
    for (int i = 0; i < count; ++i) {
        const int number = map->diskInfoAt(i).diskNumber;
        // The system disk is ruled out as a target in both modes, not just when it is the source.
        const bool valid = number != sourceNumber && number != system;
        firstValid = valid && firstValid < 0 ? i : firstValid;
        targetIndex = valid && number == target ? i : targetIndex;
    }
    if (targetIndex < 0) {
        // With no valid target, for example when a single disk is listed, the target falls back to
        // the source's entry. The combo box then still shows a disk, and selectionRefusal()
        // supplies the reason why it cannot be used.
        targetIndex = firstValid >= 0 ? firstValid : sourceIndex;
    }
    sourceComboBox->setCurrentIndex(sourceIndex);
    targeComboBox->setCurrentIndex(targetIndex);
    // Called by hand because the signals are blocked here. This also updates the remembered
    // numbers and capacities when the index is the same as before but a different drive now stands
    // there.
    sourceDiskIndexChange(sourceComboBox->currentIndex());
    targetDiskIndexChange(targeComboBox->currentIndex());
}

// Switching to system mode moves the source to the system disk, while switching to whole-disk mode
// leaves the choice alone. The target is not moved, so it may now equal the source, which the
// refusal text then reports.
void MigrationWidget::modeChange(int index)
{
    if (index == 0 && !m_migrating) {
        // System mode clones the system disk: it becomes the source where it is listed.
        const GlobalMap *map = GlobalMap::instance();
        const int count = map != nullptr ? map->disks.size() : 0;
        for (int i = 0; i < count; ++i) {
            if (map->diskInfoAt(i).diskNumber == map->systemDiskNumber) {
                sourceComboBox->setCurrentIndex(i);
            }
        }
    }
    // Needed even after setCurrentIndex(): that emits nothing when the index stays the same, yet
    // the refusal also depends on the mode.
    updateSelectionMarks();
}

// Returns the first reason against the current choice, or an empty text when there is none. The
// order decides which one the user reads: with system disk 0, system mode and disk 1 as both
// source and target, the answer is that the source is not the system disk, not that the disks are
// equal. In whole-disk mode the same choice gives the equal-disk reason.
QString MigrationWidget::selectionRefusal() const
{
    // An empty list has no choice to judge, so no reason is shown for it.
    if (sourceComboBox->count() == 0) {
        return QString();
    }
    // The checks of the plan that need nothing but the numbers, in its order.
    const GlobalMap *map = GlobalMap::instance();
    const int system = map != nullptr ? map->systemDiskNumber : -1;
    const bool systemMode = modeComboBox->currentIndex() == 0;
    if (systemMode && m_sourcePhyNum != system) {
        return migrationRefusalText(MigrationRefusal::SourceNotSystem);
    }
    if (sourceComboBox->currentIndex() == targeComboBox->currentIndex() || m_sourcePhyNum == m_targetPhyNum) {
        return migrationRefusalText(MigrationRefusal::SameDisk);
    }
    if (m_targetPhyNum == system) {
        return migrationRefusalText(MigrationRefusal::TargetIsSystem);
    }
    return QString();
}

// Rewrites the target entries from scratch on each call, so that marks left by an earlier source
// disappear. When one disk is both source and system disk, the source mark wins because it is
// tested first.
void MigrationWidget::updateSelectionMarks()
{
    const GlobalMap *map = GlobalMap::instance();
    auto *model = qobject_cast<QStandardItemModel *>(targeComboBox->model());
    // The smaller of the two counts is used so that neither the global disk list nor the combo box
    // is read past its end if they differ for a moment.
    const int count = map != nullptr ? std::min<int>(map->disks.size(), targeComboBox->count()) : 0;
    for (int i = 0; model != nullptr && i < count; ++i) {
        const int number = map->diskInfoAt(i).diskNumber;
        QString why;
        if (number == m_sourcePhyNum) {
            why = tr("源盘");
        } else if (number == map->systemDiskNumber) {
            why = tr("系统盘");
        }
        // A disk that cannot be the target stays listed, marked and not selectable by the user.
        QStandardItem *item = model->item(i);
        // Disabling affects what the user can pick. Code can still make such an entry current, as
        // refreshDiskInfo() does when there is no valid target, so the refusal check is still
        // needed.
        item->setEnabled(why.isEmpty());
        const QString text = driveText(tr("物理磁盘%1 %2"), i);
        item->setText(why.isEmpty() ? text : tr("%1（%2，不能作为目标盘）").arg(text, why));
    }
    reasonLab->setText(selectionRefusal());
}

// Remembers the source by its disk number, since an index loses its meaning when the list is
// rebuilt. A new source changes which targets are allowed, so the marks are renewed as well.
void MigrationWidget::sourceDiskIndexChange(int index)
{
    // Qt reports -1 when a combo box has no current entry; the last number and capacity are then
    // kept.
    if (index < 0) {
        return;
    }
    const core::Disk disk = diskAt(index);
    m_sourcePhyNum = disk.number;
    sourceCapLab->setText(capacityText(disk.size));
    qCDebug(lcTarnwell).noquote() << QStringLiteral("m_sourcePhyNum change is %1").arg(m_sourcePhyNum);
    updateSelectionMarks();
}

// The counterpart for the target: it keeps the disk number for the next refresh and renews the
// refusal text, which compares both numbers.
void MigrationWidget::targetDiskIndexChange(int index)
{
    if (index < 0) {
        return;
    }
    const core::Disk disk = diskAt(index);
    m_targetPhyNum = disk.number;
    targeCapLab->setText(capacityText(disk.size));
    qCDebug(lcTarnwell).noquote() << QStringLiteral("m_targetPhyNum change is %1").arg(m_targetPhyNum);
    updateSelectionMarks();
}

// Blocks in a modal dialog until the user closes it. Callers release the task lock first, or have
// not claimed it yet, so an unattended message does not keep other tasks waiting.
void MigrationWidget::showMessage(const QString &text)
{
    wMessageDialog dialog(this);
    dialog.setText(text, 0);
    dialog.exec();
}

// Asks for consent to destroy the target's data, with the disk number on the confirm button. Any
// end of the dialog that does not count as confirmed gives false, and the clone is then not
// started.
bool MigrationWidget::confirmTarget(const core::Disk &target)
{
    wMessageDialog dialog(this);
    dialog.setText(tr("确定要迁移到%1？目标盘上的所有数据将被销毁，且无法恢复").arg(driveDescription(target)), 1);
    dialog.setConfirmText(tr("迁移到磁盘%1").arg(target.number));
    dialog.exec();
    return dialog.isConfirmed();
}

// One button starts and stops. During a check the click is ignored, during a clone it asks for a
// stop, and otherwise it validates the choice, fixes the request and starts the check. The clone
// itself starts later, from checkEnded().
void MigrationWidget::startMigrationBtClicked()
{
    if (m_checking) {
        return;
    }
    if (m_migrating) {
        // m_stopping lets a single stop request through; setMigrating(false) clears it when the
        // clone has ended.
        if (m_migration != nullptr && !m_stopping) {
            // The page stays busy, and the lock held, until both threads have ended.
            m_stopping = true;
            m_migration->stop();
            migrateBt->setText(tr("正在停止…"));
            migrateBt->setEnabled(false);
        }
        return;
    }
    const QString refusal = selectionRefusal();
    if (!refusal.isEmpty()) {
        qCDebug(lcTarnwell).noquote() << refusal;
        showMessage(refusal);
        return;
    }
    // The disks as listed now: a later refresh cannot change what the clone uses.
    const int targetIndex = targeComboBox->currentIndex();
    m_request = MigrationRequest{};
    m_request.mode = modeComboBox->currentIndex() == 1 ? migration::Mode::WholeDisk : migration::Mode::System;
    m_request.source = diskAt(sourceComboBox->currentIndex());
    m_request.target = diskAt(targetIndex);
    m_request.verify = verifyBox->isChecked();
    const GlobalMap *map = GlobalMap::instance();
    m_request.systemDiskNumber = map != nullptr ? map->systemDiskNumber : -1;
    // Kept apart from the request because checkEnded() compares it with the drive at the same
    // place once the questions are answered.
    m_checkedTarget = map != nullptr ? map->targetAt(targetIndex) : core::Disk{};
    TW_TRACE("SysMigration/migrationwidget", "MigrationWidget::startMigrationBtClicked");
    // Claimed before the check and the question: refreshes wait, so the drive named is the drive
    // cloned onto.
    if (!setTaskRunning(true)) {
        return;
    }
    // The plan's checks open both disks (and may wait for the target's lock): on the clone's
    // thread, and a refusal is said without a question.
    delete m_migration; // ended before: the lock was free
    m_migration = new Migration(this);
    m_outcome = Outcome::None;
    m_outcomeText.clear();
    // Set before check() so that checkEnded(), which ignores the signal while the flag is off,
    // accepts the end of this run. The signals are connected before check() for the same reason:
    // an early one is not lost.
    m_checking = true;
    m_planned = false;
    // A run that ends without this signal leaves m_planned false, and checkEnded() then stops
    // before any question.
    connect(m_migration, &Migration::planned, this, [this] { m_planned = sender() == m_migration; });
    connect(m_migration, &Migration::refused, this, &MigrationWidget::migrateRefused);
    connect(m_migration, &Migration::ended, this, &MigrationWidget::checkEnded);
    migrateBt->setText(tr("正在检查…"));
    migrateBt->setEnabled(false);
    m_migration->check(m_request);
}

// Second stage of a start: with a plan in hand it asks for consent, asks about mounted file
// systems, verifies that the target is still the same drive and starts the clone. Each early
// return from here on gives the task lock back; the path to startClone() keeps it.
void MigrationWidget::checkEnded()
{
    if (m_migration == nullptr || sender() != m_migration || !m_checking) {
        return;
    }
    m_checking = false;
    // The plan is taken out before the object goes, since the freeze question still needs it.
    m_checkedPlan = m_migration->plan();
    // Its thread has ended; the clone gets an object of its own.
    m_migration->setParent(nullptr);
    // Deletion is deferred because this slot runs from a signal of that very object.
    m_migration->deleteLater();
    m_migration = nullptr;
    // No clone has run yet. The call restores the button that the check had relabelled and
    // disabled, and resets the elapsed seconds to 0 for the clone to come.
    setMigrating(false);
    if (!m_planned) {
        setTaskRunning(false);
        if (!m_outcomeText.isEmpty()) {
            showMessage(m_outcomeText);
        }
        return;
    }
    const core::Disk target = m_checkedTarget;
    if (!confirmTarget(target)) {
        qCDebug(lcTarnwell) << "migration not confirmed";
        setTaskRunning(false);
        return;
    }
    // The freeze question appears only when the plan lists mounted file systems; otherwise freeze
    // is false without asking.
    m_request.freeze = !m_checkedPlan.mounted.empty() && askFreeze(m_checkedPlan);
    const GlobalMap *map = GlobalMap::instance();
    // The dialogs may stay open for long, and a drive can be swapped meanwhile. Comparing the
    // drive itself, not its index, catches another drive that took the same place, before anything
    // is written.
    if (map == nullptr || !map->targetAt(targeComboBox->currentIndex()).sameDrive(target)) {
        setTaskRunning(false);
        showMessage(tr("目标盘在确认期间发生了变化，未写入任何数据，请重新选择"));
        return;
    }
    startClone();
}

// Runs the clone with the request fixed when the button was pressed. It expects the task lock to
// be held already and leaves its release to migrationEnded().
void MigrationWidget::startClone()
{
    m_migration = new Migration(this);
    m_outcome = Outcome::None;
    m_outcomeText.clear();
    m_stopping = false;
    connect(m_migration, &Migration::progress, this, [this](float percent) { showPhase(percent, false); });
    connect(m_migration, &Migration::verifyProgress, this, [this](float percent) { showPhase(percent, true); });
    connect(m_migration, &Migration::succeeded, this, &MigrationWidget::migrateSuccess);
    connect(m_migration, &Migration::failed, this, &MigrationWidget::migrateFailDlg);
    connect(m_migration, &Migration::refused, this, &MigrationWidget::migrateRefused);
    connect(m_migration, &Migration::ended, this, &MigrationWidget::migrationEnded);
    // Planned again with the clone: the source's table as it is now, not as it was when asked.
    m_migration->start(m_request);
    setMigrating(true);
}

// Switches the page between idle and cloning. The choices are locked during a clone, and the
// button becomes the stop button. It does not touch the task lock, which callers handle
// themselves.
void MigrationWidget::setMigrating(bool migrating)
{
    m_migrating = migrating;
    progressBar->setVisible(migrating);
    timeLab->setVisible(migrating);
    timeTextLab->setVisible(migrating);
    leftLab->setVisible(migrating);
    leftTextLab->setVisible(migrating);
    verifyBox->setEnabled(!migrating);
    migrateBt->setText(migrating ? tr("停止迁移") : tr("开始迁移"));
    // Enabled in both directions, because the check and a stop request each leave the button
    // disabled.
    migrateBt->setEnabled(true);
    modeComboBox->setEnabled(!migrating);
    sourceComboBox->setEnabled(!migrating);
    targeComboBox->setEnabled(!migrating);
    if (migrating) {
        progressBar->setValue(0);
        timeLab->setText(tr("00:00:00"));
        leftLab->setText(tr("正在估算…"));
        // Progress and phase start are reset here, while the elapsed seconds are reset on the way
        // back to idle, so each clone counts from 0.
        m_percent = 0;
        m_phaseStart = 0;
        timeTextLab->setText(tr("已用时："));
        m_timer.start();
    } else {
        m_stopping = false;
        m_elapsedSeconds = 0;
        m_timer.stop();
    }
}

// The estimate uses the time spent in the current phase, not the total. If the read-back began at
// second 120 and the clock is at 150, its percentage is set against 30 seconds. A negative result
// means that no estimate is possible yet.
void MigrationWidget::tick()
{
    ++m_elapsedSeconds;
    timeLab->setText(QString::fromStdString(migration::clockText(static_cast<long long>(m_elapsedSeconds))));
    const long long left = migration::secondsLeft(static_cast<double>(m_elapsedSeconds - m_phaseStart), m_percent);
    leftLab->setText(left < 0 ? tr("正在估算…") : QString::fromStdString(migration::clockText(left)));
}

// Takes the progress of both phases. The caption doubles as the phase flag: the first read-back
// report finds the old caption, changes it and records the phase start, and later reports find it
// changed. setMigrating(true) puts the first caption back for the next clone.
void MigrationWidget::showPhase(float percent, bool verifying)
{
    const bool newPhase = verifying && timeTextLab->text() != tr("校验已用时：");
    if (newPhase) {
        // The read-back is a phase of its own, with its own pace.
        timeTextLab->setText(tr("校验已用时："));
        m_phaseStart = m_elapsedSeconds;
    }
    m_percent = percent;
    progressBar->setValue(percent);
}

// Returns true for a frozen copy. Freezing sits on the cancel button and the live copy on the
// confirm button, so the result is inverted, and any end that is not a confirmation chooses the
// consistent copy.
bool MigrationWidget::askFreeze(const MigrationPlan &plan)
{
    wMessageDialog dialog(this);
    dialog.setText(tr("源盘上有已挂载的可写文件系统（%1），系统正在使用它们。复制每个文件系统时将其冻结"
                      "（期间对它的写入会等待），目标盘上的文件系统才能保持一致；实时复制则可能不一致。")
                       .arg(QString::fromStdString(migration::mountedText(plan))),
                   1);
    dialog.setCancelText(tr("冻结后复制"));
    dialog.setConfirmText(tr("实时复制"));
    dialog.exec();
    return !dialog.isConfirmed();
}

// Opens no dialog; it records the failure for migrationEnded() to show after the threads have
// ended. The sender test drops a signal from an object that is no longer the current one.
void MigrationWidget::migrateFailDlg(QString text)
{
    if (sender() != m_migration) {
        return;
    }
    qCDebug(lcTarnwell) << "migrateFailDlg";
    m_outcome = Outcome::Failed;
    m_outcomeText = text;
}

// Serves both stages: after a check the text is shown by checkEnded(), after a clone by
// migrationEnded().
void MigrationWidget::migrateRefused(QString text)
{
    if (sender() != m_migration) {
        return;
    }
    m_outcome = Outcome::Refused;
    m_outcomeText = text;
}

// Freezes the clock and fills the bar, then composes the message: the success text, followed by
// the check result and the fallback note, each on its own line and left out when empty. The page
// stays busy until the end is reported.
void MigrationWidget::migrateSuccess()
{
    if (sender() != m_migration) {
        return;
    }
    m_timer.stop();
    progressBar->setValue(100);
    m_outcome = Outcome::Succeeded;
    m_outcomeText = migrationSuccessText();
    for (const QString &note :
         {migrationChecksText(m_migration->checks()), migrationFallbackText(m_migration->plan())}) {
        if (!note.isEmpty()) {
            m_outcomeText += QStringLiteral("\n") + note;
        }
    }
}

// Final step of a clone, whether it succeeded, failed, was refused or was stopped. The plan and
// the state flags are read before the object is let go. For a stopped clone the text depends on
// how far it got and replaces the recorded one.
void MigrationWidget::migrationEnded()
{
    if (m_migration == nullptr || sender() != m_migration) {
        return;
    }
    m_plan = m_migration->plan();
    QString text = m_outcomeText;
    if (m_migration->wasStopped()) {
        // A stop that came after the writer had finished leaves a finished clone.
        if (m_migration->completed()) {
            text = migrationSuccessText();
        } else if (m_migration->copyStarted()) {
            text = tr("迁移已停止。目标盘上只有部分复制的数据，没有可用的分区表，请重新迁移后再使用");
        } else {
            text = tr("迁移已停止，目标盘未被写入");
        }
    }
    // The page is idle and the lock free before the dialog waits for the user.
    setMigrating(false);
    setTaskRunning(false);
    m_migration->deleteLater();
    m_migration = nullptr;
    if (!text.isEmpty()) {
        showMessage(text);
    }
}
