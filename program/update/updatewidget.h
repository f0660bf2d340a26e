// The update page: the program's version and the link to newer versions. It also carries a
// firmware-update section for the maker's drives, built hidden and not connected; the program
// shows the software section only.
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

    // The download page for newer versions: the Chinese one for Chinese locales, else the English one.
    static QString downloadAddress(const QString &localeName);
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
    QPushButton *jumpWebBt;
    QLabel *label_3;
    QLabel *label_5;
    QLabel *currentVerLab;
    QLabel *mnLab;
    QLabel *snLab;
    QPushButton *updateFwBt;
};
