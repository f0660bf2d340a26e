/* SPDX-License-Identifier: GPL-3.0-or-later */
// The update page: the program's version, where newer versions come from (on Linux the package
// manager) and the download page if the build names one. It also carries a firmware-update section
// for the maker's drives, built hidden and not connected; the program shows it with --all-tools.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class updateWidget : public QWidget {
    Q_OBJECT

public:
    explicit updateWidget(QWidget *parent = nullptr);

    // The download page for newer versions that the build was configured with, in the locale's
    // language; empty when the build names none.
    static QString downloadAddress(const QString &localeName);
    // The same from a configured address: "{lang}" becomes zh, ko or en after the locale.
    static QString downloadAddressFrom(const QString &configured, const QString &localeName);
    // The new firmware revision carried in an image's file name: bytes 8 to 15 of its first 20.
    static QByteArray revisionFromFileName(const QString &fileName);

    // Writes the image in filePath to the current drive and says how it went (the firmware button
    // leads here once the user has chosen a file).
    void updateFromFile(const QString &filePath);
    // Shows the firmware section and connects its button and the drive-change handler.
    void enableFirmwareSection();

public slots:
    void updateBtClicked();
    void jumpToZelWeb();
    void seleceDiskChange();

private:
    void showMessage(const QString &text);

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
