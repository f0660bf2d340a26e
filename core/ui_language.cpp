// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_language.h"

#include <cstdlib>

namespace core {

// Chooses one of three interface languages from a locale name and derives that name from the
// process's environment. environmentLocaleName hands four variables to localeNameFor, which
// reduces them to a plain name such as "ko_KR". languageForLocale compares a name whole and with
// its case, so a spelling outside its two lists gives English.
int languageIndex(UiLanguage language)
{
    switch (language) {
    case UiLanguage::Chinese:
        return 0;
    case UiLanguage::Korean:
        return 1;
    case UiLanguage::English:
        break;
    }
    return 2;
}

UiLanguage languageForLocale(const std::string &localeName)
{
    for (const char *name : {"zh_TW", "zh_CN", "zh_HK", "zh_SG"}) {
        if (localeName == name) {
            return UiLanguage::Chinese;
        }
    }
    for (const char *name : {"KO", "ko_KR", "ko_KP"}) {
        if (localeName == name) {
            return UiLanguage::Korean;
        }
    }
    return UiLanguage::English;
}

std::string localeNameFor(const char *lcAll, const char *lcMessages, const char *lang, const char *language)
{
    std::string name;
    for (const char *value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if ((name.empty() || name == "C" || name == "POSIX") && language != nullptr && *language != '\0') {
        name = language;
        // LANGUAGE is a list parted by colons, so "ko:en" gives "ko" here and "ko_KR" at the end.
        name = name.substr(0, name.find(':'));
    }
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty()) {
        return "C";
    }
    // languageForLocale knows no bare "zh" or "ko"; without a territory both would give English.
    if (name == "zh") {
        return "zh_CN";
    }
    if (name == "ko") {
        return "ko_KR";
    }
    return name;
}

std::string environmentLocaleName()
{
    return localeNameFor(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                         std::getenv("LANGUAGE"));
}

} // namespace core
