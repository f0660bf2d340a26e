/* SPDX-License-Identifier: GPL-3.0-or-later */
// The disk overview: the current drive's health picture, identity, interface, temperature, WWN,
// feature tags and one card per volume. Rebuilt from the registry whenever the current drive changes.
#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

#include "health.h"

class QLabel;
struct CachedDisk;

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
    // A reason behind the rating, in the user's language.
    static QString healthReasonText(const core::HealthReason &reason);
    // The lines under the health picture: the reasons that lower the rating worst first, or why there
    // is no rating (yet); and the notes that do not lower it (life unknown, a logged error, ...).
    static QStringList healthLines(const CachedDisk &disk);
    static QStringList healthNotes(const CachedDisk &disk);
    // Where the remaining life comes from ("寿命未知" for none), and the drive's own verdict.
    static QString lifeSourceText(core::LifeSource source);
    static QString verdictText(core::SmartVerdict verdict);
    // The lines above the reasons: the life's source and the verdict, for a drive whose health data
    // was read; none otherwise.
    static QStringList healthFacts(const CachedDisk &disk);

signals:
    // The user asked for the drive's history and charts.
    void sigShowHistory();

public slots:
    void seleceDiskChange();

private:
    void buildForm(QWidget *content);
    void fillVolumes(QWidget *content, int diskNumber, quint64 diskSize);
    void fillHealth(const CachedDisk &disk);
    // Moves the feature caption and tags below the lines under the picture (ending at linesBottom, 0
    // for none); the content grows when they need it.
    void placeFeatures(QWidget *content, int linesBottom);

    QLabel *shadowLab = nullptr;
    QLabel *healthyLab = nullptr;
    QLabel *diskName = nullptr;
    QLabel *namesLab = nullptr;
    QLabel *MnLab = nullptr;
    QLabel *SnLab = nullptr;
    QLabel *FwLab = nullptr;
    QLabel *TmpLab = nullptr;
    QLabel *label_life = nullptr;
    QLabel *LifeLab = nullptr;
    QLabel *healthFactsLab = nullptr;
    QLabel *healthReasonsLab = nullptr;
    QLabel *healthNotesLab = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *InterfaceLab = nullptr;
    QLabel *label_15 = nullptr;
    QLabel *WwnLab = nullptr;
    QLabel *diskVolumeLab = nullptr;
    QLabel *isZelSsdIcon = nullptr;
    QLabel *isZelSsdText = nullptr;
    QList<QLabel *> featureTags;
};
