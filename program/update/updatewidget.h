/* SPDX-License-Identifier: GPL-3.0-or-later */
// The update page: the program's version, where newer versions come from (on Linux the package
// manager) and the download page if the build names one. It also carries a firmware-update section
// for the maker's drives, built hidden and not connected; the program shows it with --all-tools.
// The image's checks and the write run on a thread of the page; the window waits on neither.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "disk.h"
#include "firmware_update.h"

class QLabel;
class QPushButton;

class updateWidget : public QWidget {
    Q_OBJECT

public:
    explicit updateWidget(QWidget *parent = nullptr);
    // Waits for a write under way: a download cannot be stopped once it began.
    ~updateWidget() override;

    // The download page for newer versions that the build was configured with, in the locale's
    // language; empty when the build names none.
    static QString downloadAddress(const QString &localeName);
    // The same from a configured address: "{lang}" becomes zh, ko or en after the locale.
    static QString downloadAddressFrom(const QString &configured, const QString &localeName);
    // The new firmware revision carried in an image's file name: bytes 8 to 15 of its first 20.
    static QByteArray revisionFromFileName(const QString &fileName);

    // The firmware button leads here once the user has chosen a file: the image is read and checked
    // off the GUI thread; a refusal says why, else a question names the drive and the image, and
    // only after its confirmation is the image written (off the GUI thread too) and the outcome
    // shown. Returns at once; sigFirmwareFlowEnded() follows the last message.
    void updateFromFile(const QString &filePath);
    // Shows the firmware section for the maker's drives and connects its button and the
    // drive-change handler.
    void enableFirmwareSection();
    // A check or a write is under way.
    bool isFirmwareBusy() const { return m_busy; }

    // The reason of a refusal in the user's language.
    static QString refusalText(core::FirmwareRefusal refusal, const QString &currentRevision, const QString &revision);

signals:
    void sigFirmwareFlowEnded();

public slots:
    void updateBtClicked();
    void jumpToZelWeb();
    void seleceDiskChange();

private:
    // What the checks found, handed back to the GUI thread.
    struct Checked {
        core::FirmwareImageProblem problem = core::FirmwareImageProblem::None;
        core::FirmwareRefusal refusal = core::FirmwareRefusal::None;
        std::vector<unsigned char> bytes;
    };

    void showMessage(const QString &text);
    void showFirmwareSection(bool shown);
    // Runs job on the page's thread; done is called on the GUI thread with its result.
    void runOffThread(std::function<void()> job);
    void imageChecked(const QString &filePath, const QByteArray &revision, const core::Disk &target,
                      const QString &currentRevision, const Checked &checked);
    void imageWritten(const QString &revision, const QString &currentRevision,
                      const core::FirmwareUpdateResult &result);
    void endFirmwareFlow();

    bool m_firmwareEnabled = false;
    bool m_busy = false;
    bool m_heldRefresh = false;
    std::thread m_worker;

    QLabel *softVerLab;
    QLabel *packageLab = nullptr;
    QPushButton *jumpWebBt;
    QLabel *label_3;
    QLabel *label_5;
    QLabel *currentVerLab;
    QLabel *mnLab;
    QLabel *snLab;
    QPushButton *updateFwBt;
};
