// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale_rules.h"

#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

// Only the string type is converted here; the choice is the core's. The functions below all reach
// the language through this one, so the translation file, Qt's catalogue, the help document and
// the picture suffix cannot disagree.
UiLanguage languageForLocale(const QString &localeName)
{
    return core::languageForLocale(localeName.toStdString());
}

QString translationFileForLocale(const QString &localeName)
{
    switch (languageForLocale(localeName)) {
    case UiLanguage::Chinese:
        return QStringLiteral("translations/lang_Chinese");
    case UiLanguage::Korean:
        return QStringLiteral("translations/lang_Korean");
    case UiLanguage::English:
        // English leaves the switch and takes the return below it, which also serves as the
        // fallback. With no default label, a compiler that warns of unhandled enumerators can
        // point out a language added to UiLanguage.
        break;
    }
    return QStringLiteral("translations/lang_English");
}

QString qtTranslationLocale(const QString &localeName)
{
    switch (languageForLocale(localeName)) {
    case UiLanguage::Chinese:
        return QStringLiteral("zh_CN");
    case UiLanguage::Korean:
        return QStringLiteral("ko");
    case UiLanguage::English:
        break;
    }
    // The empty result is what loadQtTranslations() tests to tell that there is no catalogue to
    // load.
    return QString();
}

bool loadQtTranslations(QTranslator &translator, const QString &localeName, const QString &folder)
{
    const QString locale = qtTranslationLocale(localeName);
    // For English the translator is left untouched. For "ko_KR" the locale is "ko" and the
    // catalogue looked for is "qt_ko".
    if (locale.isEmpty()) {
        return false;
    }
    // "qt_" is the catalogue that brings in the translations of every Qt module installed.
    return translator.load(QStringLiteral("qt_") + locale,
                           folder.isEmpty() ? QLibraryInfo::location(QLibraryInfo::TranslationsPath) : folder);
}

QString faqFileForLocale(const QString &localeName)
{
    switch (languageForLocale(localeName)) {
    case UiLanguage::Chinese:
        return QStringLiteral("./固态硬盘FAQ_中文.pdf");
    case UiLanguage::Korean:
        return QStringLiteral("./固态硬盘FAQ_韩文.pdf");
    case UiLanguage::English:
        break;
    }
    return QStringLiteral("./固态硬盘FAQ_英文.pdf");
}

QString pictureSuffixForLocale(const QString &localeName)
{
    switch (languageForLocale(localeName)) {
    case UiLanguage::Chinese:
        return QStringLiteral("Ch");
    case UiLanguage::Korean:
        return QStringLiteral("Ko");
    case UiLanguage::English:
        break;
    }
    return QStringLiteral("En");
}
