#include "SysMigration/migrationwidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "MainWindow/disktext.h"
#include "MainWindow/widgetform.h"
#include "MainWindow/wmessagedialog.h"
#include "MainWindow/wroundprogressbar.h"
#include "globalmap.h"
#include "trace.h"

namespace {

constexpr int kNoDisk = 255;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

const char kComboStyle[] = "QComboBox{border: 1px solid #D3DCEB;border-radius: 8px;padding-left: 12px;"
                           "font-size: 14px;color: #2D2D2D;background: #FFFFFF;}"
                           "QComboBox::drop-down{border: none;width: 30px;}"
                           "QComboBox::down-arrow{image: url(:/diskDown.png);width: 16px;height: 16px;}"
                           "QComboBox QAbstractItemView{border: 1px solid #D3DCEB;border-radius: 8px;"
                           "background: #FFFFFF;outline: none;}"
                           "QComboBox QAbstractItemView::item{height: 32px;padding-left: 12px;color: #2D2D2D;}"
                           "QComboBox QAbstractItemView::item:hover{background: #F3F6FC;color: #1289FF;}";
const char kFieldStyle[] = "font-size: 14px;color: #2D2D2D;";
const char kCapacityStyle[] = "font-size: 14px;color: #919BB0;";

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
    return QString::asprintf("%.2fGB", static_cast<double>(bytes) / kGiB);
}

} // namespace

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
    modeComboBox->addItem(tr("系统迁移"));
    modeComboBox->addItem(tr("全盘迁移"));
    makeLabel(QStringLiteral("label_5"), QRect(40, 170, 120, 36), field, tr("源磁盘"), this);
    sourceComboBox = makeCombo(QStringLiteral("sourceComboBox"), QRect(170, 170, 420, 36), delegate, this);
    sourceCapLab = makeLabel(QStringLiteral("sourceCapLab"), QRect(610, 170, 160, 36), capacity, this);
    makeLabel(QStringLiteral("label_6"), QRect(40, 230, 120, 36), field, tr("目标磁盘"), this);
    targeComboBox = makeCombo(QStringLiteral("targeComboBox"), QRect(170, 230, 420, 36), delegate, this);
    targeCapLab = makeLabel(QStringLiteral("targeCapLab"), QRect(610, 230, 160, 36), capacity, this);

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
    progressBar->hide();
    timeTextLab->hide();
    timeLab->hide();

    m_timer.setInterval(1000);
    if (GlobalMap *map = GlobalMap::instance()) {
        connect(map, &GlobalMap::sigDiskNumChange, this, &MigrationWidget::refreshDiskInfo);
    }
    connect(sourceComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MigrationWidget::sourceDiskIndexChange);
    connect(targeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MigrationWidget::targetDiskIndexChange);
    connect(migrateBt, &QPushButton::clicked, this, &MigrationWidget::startMigrationBtClicked);
    connect(&m_timer, &QTimer::timeout, this, &MigrationWidget::tick);
    refreshDiskInfo();
}

MigrationWidget::~MigrationWidget()
{
    // Stops a clone that still runs and waits for its threads.
    delete m_migration;
}

MigrationDisk MigrationWidget::diskAt(int index) const
{
    MigrationDisk disk;
    const GlobalMap *map = GlobalMap::instance();
    if (map == nullptr || index < 0 || index >= map->disks.size()) {
        return disk;
    }
    const DiskInfo &info = map->diskInfoAt(index);
    disk.diskNumber = info.diskNumber;
    disk.diskPath = QByteArray(info.diskPath, static_cast<int>(qstrnlen(info.diskPath, sizeof(info.diskPath))));
    disk.diskSize = info.diskSize;
    return disk;
}

void MigrationWidget::refreshDiskInfo()
{
    const int source = m_sourcePhyNum;
    const int target = m_targetPhyNum;
    sourceComboBox->clear();
    targeComboBox->clear();
    const GlobalMap *map = GlobalMap::instance();
    const int count = map != nullptr ? map->disks.size() : 0;
    int sourceIndex = 0;
    int targetIndex = 0;
    for (int i = 0; i < count; ++i) {
        const QString text = driveText(tr("物理磁盘%1 %2"), i);
        sourceComboBox->addItem(text);
        targeComboBox->addItem(text);
        const int number = map->diskInfoAt(i).diskNumber;
        sourceIndex = number == source ? i : sourceIndex;
        targetIndex = number == target ? i : targetIndex;
    }
    if (count == 0) {
        m_sourcePhyNum = m_targetPhyNum = kNoDisk;
        sourceCapLab->clear();
        targeCapLab->clear();
        return;
    }
    // Setting an index equal to the current one emits nothing: set the fields from the selection.
    sourceComboBox->setCurrentIndex(sourceIndex);
    targeComboBox->setCurrentIndex(targetIndex);
    sourceDiskIndexChange(sourceComboBox->currentIndex());
    targetDiskIndexChange(targeComboBox->currentIndex());
}

void MigrationWidget::sourceDiskIndexChange(int index)
{
    if (index < 0) {
        return;
    }
    const MigrationDisk disk = diskAt(index);
    m_sourcePhyNum = disk.diskNumber;
    sourceCapLab->setText(capacityText(disk.diskSize));
    qDebug().noquote() << QStringLiteral("m_sourcePhyNum change is %1").arg(m_sourcePhyNum);
}

void MigrationWidget::targetDiskIndexChange(int index)
{
    if (index < 0) {
        return;
    }
    const MigrationDisk disk = diskAt(index);
    m_targetPhyNum = disk.diskNumber;
    targeCapLab->setText(capacityText(disk.diskSize));
    qDebug().noquote() << QStringLiteral("m_targetPhyNum change is %1").arg(m_targetPhyNum);
}

void MigrationWidget::showMessage(const QString &text)
{
    wMessageDialog dialog(this);
    dialog.setText(text, 0);
    dialog.exec();
}

bool MigrationWidget::isSupportMigration()
{
    // The disks as listed now: a later refresh cannot change what the clone uses.
    m_request = MigrationRequest{};
    m_request.mode = modeComboBox->currentIndex() == 1 ? migration::Mode::WholeDisk : migration::Mode::System;
    m_request.source = diskAt(sourceComboBox->currentIndex());
    m_request.target = diskAt(targeComboBox->currentIndex());
    const GlobalMap *map = GlobalMap::instance();
    m_request.systemDiskNumber = map != nullptr ? map->systemDiskNumber : -1;
    if (sourceComboBox->currentIndex() == targeComboBox->currentIndex()) {
        m_request.target.diskNumber = m_request.source.diskNumber; // the same disk, whatever its number
    }
    QString busy;
    const MigrationRefusal refusal = planMigration(m_request, m_plan, &busy);
    if (refusal == MigrationRefusal::None) {
        return true;
    }
    const QString text = migrationRefusalText(refusal, busy);
    qDebug().noquote() << text;
    showMessage(text);
    return false;
}

void MigrationWidget::startMigrationBtClicked()
{
    if (m_migrating) {
        if (m_migration != nullptr) {
            m_migration->stop();
        }
        setMigrating(false);
        setTaskRunning(false);
        return;
    }
    if (!isSupportMigration()) {
        qDebug() << "不支持迁移";
        return;
    }
    TW_TRACE("SysMigration/migrationwidget", "MigrationWidget::startMigrationBtClicked");
    if (!setTaskRunning(true)) {
        return;
    }
    // The threads of a stopped clone end at their next step; the next clone starts after them.
    delete m_migration;
    m_migration = new Migration(this);
    connect(m_migration, &Migration::progress, progressBar, &wRoundProgressBar::setValue);
    connect(m_migration, &Migration::succeeded, this, &MigrationWidget::migrateSuccess);
    connect(m_migration, &Migration::failed, this, &MigrationWidget::migrateFailDlg);
    m_migration->start(m_request, m_plan);
    setMigrating(true);
    m_failDialogArmed = true;
}

void MigrationWidget::setMigrating(bool migrating)
{
    m_migrating = migrating;
    progressBar->setVisible(migrating);
    timeLab->setVisible(migrating);
    timeTextLab->setVisible(migrating);
    migrateBt->setText(migrating ? tr("停止迁移") : tr("开始迁移"));
    if (migrating) {
        progressBar->setValue(0);
        timeLab->setText(tr("00:00:00"));
        m_timer.start();
    } else {
        m_elapsedSeconds = 0;
        m_timer.stop();
    }
}

void MigrationWidget::tick()
{
    ++m_elapsedSeconds;
    timeLab->setText(QString::asprintf("%02d:%02d:%02d", static_cast<int>(m_elapsedSeconds / 3600),
                                       static_cast<int>(m_elapsedSeconds / 60 % 60),
                                       static_cast<int>(m_elapsedSeconds % 60)));
}

void MigrationWidget::migrateFailDlg(QString text)
{
    if (!m_failDialogArmed) {
        return;
    }
    m_failDialogArmed = false;
    qDebug() << "migrateFailDlg";
    // The page is idle and the lock free before the dialog waits for the user.
    setMigrating(false);
    setTaskRunning(false);
    showMessage(text);
}

void MigrationWidget::migrateSuccess()
{
    m_timer.stop();
    m_elapsedSeconds = 0;
    progressBar->setValue(100);
    m_failDialogArmed = false;
    setTaskRunning(false);
    showMessage(migrationSuccessText());
    setMigrating(false);
}
