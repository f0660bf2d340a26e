/* SPDX-License-Identifier: GPL-3.0-or-later */
// The host summary as the system-information page and its workbook show it: the six tabs, their
// row labels in the three interface languages, their values, and the Excel workbook of it all.
// tarnwell-cli writes the same workbook through these functions. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "host.h"
#include "ui_language.h"
#include "xlsxdocument.h"

namespace core {

enum class HostTab { Computer = 0, Mainboard, Processor, Memory, Bios, IdeController };
constexpr int kHostTabCount = 6;

// The tab's title (its button and its section of the workbook) and its row names.
std::string hostTabTitle(HostTab tab, UiLanguage language);
std::vector<std::string> hostTabLabels(HostTab tab, UiLanguage language);
// The tab's values as the records hold them, one per row name.
std::vector<std::string> hostTabValues(const HostSummary &summary, HostTab tab);
bool hostTabAvailable(const HostSummary &summary, HostTab tab);
// A value as the page shows it: blanks simplified, "N/A" when nothing is left.
std::string hostDisplayText(const std::string &value);

// Two columns 30 wide; each tab a merged section title (12-point bold dark blue, centred, 50 high)
// followed by its rows of name and value, a blank row between sections. Values are written as
// stored, whatever the queries returned.
XlsxDocument hostWorkbook(const HostSummary &summary, UiLanguage language);

} // namespace core
