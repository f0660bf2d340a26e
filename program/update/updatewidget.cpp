// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updatewidget.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QUrl>
#include <cstring>

#include "debuglog.h"
#include "MainWindow/wmessagedialog.h"
#include "MainWindow/disktext.h"
#include "MainWindow/widgetform.h"
#include "firmware_update.h"
#include "globalmap.h"
#include "locale_rules.h"
#include "tarnwell_version.h"

updateWidget::updateWidget(QWidget *parent) : QWidget(parent)
{
    qCDebug(lcTarnwell) << "updateWidget";
    setObjectName(QStringLiteral("updateWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(888, 616);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    const QString panel = QStringLiteral("border-radius: 10px;\nbackground: #F3F6FC;");
    const QString heading = QStringLiteral("font-size: 16px;color: #2D2D2D;");
    const QString line = QStringLiteral("font-size: 14px;color: #2D2D2D;background: #F3F6FC;");
    makeLabel(QStringLiteral("label"), QRect(20, 30, 261, 30),
              QStringLiteral("font-size: 22px;font-weight: bold;color: #444444;"), tr("更新升级"), this);
    makeLabel(QStringLiteral("label_2"), QRect(30, 140, 848, 114), panel, this);
    makeLabel(QStringLiteral("label_4"), QRect(20, 102, 171, 22), heading, tr("软件更新"), this);
    softVerLab = makeLabel(QStringLiteral("softVerLab"), QRect(40, 174, 811, 16),
                           QStringLiteral("font-size: 14px;color: rgba(45, 45, 45, 0.6);background: #F3F6FC;"),
                           tr("当前版本：%1").arg(QStringLiteral("V") + QStringLiteral(TARNWELL_VERSION)), this);
#ifdef Q_OS_LINUX
    // Installed from a package, the program is updated with the rest of the system.
    packageLab =
        makeLabel(QStringLiteral("packageLab"), QRect(40, 196, 811, 20),
                  QStringLiteral("font-size: 14px;color: #2D2D2D;background: #F3F6FC;"),
                  tr("在Linux上，新版本由系统的软件包管理器提供（例如 sudo apt update && sudo apt upgrade）"), this);
#endif

    jumpWebBt = new QPushButton(this);
    jumpWebBt->setObjectName(QStringLiteral("jumpWebBt"));
    jumpWebBt->setGeometry(40, 220, 801, 24);
    jumpWebBt->setFlat(true);
    jumpWebBt->setCursor(Qt::PointingHandCursor);
    jumpWebBt->setStyleSheet(QStringLiteral("QPushButton{border: none;background: #F3F6FC;text-align: left;"
                                            "text-decoration: underline;font-size: 14px;color: #2D2D2D;}"
                                            "QPushButton:hover{color: #1289FF;}"));
    const QString address = downloadAddress(QLocale::system().name());
    jumpWebBt->setText(tr("更新软件下载地址：") + address);
    // A build without a download page shows no link.
    jumpWebBt->setVisible(!address.isEmpty());

    label_3 = makeLabel(QStringLiteral("label_3"), QRect(20, 330, 848, 171), panel, this);
    label_5 = makeLabel(QStringLiteral("label_5"), QRect(20, 298, 191, 22), heading, tr("固件更新"), this);
    currentVerLab = makeLabel(QStringLiteral("currentVerLab"), QRect(40, 360, 261, 16), line, tr("当前版本"), this);
    mnLab = makeLabel(QStringLiteral("mnLab"), QRect(310, 360, 311, 16), line, tr("型号"), this);
    snLab = makeLabel(QStringLiteral("snLab"), QRect(40, 400, 401, 16), line, tr("序列号"), this);
    updateFwBt = new QPushButton(tr("选择升级文件"), this);
    updateFwBt->setObjectName(QStringLiteral("updateFwBt"));
    updateFwBt->setGeometry(40, 440, 221, 42);
    updateFwBt->setStyleSheet(QStringLiteral("QPushButton{background: #1289FF;border-radius: 10px;border: none;"
                                             "color: #FFFFFF;font-size: 14px;}QPushButton:hover{background: "
                                             "#004AF0;}QPushButton:pressed{background: #1400E0;}"));

    connect(jumpWebBt, &QPushButton::clicked, this, &updateWidget::jumpToZelWeb);
    for (QWidget *hidden :
         {static_cast<QWidget *>(currentVerLab), static_cast<QWidget *>(label_3), static_cast<QWidget *>(label_5),
          static_cast<QWidget *>(mnLab), static_cast<QWidget *>(snLab), static_cast<QWidget *>(updateFwBt)}) {
        hidden->hide();
    }
}

QString updateWidget::downloadAddress(const QString &localeName)
{
    return downloadAddressFrom(QStringLiteral(TARNWELL_DOWNLOAD_URL), localeName);
}

QString updateWidget::downloadAddressFrom(const QString &configured, const QString &localeName)
{
    QString language = QStringLiteral("en");
    switch (languageForLocale(localeName)) {
    case UiLanguage::Chinese:
        language = QStringLiteral("zh");
        break;
    case UiLanguage::Korean:
        language = QStringLiteral("ko");
        break;
    case UiLanguage::English:
        break;
    }
    QString address = configured.trimmed();
    return address.replace(QLatin1String("{lang}"), language);
}

QByteArray updateWidget::revisionFromFileName(const QString &fileName)
{
    char field[20] = {};
    const QByteArray name = QFileInfo(fileName).fileName().toUtf8();
    std::memcpy(field, name.constData(), static_cast<size_t>(qMin(name.size(), 20)));
    return QByteArray(field + 8, static_cast<int>(qstrnlen(field + 8, 8)));
}

void updateWidget::enableFirmwareSection()
{
    for (QWidget *shown :
         {static_cast<QWidget *>(currentVerLab), static_cast<QWidget *>(label_3), static_cast<QWidget *>(label_5),
          static_cast<QWidget *>(mnLab), static_cast<QWidget *>(snLab), static_cast<QWidget *>(updateFwBt)}) {
        shown->show();
    }
    connect(updateFwBt, &QPushButton::clicked, this, &updateWidget::updateBtClicked, Qt::UniqueConnection);
    connect(GlobalMap::instance(), &GlobalMap::sigCurrentDiskChange, this, &updateWidget::seleceDiskChange,
            Qt::UniqueConnection);
    seleceDiskChange();
}

void updateWidget::jumpToZelWeb()
{
    const QString address = downloadAddress(QLocale::system().name());
    if (!address.isEmpty()) {
        QDesktopServices::openUrl(QUrl(address));
    }
}

void updateWidget::seleceDiskChange()
{
    const CachedDisk *disk = GlobalMap::instance()->currentDisk();
    if (disk == nullptr) {
        return;
    }
    const IdentifyInfo &id = disk->basicInfo.identifyInfo;
    mnLab->setText(tr("型号: ") + fieldText(id.mn, sizeof id.mn));
    snLab->setText(tr("序列号: ") + fieldText(id.sn, sizeof id.sn));
    currentVerLab->setText(tr("当前版本: ") + fieldText(id.fw, sizeof id.fw));
}

void updateWidget::showMessage(const QString &text)
{
    wMessageDialog dialog(this);
    dialog.setText(text, 0);
    dialog.exec();
}

void updateWidget::updateBtClicked()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("选择升级文件"), QStringLiteral("./"), tr("File(*.bin)"));
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return;
    }
    updateFromFile(path);
}

void updateWidget::updateFromFile(const QString &filePath)
{
    const QByteArray revision = revisionFromFileName(filePath);
    const core::FirmwareImage image = core::readFirmwareImage(QFile::encodeName(filePath).toStdString());
    if (image.problem == core::FirmwareImageProblem::Unreadable) {
        qCDebug(lcTarnwell) << "open file fail";
        showMessage(tr("打开升级bin文件失败"));
        return;
    }
    if (!image.ok()) {
        showMessage(tr("升级失败"));
        return;
    }
    const core::Disk target = GlobalMap::instance()->currentTarget();
    if (!target.valid()) {
        showMessage(tr("打开磁盘失败"));
        return;
    }
    core::FirmwareUpdateRequest request;
    request.diskPath = target.path;
    request.image = image.bytes;
    request.revision = revision.toStdString();
    const core::FirmwareUpdateResult result = core::updateFirmware(request);
    if (result.outcome == core::FirmwareUpdateResult::Outcome::OpenFailed) {
        showMessage(tr("打开磁盘失败"));
        return;
    }
    showMessage(result.updated() ? tr("升级成功") : tr("升级失败"));
}
