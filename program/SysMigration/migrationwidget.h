// The migration page: clones the system disk (or, in whole-disk mode, any disk) onto another drive,
// sector by sector at the same positions, with progress and elapsed time.
#pragma once

#include <QPointer>
#include <QTimer>

#include "MainWindow/mywidget.h"
#include "work/migration.h"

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
    // What the last start attempt worked out (kept after it, as the page's fields).
    const MigrationPlan &plan() const { return m_plan; }

public slots:
    void startMigrationBtClicked();
    void sourceDiskIndexChange(int index);
    void targetDiskIndexChange(int index);
    void refreshDiskInfo();
    void migrateSuccess();
    void migrateFailDlg(QString text);

private:
    // The checks; a refusal is shown and false returned.
    bool isSupportMigration();
    void setMigrating(bool migrating);
    void showMessage(const QString &text);
    void tick();
    MigrationDisk diskAt(int index) const;

    int m_sourcePhyNum = 255;
    int m_targetPhyNum = 255;
    MigrationPlan m_plan;
    MigrationRequest m_request;
    bool m_migrating = false;
    bool m_failDialogArmed = false;
    quint64 m_elapsedSeconds = 0;
    QTimer m_timer;
    // The clone that runs, or the last one while its threads end.
    Migration *m_migration = nullptr;

    QComboBox *modeComboBox = nullptr;
    QComboBox *sourceComboBox = nullptr;
    QComboBox *targeComboBox = nullptr;
    QLabel *sourceCapLab = nullptr;
    QLabel *targeCapLab = nullptr;
    QPushButton *migrateBt = nullptr;
    wRoundProgressBar *progressBar = nullptr;
    QLabel *timeTextLab = nullptr;
    QLabel *timeLab = nullptr;
};
