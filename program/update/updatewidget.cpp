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

// Lays out the update page with fixed geometry and drives the firmware update behind its button.
// The flow goes from updateBtClicked() to updateFromFile(), which checks the image on a worker
// thread, then to imageChecked(), which asks the user and starts the write on a second worker, and
// ends in imageWritten() and endFirmwareFlow(). Each worker posts its result back through a queued
// call, so widgets are touched on the GUI thread only. m_busy spans the flow from the check to the
// last message and keeps a second one out. GlobalMap supplies the selected drive and the hold on
// refreshes.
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
    // The panel is made before the labels it backs, because a later sibling is stacked above an
    // earlier one. It covers y 140 to 254, so the version line at 174, the package line at 196 and
    // the link at 220 to 244 lie on it.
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

    // Same stacking rule as above: this panel covers y 330 to 501 and must come before the three
    // labels and the button (440 to 482) that lie on it. The heading label_5 at y 298 sits above
    // the panel.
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
    // The section starts hidden and updateFwBt has no handler yet; enableFirmwareSection()
    // supplies both.
    showFirmwareSection(false);
}

QString updateWidget::downloadAddress(const QString &localeName)
{
    return downloadAddressFrom(QStringLiteral(TARNWELL_DOWNLOAD_URL), localeName);
}

// Trimming comes first, so a configured value of nothing but blanks counts as no address and hides
// the link. For a Korean locale "pages/{lang}/new" becomes "pages/ko/new"; an address without the
// placeholder comes back unchanged in every language.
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

// Works on UTF-8 bytes of the bare name, not on characters, so a non-ASCII character takes up
// several positions. "FW_IMAGESN12345A.bin" gives "SN12345A": bytes 0 to 7 are skipped and the
// next eight taken. The buffer starts zeroed, so a name of eight bytes or fewer, such as "fw.bin",
// yields an empty revision.
QByteArray updateWidget::revisionFromFileName(const QString &fileName)
{
    char field[20] = {};
    const QByteArray name = QFileInfo(fileName).fileName().toUtf8();
    std::memcpy(field, name.constData(), static_cast<size_t>(qMin(name.size(), 20)));
    // The length is bounded to 8 because a long name fills all 20 bytes and leaves no terminating
    // zero in the buffer.
    return QByteArray(field + 8, static_cast<int>(qstrnlen(field + 8, 8)));
}

updateWidget::~updateWidget()
{
    // A std::thread destroyed while joinable ends the program, and the job still uses this page,
    // so the join has to come before the members go. It blocks the GUI thread until the job
    // returns.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // A result the worker has posted but the event loop has not delivered is dropped with the
    // page, so imageWritten() will not release the hold in that case. m_heldRefresh is true only
    // if this page took the hold, which leaves a hold taken elsewhere alone.
    if (m_heldRefresh && GlobalMap::instance() != nullptr) {
        GlobalMap::instance()->setRefreshHeld(false);
    }
}

void updateWidget::showFirmwareSection(bool shown)
{
    // The casts give the list a single element type; QLabel* and QPushButton* side by side would
    // not deduce one.
    for (QWidget *widget :
         {static_cast<QWidget *>(currentVerLab), static_cast<QWidget *>(label_3), static_cast<QWidget *>(label_5),
          static_cast<QWidget *>(mnLab), static_cast<QWidget *>(snLab), static_cast<QWidget *>(updateFwBt)}) {
        widget->setVisible(shown);
    }
}

// May be called again: the unique connections keep one click from starting the handler twice. The
// closing call to seleceDiskChange() fills the section for the drive already selected, since no
// change signal will come for it.
void updateWidget::enableFirmwareSection()
{
    m_firmwareEnabled = true;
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

// Runs on each change of drive and once from enableFirmwareSection(). Visibility is settled before
// the null test, so losing the drive hides the section; the labels then keep their old text out of
// sight. The identify fields are passed with their sizes because they are fixed-size arrays.
void updateWidget::seleceDiskChange()
{
    const CachedDisk *disk = GlobalMap::instance()->currentDisk();
    // Only the maker's drives take the maker's firmware.
    showFirmwareSection(m_firmwareEnabled && disk != nullptr && disk->isZelSsd);
    if (disk == nullptr) {
        return;
    }
    const IdentifyInfo &id = disk->basicInfo.identifyInfo;
    mnLab->setText(tr("型号: ") + fieldText(id.mn, sizeof id.mn));
    snLab->setText(tr("序列号: ") + fieldText(id.sn, sizeof id.sn));
    currentVerLab->setText(tr("当前版本: ") + fieldText(id.fw, sizeof id.fw));
}

// exec() runs a nested event loop and returns when the dialog closes. Other events are therefore
// handled while a message is open, which is why the flow clears m_busy only after its last
// message.
void updateWidget::showMessage(const QString &text)
{
    wMessageDialog dialog(this);
    dialog.setText(text, 0);
    dialog.exec();
}

void updateWidget::updateBtClicked()
{
    if (m_busy) {
        return;
    }
    const QString path =
        QFileDialog::getOpenFileName(this, tr("选择升级文件"), QStringLiteral("./"), tr("File(*.bin)"));
    // A cancelled dialog returns an empty path; that ends here without a message and without
    // sigFirmwareFlowEnded().
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return;
    }
    updateFromFile(path);
}

// Maps a refusal to text for both the check before the question and the one reported by the write
// itself. The two revisions are used by RevisionMismatch alone, so other callers may pass empty
// strings. None gives an empty string.
QString updateWidget::refusalText(core::FirmwareRefusal refusal, const QString &currentRevision,
                                  const QString &revision)
{
    using core::FirmwareRefusal;
    switch (refusal) {
    case FirmwareRefusal::TooShort:
        return tr("文件太短，不是固件文件");
    case FirmwareRefusal::BadChecksum:
        return tr("固件文件的校验和错误：文件已损坏或不是固件文件");
    case FirmwareRefusal::OtherHardware:
        return tr("固件文件适用于其他硬件：其信息块与磁盘的不一致（控制器标识、硬件参数）");
    case FirmwareRefusal::RevisionMismatch:
        // The new revision fills %1 and the drive's own %2. Passing both in one arg() call
        // replaces them in one pass, so a percent sign inside a revision is not expanded again.
        return tr("新固件版本%1与磁盘当前的版本%2不匹配：前七个字符必须相同，最后一个字符不能更小")
            .arg(revision, currentRevision);
    case FirmwareRefusal::NotMakerDrive:
        return tr("该磁盘不是本厂商的磁盘，或其信息块没有已知的固件系列");
    case FirmwareRefusal::NoRevision:
        return tr("文件名中没有新固件版本（文件名的第9至16个字符）");
    case FirmwareRefusal::None:
        break;
    }
    return QString();
}

// Holds one thread at a time. Assigning to a std::thread that is still joinable ends the program,
// so the finished one is joined first. m_busy and the order of the flow ensure that the earlier
// job has already posted its result, which keeps this wait short.
void updateWidget::runOffThread(std::function<void()> job)
{
    if (m_worker.joinable()) {
        m_worker.join(); // the last job has posted its result and ended
    }
    m_worker = std::thread(std::move(job));
}

void updateWidget::updateFromFile(const QString &filePath)
{
    // Repeated from updateBtClicked() because this method is public and can be called without the
    // button.
    if (m_busy) {
        return;
    }
    const core::Disk target = GlobalMap::instance()->currentTarget();
    const CachedDisk *disk = GlobalMap::instance()->currentDisk();
    if (!target.valid() || disk == nullptr) {
        showMessage(tr("打开磁盘失败"));
        // The early refusals emit the signal directly instead of calling endFirmwareFlow(), since
        // neither m_busy nor the button has been changed yet.
        emit sigFirmwareFlowEnded();
        return;
    }
    if (!disk->isZelSsd) {
        showMessage(tr("升级失败：%1").arg(refusalText(core::FirmwareRefusal::NotMakerDrive, QString(), QString())));
        emit sigFirmwareFlowEnded();
        return;
    }
    const IdentifyInfo &id = disk->basicInfo.identifyInfo;
    const QString currentRevision = fieldText(id.fw, sizeof id.fw);
    const QByteArray revision = revisionFromFileName(filePath);
    // Set before the thread starts and before control returns to the event loop, so no second
    // click can slip in between.
    m_busy = true;
    updateFwBt->setEnabled(false);
    const std::string path = QFile::encodeName(filePath).toStdString();
    const std::string current = currentRevision.toStdString();
    // The job gets copies of what it needs, not the cached disk entry. The target is fixed here
    // too: if the user selects another drive during the check, the question and the write still
    // concern the one this flow began with.
    runOffThread([this, path, current, filePath, revision, target, currentRevision]() {
        Checked checked;
        core::FirmwareImage image = core::readFirmwareImage(path);
        checked.problem = image.problem;
        // An image that could not be read leaves refusal at None, so imageChecked() has to look at
        // problem before it trusts refusal.
        if (image.ok()) {
            checked.refusal = core::checkFirmwareImage(image.bytes, revision.toStdString(), current);
            checked.bytes = std::move(image.bytes);
        }
        QMetaObject::invokeMethod(
            this,
            [this, filePath, revision, target, currentRevision, checked]() {
                imageChecked(filePath, revision, target, currentRevision, checked);
            },
            Qt::QueuedConnection);
    });
}

// Back on the GUI thread with the worker's findings. Each way out before the write shows its
// reason, or nothing when the user declines, and calls endFirmwareFlow(); without that call the
// button would stay disabled.
void updateWidget::imageChecked(const QString &filePath, const QByteArray &revision, const core::Disk &target,
                                const QString &currentRevision, const Checked &checked)
{
    const QString newRevision = QString::fromLatin1(revision);
    switch (checked.problem) {
    case core::FirmwareImageProblem::None:
        break;
    case core::FirmwareImageProblem::Unreadable:
    case core::FirmwareImageProblem::NotAFile:
        qCDebug(lcTarnwell) << "open file fail";
        showMessage(tr("打开升级bin文件失败"));
        endFirmwareFlow();
        return;
    case core::FirmwareImageProblem::Empty:
        showMessage(tr("升级失败：%1").arg(tr("文件是空的")));
        endFirmwareFlow();
        return;
    case core::FirmwareImageProblem::TooLarge:
        showMessage(tr("升级失败：%1").arg(tr("文件大于32 MiB，不能写入磁盘")));
        endFirmwareFlow();
        return;
    }
    if (checked.refusal != core::FirmwareRefusal::None) {
        showMessage(tr("升级失败：%1").arg(refusalText(checked.refusal, currentRevision, newRevision)));
        endFirmwareFlow();
        return;
    }

    wMessageDialog question(this);
    question.setText(tr("将固件文件%1（版本%2）写入%3，当前固件版本%4？写入过程中断电或拔出磁盘可能使其无法使用。")
                         .arg(QFileInfo(filePath).fileName(), newRevision, driveDescription(target), currentRevision),
                     1);
    question.setConfirmText(tr("更新固件"));
    question.exec();
    if (!question.isConfirmed()) {
        endFirmwareFlow();
        return;
    }

    core::FirmwareUpdateRequest request;
    request.diskPath = target.path;
    request.image = checked.bytes;
    request.revision = revision.toStdString();
    // No refresh reads the drive while it takes its new firmware.
    if (!GlobalMap::instance()->isRefreshHeld()) {
        // The hold is taken only when nobody else has it, and m_heldRefresh remembers that. If a
        // hold was already in place, imageWritten() leaves it for its owner to release.
        GlobalMap::instance()->setRefreshHeld(true);
        m_heldRefresh = true;
    }
    runOffThread([this, request, newRevision, currentRevision]() {
        const core::FirmwareUpdateResult result = core::updateFirmware(request);
        QMetaObject::invokeMethod(
            this,
            [this, newRevision, currentRevision, result]() { imageWritten(newRevision, currentRevision, result); },
            Qt::QueuedConnection);
    });
}

void updateWidget::imageWritten(const QString &revision, const QString &currentRevision,
                                const core::FirmwareUpdateResult &result)
{
    // Released before any message, so that refreshes do not stay blocked while a dialog waits for
    // the user.
    if (m_heldRefresh) {
        m_heldRefresh = false;
        GlobalMap::instance()->setRefreshHeld(false);
    }
    // The order of the tests matters: a busy drive is a special case of OpenFailed and must be
    // tested before the general one. A refusal comes next to last, and what remains is reported by
    // its status number.
    if (result.outcome == core::FirmwareUpdateResult::Outcome::OpenFailed && result.status == ERR_BUSY) {
        showMessage(tr("磁盘正被其他任务占用（例如迁移正在读取它），未写入任何内容"));
    } else if (result.outcome == core::FirmwareUpdateResult::Outcome::OpenFailed) {
        showMessage(tr("打开磁盘失败"));
    } else if (result.updated()) {
        showMessage(tr("升级成功"));
    } else if (result.refusal != core::FirmwareRefusal::None) {
        // The revision reported with the result is preferred to the cached one, which serves only
        // when the result has none.
        const QString current =
            result.currentRevision.empty() ? currentRevision : QString::fromStdString(result.currentRevision);
        showMessage(tr("升级失败：%1").arg(refusalText(result.refusal, current, revision)));
    } else {
        qCDebug(lcTarnwell) << "firmware update failed, status" << result.status;
        showMessage(tr("升级失败：%1").arg(tr("磁盘没有接受固件（状态%1）").arg(result.status)));
    }
    endFirmwareFlow();
}

void updateWidget::endFirmwareFlow()
{
    m_busy = false;
    updateFwBt->setEnabled(true);
    emit sigFirmwareFlowEnded();
}
