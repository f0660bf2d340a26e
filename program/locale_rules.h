/* SPDX-License-Identifier: GPL-3.0-or-later */
// Which of the three interface languages a system locale name selects, and the files and picture
// names that follow from it. Shared by start-up, the help link and the overview's health picture.
#pragma once

#include <QString>

#include "ui_language.h"

// The core's language choice, which the core's texts (host summary labels) are indexed by.
using UiLanguage = core::UiLanguage;

// "zh_TW", "zh_CN", "zh_HK", "zh_SG" give Chinese; "KO", "ko_KR", "ko_KP" Korean; anything else English.
UiLanguage languageForLocale(const QString &localeName);

// "translations/lang_Chinese" and so on, relative to the working directory (no .qm suffix).
QString translationFileForLocale(const QString &localeName);
// "./固态硬盘FAQ_中文.pdf" and so on.
QString faqFileForLocale(const QString &localeName);
// "Ch", "Ko" or "En": the suffix of the health pictures.
QString pictureSuffixForLocale(const QString &localeName);
