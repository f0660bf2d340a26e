/* SPDX-License-Identifier: GPL-3.0-or-later */
// The migration page: clones the system disk (or, in whole-disk mode, any disk) onto another drive,
// sector by sector at the same positions, with progress and elapsed time. It preselects a pair that
// may be cloned, marks the targets that may not, checks the pair (off the GUI thread) before it asks,
// asks only about a clone that can be done, naming the target, and holds the task lock from the
// check until the clone's threads have ended.
#pragma once

#include <QPointer>
#include <QTimer>

#include "MainWindow/mywidget.h"
#include "globalmap.h"
#include "work/migration.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class wRoundProgressBar;

class MigrationWidget : public myWidget {
    Q_OBJECT

public:
    explicit MigrationWidget(QWidget *parent = nullptr);
    ~MigrationWidget() override;

    bool isMigrating() const { return m_migrating; }
    // The pair is being checked before the question.
    bool isChecking() const { return m_checking; }
    // What the last clone's planning worked out (kept after it, as the page's fields).
    const MigrationPlan &plan() const { return m_plan; }
    // Why the selected pair cannot be cloned, as the page shows it; empty for a pair that may be.
    QString selectionRefusal() const;

public slots:
    void startMigrationBtClicked();
    void sourceDiskIndexChange(int index);
    void targetDiskIndexChange(int index);
    void refreshDiskInfo();
    void migrateSuccess();
    void migrateFailDlg(QString text);

private:
    enum class Outcome { None, Succeeded, Failed, Refused };

    void modeChange(int index);
    // The target list's marks and the reason line, for the selection as it is.
    void updateSelectionMarks();
    // Asks before anything is written; true when the user confirmed.
    bool confirmTarget(const core::Disk &target);
    void migrateRefused(QString text);
    // The check has ended: its refusal as a notice, or the question and then the clone.
    void checkEnded();
    void startClone();
    // Both threads of the clone have ended: the page goes idle, the lock is released, the outcome shown.
    void migrationEnded();
    void setMigrating(bool migrating);
    void showMessage(const QString &text);
    void tick();
    // The phase's progress and the time it has left, from the progress signals.
    void showPhase(float percent, bool verifying);
    // A source with mounted writable file systems: true to freeze each while it is copied (the
    // default, Enter and Esc), false to copy them live.
    bool askFreeze(const MigrationPlan &plan);
    core::Disk diskAt(int index) const;

    int m_sourcePhyNum = 255;
    int m_targetPhyNum = 255;
    MigrationPlan m_plan;
    MigrationRequest m_request;
    bool m_migrating = false;
    bool m_stopping = false;
    bool m_checking = false;
    bool m_planned = false;
    core::Disk m_checkedTarget; // the target as the question names it
    Outcome m_outcome = Outcome::None;
    QString m_outcomeText;
    quint64 m_elapsedSeconds = 0;
    QTimer m_timer;
    // The clone that runs, or the last one while its threads end.
    Migration *m_migration = nullptr;

    QComboBox *modeComboBox = nullptr;
    QComboBox *sourceComboBox = nullptr;
    QComboBox *targeComboBox = nullptr;
    QLabel *sourceCapLab = nullptr;
    QLabel *targeCapLab = nullptr;
    QLabel *reasonLab = nullptr;
    QPushButton *migrateBt = nullptr;
    wRoundProgressBar *progressBar = nullptr;
    QLabel *timeTextLab = nullptr;
    QLabel *timeLab = nullptr;
    QLabel *leftTextLab = nullptr;
    QLabel *leftLab = nullptr;
    QCheckBox *verifyBox = nullptr;
    float m_percent = 0;         // of the phase shown (the copy, then the read-back)
    quint64 m_phaseStart = 0;    // m_elapsedSeconds when the phase began
    MigrationPlan m_checkedPlan; // what the check found (the source's mounted file systems)
};
