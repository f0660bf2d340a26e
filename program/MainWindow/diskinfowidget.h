/* SPDX-License-Identifier: GPL-3.0-or-later */
// The disk overview: the current drive's health picture, identity, interface, temperature, WWN,
// feature tags and one card per volume. Rebuilt from the registry whenever the current drive changes.
#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

class QLabel;

class diskInfoWidget : public QScrollArea {
    Q_OBJECT

public:
    explicit diskInfoWidget(QWidget *parent = nullptr);

    // The texts of the page's rules, shared with tests.
    static QString featureTagText(int bit);
    static QString interfaceText(int transferMode);
    static QString healthPictureStyle(int healthState, const QString &localeName);
    // The content height for a number of volume cards.
    static int contentHeight(int volumeCount);

public slots:
    void seleceDiskChange();

private:
    void buildForm(QWidget *content);
    void fillVolumes(QWidget *content, int diskNumber, quint64 diskSize);

    QLabel *shadowLab = nullptr;
    QLabel *healthyLab = nullptr;
    QLabel *diskName = nullptr;
    QLabel *MnLab = nullptr;
    QLabel *SnLab = nullptr;
    QLabel *FwLab = nullptr;
    QLabel *TmpLab = nullptr;
    QLabel *InterfaceLab = nullptr;
    QLabel *label_15 = nullptr;
    QLabel *WwnLab = nullptr;
    QLabel *diskVolumeLab = nullptr;
    QLabel *isZelSsdIcon = nullptr;
    QLabel *isZelSsdText = nullptr;
    QList<QLabel *> featureTags;
};
