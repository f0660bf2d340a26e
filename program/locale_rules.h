/* SPDX-License-Identifier: GPL-3.0-or-later */
// Which of the three interface languages a system locale name selects, and the files and picture
// names that follow from it. Shared by start-up, the help link and the overview's health picture.
#pragma once

#include <QString>

#include "ui_language.h"

// The core's language choice, which the core's texts (host summary labels) are indexed by.
using UiLanguage = core::UiLanguage;

class QTranslator;

// "zh_TW", "zh_CN", "zh_HK", "zh_SG" give Chinese; "KO", "ko_KR", "ko_KP" Korean; anything else English.
UiLanguage languageForLocale(const QString &localeName);

// "translations/lang_Chinese" and so on, relative to the working directory (no .qm suffix).
QString translationFileForLocale(const QString &localeName);
// The locale of Qt's own translations (file dialogs, standard buttons) that goes with the interface
// language: "zh_CN" or "ko"; empty for English, which Qt has built in.
QString qtTranslationLocale(const QString &localeName);
// Loads Qt's own translations for the interface language of localeName from Qt's translation folder
// (or from folder when it is not empty) into translator; false when there is none to load.
bool loadQtTranslations(QTranslator &translator, const QString &localeName, const QString &folder = QString());
// "./固态硬盘FAQ_中文.pdf" and so on.
QString faqFileForLocale(const QString &localeName);
// "Ch", "Ko" or "En": the suffix of the health pictures.
QString pictureSuffixForLocale(const QString &localeName);
