/* SPDX-License-Identifier: GPL-3.0-or-later */
// Which of the three interface languages a locale name selects, and the locale name of the
// process's environment without a locale library.
#pragma once

#include <string>

namespace core {

enum class UiLanguage { Chinese, Korean, English };

// "zh_TW", "zh_CN", "zh_HK", "zh_SG" give Chinese; "KO", "ko_KR", "ko_KP" Korean; anything else English.
UiLanguage languageForLocale(const std::string &localeName);
// The place of a language in the core's tables of texts: Chinese 0, Korean 1, English 2.
int languageIndex(UiLanguage language);

// The locale name ("zh_CN", "ko_KR", "en_US", "C") that the environment selects for messages:
// LC_ALL, else LC_MESSAGES, else LANG, else the first of LANGUAGE (for an empty, "C" or "POSIX"
// choice); the codeset and modifier dropped, and a bare "zh" or "ko" given its usual territory.
std::string environmentLocaleName();
// The same for the given values of those four variables (null for one that is not set).
std::string localeNameFor(const char *lcAll, const char *lcMessages, const char *lang, const char *language);

} // namespace core
