// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow/diskinfowidget.h"

#include <QDebug>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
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

constexpr int kPageWidth = 888;
constexpr int kPageHeight = 616;
constexpr int kFeatureBits = 12;
constexpr int kMaxVolumes = 32;

} // namespace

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

int diskInfoWidget::contentHeight(int volumeCount)
{
    if (volumeCount < 5) {
        return kPageHeight;
    }
    return kPageHeight + ((volumeCount - 3) / 2) * 92;
}

void diskInfoWidget::buildForm(QWidget *content)
{
    const QString caption = QStringLiteral("font-size: 14px;font-weight: bold;color: #2D2D2D;");
    const QString value =
        QStringLiteral("font-size: 14px;font-weight: normal;line-height: 21px;color: rgba(45, 45, 45, 0.6);");

    shadowLab = makeLabel(QStringLiteral("shadowLab"), QRect(20, 82, 280, 500),
                          QStringLiteral("border-radius: 20px;background-color: rgb(255, 255, 255);"), content);
    healthyLab = makeLabel(QStringLiteral("healthyLab"), QRect(48, 102, 224, 224), QString(), content);
    makeLabel(QStringLiteral("label_4"), QRect(40, 356, 56, 21), caption, tr("支持功能"), content);
    diskName = makeLabel(QStringLiteral("diskName"), QRect(20, 30, 441, 24),
                         QStringLiteral("font-size: 22px;font-weight: bold;color: #2D2D2D;"), content);
    diskName->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    makeLabel(QStringLiteral("label_5"), QRect(340, 102, 231, 16), caption, tr("型号（MN）"), content);
    MnLab = makeLabel(QStringLiteral("MnLab"), QRect(340, 126, 240, 21), value, content);
    makeLabel(QStringLiteral("label_8"), QRect(620, 102, 241, 16), caption, tr("序列号"), content);
    SnLab = makeLabel(QStringLiteral("SnLab"), QRect(620, 126, 240, 21), value, content);
    SnLab->setWordWrap(true);
    makeLabel(QStringLiteral("label_10"), QRect(340, 177, 231, 16), caption, tr("固件版本"), content);
    FwLab = makeLabel(QStringLiteral("FwLab"), QRect(340, 201, 240, 21), value, content);
    makeLabel(QStringLiteral("label_11"), QRect(620, 177, 241, 16), caption, tr("温度"), content);
    TmpLab = makeLabel(QStringLiteral("TmpLab"), QRect(620, 201, 240, 21), value, content);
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

void diskInfoWidget::fillVolumes(QWidget *content, int diskNumber, quint64 diskSize)
{
    uint32_t count = 0;
    VolumeInfo volumes[kMaxVolumes] = {};
    if (ostra_get_volumeinfo(diskNumber, &count, volumes) != ST_OK) {
        qCDebug(lcTarnwell) << "get volume err";
        return;
    }
    const int n = static_cast<int>(qMin<uint32_t>(count, kMaxVolumes));
    diskVolumeLab->setText(
        QObject::tr("硬盘卷总计（%1，%2个分区）").arg(QString::fromStdString(core::sizeText(diskSize))).arg(n));
    content->resize(kPageWidth, contentHeight(n));
    for (int i = 0; i < n; ++i) {
        auto *card = new diskPartitionInfo(content);
        card->setData(volumes[i]);
        char mountPoint[4096] = {};
        if (ostra_get_volume_mountpoint(diskNumber, volumes[i].volume, mountPoint, sizeof mountPoint) == ST_OK) {
            card->setMountPoint(QString::fromUtf8(mountPoint));
        }
        card->move(i % 2 == 0 ? 340 : 620, 385 + 92 * (i / 2));
    }
}

void diskInfoWidget::seleceDiskChange()
{
    qCDebug(lcTarnwell) << "diskInfoWidget";
    const GlobalMap *map = GlobalMap::instance();
    const CachedDisk *disk = map->currentDisk();
    if (disk == nullptr) {
        return;
    }
    const DiskInfo &info = map->diskInfoAt(static_cast<int>(map->currentIndex));

    auto *content = new QWidget;
    content->resize(kPageWidth, kPageHeight);
    content->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    buildForm(content);
    auto *shadow = new QGraphicsDropShadowEffect(shadowLab);
    parseBoxShadow(QStringLiteral("box-shadow: 0px 10px 26px rgba(124, 183, 255, 20);"), shadow);
    shadowLab->setGraphicsEffect(shadow);

    fillVolumes(content, info.diskNumber, info.diskSize);

    featureTags.clear();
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
        QLabel *tag = featureTags[next++];
        tag->setText(featureTagText(bit));
        tag->show();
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
    const int temperature = disk->smartInfo.tempeaure;
    TmpLab->setText(temperature == -1 ? QStringLiteral("N/A") : QStringLiteral("%1℃").arg(temperature));

    const QString title = tr("物理磁盘%1 %2").arg(info.diskNumber).arg(mn).simplified();
    qCDebug(lcTarnwell).noquote() << title;
    QFont font = diskName->font();
    qCDebug(lcTarnwell) << "PixelSize:" << font.pixelSize() << "Weight:" << font.weight();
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
    healthyLab->setStyleSheet(healthPictureStyle(disk->smartInfo.healthState, QLocale::system().name()));

    setWidget(content);
}
