// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow/diskinfowidget.h"

#include <QDebug>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QLocale>
#include <QScrollBar>
#include <cstring>

#include "debuglog.h"
#include "MainWindow/boxshadow.h"
#include "MainWindow/diskpartitioninfo.h"
#include "MainWindow/disktext.h"
#include "MainWindow/widgetform.h"
#include "globalmap.h"
#include "locale_rules.h"
#include "size_text.h"

namespace {

// Builds the overview page of the current drive and replaces the whole page whenever GlobalMap
// signals a change of drive. The slot creates a fresh content widget, has buildForm lay out the
// labels at fixed pixel positions, then fills in volumes, feature tags, identity and health from
// the cached record. The label members point into the newest content only, so buildForm must run
// before any step that writes to them. Text heights are known only after fillHealth, so
// placeFeatures runs near the end to push the feature block down, and setWidget finally swaps the
// page in.
constexpr int kPageWidth = 888;
constexpr int kPageHeight = 616;
// Bits of the feature mask that are looked at, and also the number of tag slots created. It has to
// match the cases of featureTagText, since a bit without a case would show a tag with no text.
constexpr int kFeatureBits = 12;
// Size of the volume array in fillVolumes and the upper limit of cards on the page.
constexpr int kMaxVolumes = 32;

} // namespace

// Sets up the empty scroll area only. No content exists until sigCurrentDiskChange arrives,
// because the constructor does not call the slot itself.
diskInfoWidget::diskInfoWidget(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("diskInfoWidget"));
    resize(kPageWidth, kPageHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:8px;background:transparent;}QScrollBar::handle:vertical{background:"
                       "rgb(224,224,224); width:5px; border-radius:3px;}QScrollBar::up-arrow:vertical{border:none;}"
                       "QScrollBar::sub-line:vertical{background:transparent;}QScrollBar::add-line:vertical{"
                       "background:transparent;}"));
    connect(GlobalMap::instance(), &GlobalMap::sigCurrentDiskChange, this, &diskInfoWidget::seleceDiskChange);
}

// Takes a bit position, not a mask: a feature value of 64 means bit 6, the WWN tag. Positions
// outside 0 to 11 give an empty string.
QString diskInfoWidget::featureTagText(int bit)
{
    switch (bit) {
    case 0:
        return tr("S.M.A.R.T.功能");
    case 1:
        return tr("NCQ功能");
    case 2:
        return tr("Dev Sleep功能");
    case 3:
        return tr("HIPM功能");
    case 4:
        return tr("DIPM功能");
    case 5:
        return tr("Trim功能");
    case 6:
        return tr("WWN功能");
    case 7:
        return tr("AES功能");
    case 8:
        return tr("SM4功能");
    case 9:
        return tr("Opal功能");
    case 10:
        return tr("PLD功能");
    case 11:
        return tr("PLP功能");
    default:
        return QString();
    }
}

// Only the listed transfer modes have a name; any other value ends in the translated fallback. The
// mode names themselves are not translated.
QString diskInfoWidget::interfaceText(int transferMode)
{
    switch (transferMode) {
    case TRANSFER_SATA_150:
        return QStringLiteral("SATA_150");
    case TRANSFER_SATA_300:
        return QStringLiteral("SATA_300");
    case TRANSFER_SATA_600:
        return QStringLiteral("SATA_600");
    case TRANSFER_PCIE_X1:
        return QStringLiteral("PCIE_X1");
    case TRANSFER_PCIE_X2:
        return QStringLiteral("PCIE_X2");
    case TRANSFER_PCIE_X4:
        return QStringLiteral("PCIE_X4");
    case TRANSFER_PCIE_X8:
        return QStringLiteral("PCIE_X8");
    case TRANSFER_PCIE_X16:
        return QStringLiteral("PCIE_X16");
    case TRANSFER_PCIE_X32:
        return QStringLiteral("PCIE_X32");
    default:
        return tr("Unknow");
    }
}

// Builds a style sheet line that names a picture resource: the state's name, then the locale's
// suffix, then ".png". A health state without a case uses the unknown picture, so the label always
// gets a picture name.
QString diskInfoWidget::healthPictureStyle(int healthState, const QString &localeName)
{
    QString state;
    switch (healthState) {
    case HEALTH_WARNING:
        state = QStringLiteral("warningState");
        break;
    case HEALTH_NORMAL:
        state = QStringLiteral("normalState");
        break;
    case HEALTH_WELL:
        state = QStringLiteral("wellState");
        break;
    default:
        state = QStringLiteral("unknownState");
        break;
    }
    return QStringLiteral("image: url(:/Resources/") + state + pictureSuffixForLocale(localeName) +
           QStringLiteral(".png);");
}

// Up to four cards, two rows, fit in the basic page; each further row adds 92 pixels, the same
// step that fillVolumes uses. Five cards give (5 - 3) / 2 = 1 extra row and 708 pixels, six give
// the same, and seven give 800.
int diskInfoWidget::contentHeight(int volumeCount)
{
    if (volumeCount < 5) {
        return kPageHeight;
    }
    return kPageHeight + ((volumeCount - 3) / 2) * 92;
}

// Each case picks a translatable sentence and fills in only the numbers that sentence mentions.
// The switch has no default, so a code without a case drops to the last line and gets the core
// library's own wording, which does not pass through tr here.
QString diskInfoWidget::healthReasonText(const core::HealthReason &reason)
{
    using core::HealthReasonCode;
    switch (reason.code) {
    case HealthReasonCode::SmartFailing:
        return tr("磁盘自检结论为失败：有属性超出阈值");
    case HealthReasonCode::ReadOnly:
        return tr("介质已变为只读");
    case HealthReasonCode::ReliabilityDegraded:
        return tr("可靠性下降（介质或内部错误）");
    case HealthReasonCode::SpareBelowThreshold:
        return tr("备用空间低于阈值（%1%，阈值 %2%）").arg(reason.value).arg(reason.limit);
    case HealthReasonCode::BackupFailed:
        return tr("易失性存储备份失败");
    case HealthReasonCode::CriticalTemperature:
        return tr("温度超出磁盘的限制");
    case HealthReasonCode::PersistentMemoryReadOnly:
        return tr("持久内存区域已变为只读");
    case HealthReasonCode::AttributeFailing:
        return tr("属性 %1 已达到阈值（当前值 %2，阈值 %3）").arg(reason.attribute).arg(reason.value).arg(reason.limit);
    case HealthReasonCode::ReallocatedSectors:
        return tr("重新分配的扇区：%1").arg(reason.value);
    case HealthReasonCode::PendingSectors:
        return tr("等待重新映射的扇区：%1").arg(reason.value);
    case HealthReasonCode::OfflineUncorrectable:
        return tr("离线扫描无法校正的扇区：%1").arg(reason.value);
    case HealthReasonCode::ReportedUncorrectable:
        return tr("报告的无法校正错误：%1").arg(reason.value);
    case HealthReasonCode::CommandTimeouts:
        return tr("命令超时：%1").arg(reason.value);
    case HealthReasonCode::MediaErrors:
        return tr("介质和数据完整性错误：%1").arg(reason.value);
    case HealthReasonCode::SelfTestFailed:
        // A negative value means that no failing LBA is known; LBA 0 is a real address and is
        // shown.
        return reason.value >= 0 ? tr("最近一次自检失败，出错 LBA %1").arg(reason.value) : tr("最近一次自检失败");
    case HealthReasonCode::LifeUsedUp:
        return tr("额定寿命已用完（已用 %1%）").arg(reason.value);
    case HealthReasonCode::LifeLow:
        return tr("剩余寿命 %1%，低于 %2%").arg(reason.value).arg(reason.limit);
    case HealthReasonCode::AttributeAtThreshold:
        return tr("属性 %1 已达到阈值，仅供参考（当前值 %2，阈值 %3）")
            .arg(reason.attribute)
            .arg(reason.value)
            .arg(reason.limit);
    case HealthReasonCode::ErrorLogEntries:
        return tr("磁盘的错误日志记录了 %1 个错误").arg(reason.value);
    case HealthReasonCode::TemperatureHigh:
        return tr("温度 %1℃，高于警告阈值 %2℃").arg(reason.value).arg(reason.limit);
    case HealthReasonCode::LifeUnknown:
        return tr("磁盘未报告寿命，按其余数据评级");
    case HealthReasonCode::NotAnswering:
        return tr("磁盘没有响应");
    case HealthReasonCode::BridgeNotAnswering:
        return tr("USB 桥接芯片没有应答任何探测");
    case HealthReasonCode::SmartUnreadable:
        return tr("无法读取 S.M.A.R.T. 数据");
    case HealthReasonCode::SmartNotRated:
        return tr("S.M.A.R.T. 数据无法评级");
    }
    return QString::fromStdString(core::healthReasonText(reason));
}

// None leaves the switch and shares the final return with any value that has no case, so the
// result is never empty.
QString diskInfoWidget::lifeSourceText(core::LifeSource source)
{
    switch (source) {
    case core::LifeSource::NvmePercentageUsed:
        return tr("剩余寿命来自 NVMe 已用百分比");
    case core::LifeSource::DeviceStatistics:
        return tr("剩余寿命来自设备统计的已用耐久百分比");
    case core::LifeSource::MakerAttribute:
        return tr("剩余寿命来自厂商的 S.M.A.R.T. 属性");
    case core::LifeSource::DatabaseAttribute:
        return tr("剩余寿命来自磁盘数据库的磨损属性");
    case core::LifeSource::None:
        break;
    }
    return tr("寿命未知");
}

// An unknown verdict is worded as not reported, which keeps it distinct from both a pass and a
// failure.
QString diskInfoWidget::verdictText(core::SmartVerdict verdict)
{
    switch (verdict) {
    case core::SmartVerdict::Passed:
        return tr("磁盘自检结论：通过");
    case core::SmartVerdict::Failing:
        return tr("磁盘自检结论：失败");
    case core::SmartVerdict::Unknown:
        break;
    }
    return tr("磁盘自检结论：未报告");
}

// Returns either both lines or none. While the drive is being read, does not answer or has no
// rating, the block stays empty and fillHealth hides it.
QStringList diskInfoWidget::healthFacts(const CachedDisk &disk)
{
    if (disk.state != DiskReadState::Read || disk.health.health == core::Health::Unknown) {
        return {};
    }
    return {lifeSourceText(disk.health.lifeSource), verdictText(disk.health.verdict)};
}

// For a drive that is being read or does not answer, one fixed line stands in for the reasons. For
// a drive that was read, the order of disk.health.reasons is kept; nothing is sorted here.
QStringList diskInfoWidget::healthLines(const CachedDisk &disk)
{
    switch (disk.state) {
    case DiskReadState::Reading:
        return {tr("正在读取…")};
    case DiskReadState::NotAnswering:
        return {tr("磁盘没有响应")};
    case DiskReadState::Read:
        break;
    }
    // Without a rating every reason tells why; with one, the notes that do not lower it are apart.
    const bool rated = disk.health.health != core::Health::Unknown;
    QStringList lines;
    for (const core::HealthReason &reason : disk.health.reasons) {
        // With a rating, reasons of severity Good are left to healthNotes. Without one, all
        // reasons pass, whatever their severity.
        if (!rated || core::severityOf(reason) != core::Health::Good) {
            lines << healthReasonText(reason);
        }
    }
    return lines;
}

// The counterpart of healthLines: for a rated drive each reason lands in exactly one of the two
// lists. An unrated drive gets no notes, since healthLines already shows all its reasons and they
// would appear twice.
QStringList diskInfoWidget::healthNotes(const CachedDisk &disk)
{
    if (disk.state != DiskReadState::Read || disk.health.health == core::Health::Unknown) {
        return {};
    }
    QStringList lines;
    for (const core::HealthReason &reason : disk.health.reasons) {
        if (core::severityOf(reason) == core::Health::Good) {
            lines << healthReasonText(reason);
        }
    }
    return lines;
}

// Creates the labels of one page as children of content and points the members at them. The
// previous page's labels still exist at this time but can no longer be reached through the
// members. Values start blank and are filled by seleceDiskChange and its helpers.
void diskInfoWidget::buildForm(QWidget *content)
{
    const QString caption = QStringLiteral("font-size: 14px;font-weight: bold;color: #2D2D2D;");
    const QString value =
        QStringLiteral("font-size: 14px;font-weight: normal;line-height: 21px;color: rgba(45, 45, 45, 0.6);");

    // The white card behind the left column. It comes first because later siblings are stacked
    // above earlier ones in Qt, so the picture, texts and tags stay visible on top of it.
    shadowLab = makeLabel(QStringLiteral("shadowLab"), QRect(20, 82, 280, 500),
                          QStringLiteral("border-radius: 20px;background-color: rgb(255, 255, 255);"), content);
    healthyLab = makeLabel(QStringLiteral("healthyLab"), QRect(68, 98, 184, 184), QString(), content);
    // The start position, 356, is repeated in placeFeatures as the base of the shift; change both
    // together.
    label_4 = makeLabel(QStringLiteral("label_4"), QRect(40, 356, 120, 21), caption, tr("支持功能"), content);
    diskName = makeLabel(QStringLiteral("diskName"), QRect(20, 30, 441, 24),
                         QStringLiteral("font-size: 22px;font-weight: bold;color: #2D2D2D;"), content);
    diskName->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    auto *historyBt = new QPushButton(tr("历史与预测"), content);
    historyBt->setObjectName(QStringLiteral("historyBt"));
    historyBt->setGeometry(708, 26, 160, 32);
    historyBt->setCursor(Qt::PointingHandCursor);
    historyBt->setStyleSheet(
        QStringLiteral("QPushButton{font-size: 14px;font-weight: bold;color: #FFFFFF;border-radius: 16px;"
                       "background-color: rgb(0, 120, 215);}QPushButton:focus{border: 2px solid #2D2D2D;}"));
    // Signal to signal: the click is passed on as it is. The button is new on every page, and its
    // connection goes away with it.
    connect(historyBt, &QPushButton::clicked, this, &diskInfoWidget::sigShowHistory);
    // Under the title, the names the system knows the drive by: its device node and the name that
    // stays with it across boots and ports; they can be copied.
    namesLab = makeLabel(QStringLiteral("namesLab"), QRect(20, 57, 860, 18),
                         QStringLiteral("font-size: 12px;color: #6B7486;"), content);
    namesLab->setTextInteractionFlags(Qt::TextSelectableByMouse);

    makeLabel(QStringLiteral("label_5"), QRect(340, 102, 231, 16), caption, tr("型号（MN）"), content);
    MnLab = makeLabel(QStringLiteral("MnLab"), QRect(340, 126, 240, 21), value, content);
    makeLabel(QStringLiteral("label_8"), QRect(620, 102, 241, 16), caption, tr("序列号"), content);
    SnLab = makeLabel(QStringLiteral("SnLab"), QRect(620, 126, 240, 21), value, content);
    SnLab->setWordWrap(true);
    makeLabel(QStringLiteral("label_10"), QRect(340, 177, 231, 16), caption, tr("固件版本"), content);
    FwLab = makeLabel(QStringLiteral("FwLab"), QRect(340, 201, 240, 21), value, content);
    makeLabel(QStringLiteral("label_11"), QRect(620, 177, 110, 16), caption, tr("温度"), content);
    TmpLab = makeLabel(QStringLiteral("TmpLab"), QRect(620, 201, 110, 21), value, content);
    // Remaining life beside the temperature.
    label_life = makeLabel(QStringLiteral("label_life"), QRect(740, 177, 130, 16), caption, tr("剩余寿命"), content);
    LifeLab = makeLabel(QStringLiteral("LifeLab"), QRect(740, 201, 130, 21), value, content);
    // Under the health picture: where the life comes from and the drive's verdict, then why the drive
    // is rated below good, or why it has no rating.
    healthFactsLab = makeLabel(QStringLiteral("healthFactsLab"), QRect(40, 290, 240, 0),
                               QStringLiteral("font-size: 12px;line-height: 16px;color: #6B7486;"), content);
    healthFactsLab->setWordWrap(true);
    healthFactsLab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    healthReasonsLab = makeLabel(QStringLiteral("healthReasonsLab"), QRect(40, 290, 240, 0),
                                 QStringLiteral("font-size: 12px;line-height: 16px;color: #FE635F;"), content);
    healthReasonsLab->setWordWrap(true);
    healthReasonsLab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    healthNotesLab = makeLabel(QStringLiteral("healthNotesLab"), QRect(40, 290, 240, 0),
                               QStringLiteral("font-size: 12px;line-height: 16px;color: #919BB0;"), content);
    healthNotesLab->setWordWrap(true);
    healthNotesLab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    makeLabel(QStringLiteral("label_14"), QRect(340, 252, 241, 16), caption, tr("接口"), content);
    InterfaceLab = makeLabel(QStringLiteral("InterfaceLab"), QRect(340, 276, 240, 21), value, content);
    label_15 = makeLabel(QStringLiteral("label_15"), QRect(620, 252, 56, 14), caption, tr("WWN"), content);
    WwnLab = makeLabel(QStringLiteral("WwnLab"), QRect(620, 276, 240, 21), value, content);
    diskVolumeLab =
        makeLabel(QStringLiteral("diskVolumeLab"), QRect(340, 357, 511, 16), caption, tr("磁盘卷总计"), content);
    isZelSsdIcon = makeLabel(QStringLiteral("isZelSsdIcon"), QRect(475, 31, 16, 20), QString(), content);
    isZelSsdText = makeLabel(QStringLiteral("isZelSsdText"), QRect(505, 31, 361, 21), value, content);
    isZelSsdIcon->hide();
    isZelSsdText->hide();
}

// Fills the volume heading and adds one card per volume. It needs diskVolumeLab from buildForm and
// sets the content height that placeFeatures may later raise but not reduce.
void diskInfoWidget::fillVolumes(QWidget *content, int diskNumber, quint64 diskSize)
{
    uint32_t count = 0;
    VolumeInfo volumes[kMaxVolumes] = {};
    // On failure the plain heading from buildForm and the basic page height remain, and the rest
    // of the page is still filled.
    if (ostra_get_volumeinfo(diskNumber, &count, volumes) != ST_OK) {
        qCDebug(lcTarnwell) << "get volume err";
        return;
    }
    // The reported count may exceed the array, so it is cut to the array's size; the heading then
    // shows the cut number as well.
    const int n = static_cast<int>(qMin<uint32_t>(count, kMaxVolumes));
    // This text is looked up in the QObject translation context, not in that of diskInfoWidget.
    diskVolumeLab->setText(
        QObject::tr("硬盘卷总计（%1，%2个分区）").arg(QString::fromStdString(core::sizeText(diskSize))).arg(n));
    content->resize(kPageWidth, contentHeight(n));
    for (int i = 0; i < n; ++i) {
        auto *card = new diskPartitionInfo(content);
        card->setData(volumes[i]);
        char mountPoint[4096] = {};
        // A volume without a mount point still gets its card; only the addition to the name is
        // left out.
        if (ostra_get_volume_mountpoint(diskNumber, volumes[i].volume, mountPoint, sizeof mountPoint) == ST_OK) {
            card->setMountPoint(QString::fromUtf8(mountPoint));
        }
        // Two columns, filled row by row: card 3 goes to x 620 and y 385 + 92 * 1 = 477.
        card->move(i % 2 == 0 ? 340 : 620, 385 + 92 * (i / 2));
    }
}

// Rebuilds the page for the registry's current drive. The order matters: form first, then values,
// then the positions that depend on text heights, and setWidget last.
void diskInfoWidget::seleceDiskChange()
{
    qCDebug(lcTarnwell) << "diskInfoWidget";
    const GlobalMap *map = GlobalMap::instance();
    const CachedDisk *disk = map->currentDisk();
    // With no current drive the page shown before stays as it is.
    if (disk == nullptr) {
        return;
    }
    const DiskInfo &info = map->diskInfoAt(static_cast<int>(map->currentIndex));

    // Has no parent until setWidget takes it over, so the page is assembled out of sight.
    auto *content = new QWidget;
    content->resize(kPageWidth, kPageHeight);
    content->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    buildForm(content);
    auto *shadow = new QGraphicsDropShadowEffect(shadowLab);
    parseBoxShadow(QStringLiteral("box-shadow: 0px 10px 26px rgba(124, 183, 255, 20);"), shadow);
    shadowLab->setGraphicsEffect(shadow);

    fillVolumes(content, info.diskNumber, info.diskSize);

    // Drops only the pointers; the old tags belong to the old content and are deleted along with
    // it.
    featureTags.clear();
    // Creates all slots hidden, in two columns with 34 pixels per row. The last slot, 11, starts
    // at 384 + 5 * 34 = 554.
    for (int k = 0; k < kFeatureBits; ++k) {
        auto *tag = makeLabel(QStringLiteral("featureTag"), QRect(k % 2 == 0 ? 40 : 153, 384 + (k / 2) * 34, 103, 20),
                              QStringLiteral("padding: 4px 6px;border-radius: 5px;background: #F3F6FC;font-family: "
                                             "PingFangSC-Regular;font-size: 12px;font-weight: normal;line-height: "
                                             "12px;color: rgba(45, 45, 45, 0.6);border:0px;"),
                              content);
        tag->setObjectName(QStringLiteral("featureTag_%1").arg(k));
        tag->setAlignment(Qt::AlignCenter);
        tag->hide();
        featureTags.append(tag);
    }

    const IdentifyInfo &id = disk->basicInfo.identifyInfo;
    const int features = disk->basicInfo.featureInfo;
    int next = 0;
    label_15->hide();
    WwnLab->hide();
    for (int bit = 0; bit < kFeatureBits; ++bit) {
        if ((features & (1 << bit)) == 0) {
            continue;
        }
        // Tags are packed without gaps: next counts the slots used, not the bits. With features
        // 65, bits 0 and 6 take slots 0 and 1.
        QLabel *tag = featureTags[next++];
        tag->setText(featureTagText(bit));
        tag->show();
        // Bit 6 also controls the WWN caption and value, which stay hidden for a drive without it.
        if (bit == 6) {
            label_15->show();
            WwnLab->setText(fieldText(id.wwn, sizeof id.wwn));
            WwnLab->show();
        }
    }

    const QString mn = fieldText(id.mn, sizeof id.mn);
    MnLab->setText(mn);
    SnLab->setText(fieldText(id.sn, sizeof id.sn));
    FwLab->setText(fieldText(id.fw, sizeof id.fw));
    fillHealth(*disk);

    // With an empty model, simplified removes the blank left at the end of the title.
    const QString title = tr("物理磁盘%1 %2").arg(info.diskNumber).arg(mn).simplified();
    // The listing's path stands in as long as the cached record has no device name.
    const QString device =
        !disk->device.empty() ? QString::fromStdString(disk->device) : fieldText(info.diskPath, sizeof info.diskPath);
    // Both values go into one arg call, so a percent sign in the device name cannot be taken for a
    // placeholder.
    namesLab->setText(disk->byId.empty() ? device
                                         : QStringLiteral("%1   %2").arg(device, QString::fromStdString(disk->byId)));
    qCDebug(lcTarnwell).noquote() << title;
    QFont font = diskName->font();
    qCDebug(lcTarnwell) << "PixelSize:" << font.pixelSize() << "Weight:" << font.weight();
    // Size and weight repeat the 22-pixel bold of the label's style sheet, so that the title is
    // measured in the font it is drawn with. On Qt 5's scale, 75 is bold.
    font.setPixelSize(22);
    font.setWeight(75);
    diskName->setFont(font);
    const QFontMetrics metrics(font);
    qCDebug(lcTarnwell) << "width= " << metrics.horizontalAdvance(title);
    // A long model name ends in an ellipsis; the whole title is the tool tip.
    if (metrics.horizontalAdvance(title) > diskName->width()) {
        diskName->setToolTip(title);
    }
    diskName->setText(metrics.elidedText(title, Qt::ElideRight, diskName->width()));

    InterfaceLab->setText(interfaceText(disk->basicInfo.transferMode));
    // The picture follows the state in smartInfo, while the lines below it are made from
    // disk.health.
    healthyLab->setStyleSheet(healthPictureStyle(disk->smartInfo.healthState, QLocale::system().name()));
    int linesBottom = 0;
    for (QLabel *lines : {healthFactsLab, healthReasonsLab, healthNotesLab}) {
        // The blocks are stacked in this order, so the last one not hidden is the lowest.
        // isVisible would be false for all of them here, because the content is not on screen yet.
        if (!lines->isHidden()) {
            linesBottom = lines->geometry().bottom() + 1;
        }
    }
    placeFeatures(content, linesBottom);

    // The scroll area takes ownership and deletes the previous content, including the labels the
    // members pointed to before buildForm.
    setWidget(content);
}

// Writes temperature, life and the three text blocks. It leaves the blocks at their final
// positions, from which the caller works out where the feature area may begin.
void diskInfoWidget::fillHealth(const CachedDisk &disk)
{
    const int temperature = disk.smartInfo.tempeaure;
    // Only -1 stands for no temperature, so other negative readings are shown as degrees; for the
    // life, any negative value means none.
    TmpLab->setText(temperature == -1 ? QStringLiteral("N/A") : QStringLiteral("%1℃").arg(temperature));
    if (disk.health.temperatureHigh()) {
        // Above the drive's warning threshold: in the warning colour.
        TmpLab->setStyleSheet(QStringLiteral("font-size: 14px;font-weight: bold;line-height: 21px;color: #FE635F;"));
        TmpLab->setToolTip(tr("高于警告阈值 %1℃").arg(disk.health.warningTemperature));
    }
    const int life = disk.smartInfo.remainLife;
    LifeLab->setText(life < 0 ? QStringLiteral("N/A") : QStringLiteral("%1%").arg(life));

    // Under the picture, one block after the other: the facts, the reasons, the notes.
    int top = 290;
    const auto place = [&top](QLabel *label, const QStringList &lines) {
        if (lines.isEmpty()) {
            label->hide();
            // Collapses the block at the current position without moving top, so an empty block
            // leaves no gap.
            label->setGeometry(40, top, 240, 0);
            return;
        }
        label->setText(lines.join(QLatin1Char('\n')));
        label->ensurePolished(); // the style sheet's font, for the height
        label->setGeometry(40, top, 240, qMax(label->heightForWidth(240), 16));
        label->show();
        // bottom() is the last pixel row inside the label, so adding 7 leaves 6 free pixels. A
        // block 32 high at 290 ends at 321, and the next starts at 328.
        top = label->geometry().bottom() + 7;
    };
    // An unknown rating is grey, with its reason; a rating below good names its reasons in red.
    const bool rated = disk.state == DiskReadState::Read && disk.health.health != core::Health::Unknown;
    healthReasonsLab->setStyleSheet(QStringLiteral("font-size: 12px;line-height: 16px;color: %1;")
                                        .arg(rated ? QStringLiteral("#FE635F") : QStringLiteral("#919BB0")));
    place(healthFactsLab, healthFacts(disk));
    place(healthReasonsLab, healthLines(disk));
    place(healthNotesLab, healthNotes(disk));
}

void diskInfoWidget::placeFeatures(QWidget *content, int linesBottom)
{
    // The caption stays where it is unless the lines reach it.
    const int shift = linesBottom > 0 ? qMax(0, linesBottom + 8 - 356) : 0;
    label_4->move(40, 356 + shift);
    for (int k = 0; k < featureTags.size(); ++k) {
        featureTags[k]->move(k % 2 == 0 ? 40 : 153, 384 + shift + (k / 2) * 34);
    }
    if (shift > 0) {
        int bottom = 0;
        for (QLabel *tag : featureTags) {
            // Unused slots are moved too but do not count towards the height of the card.
            if (!tag->isHidden()) {
                bottom = qMax(bottom, tag->geometry().bottom());
            }
        }
        // 82 is the top of the card, and 20 pixels stay free below the lowest tag. With all twelve
        // tags and a shift of 52, the lowest ends at 625, so the card becomes 563 high.
        shadowLab->resize(280, qMax(500, bottom + 20 - 82));
        // Takes the larger height, so the room fillVolumes made for the cards is kept.
        content->resize(content->width(), qMax(content->height(), shadowLab->geometry().bottom() + 20));
    }
}
