// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostsummary.h"

#include "utf8_text.h"

namespace core {

namespace {

// Turns a HostSummary into the titles, labels and values of the six tabs and lays them out as a
// workbook. Titles and labels come from kTabs, indexed by HostTab and then by languageIndex, so
// its entries must keep the order of both. Labels and values are paired by position alone: a label
// moved or added in kTabs needs the same change in hostTabValues. hostWorkbook joins the two and
// writes the values as they are, without the "N/A" that hostDisplayText puts in for blanks.
struct TabTexts {
    const char *title[3]; // Chinese, Korean, English
    std::vector<const char *> labels[3];
};

// Indexed by HostTab.
const TabTexts kTabs[kHostTabCount] = {
    {{"电脑概况", "컴퓨터", "Computer"},
     {{"操作系统", "用户名", "主机名"},
      {"오퍼레이팅 시스템", "유저 명", "호스트 명"},
      {"Operating System", "Username", "Hostname"}}},
    {{"主板信息", "메인보드", "Mainboard"},
     {{"主板型号", "序列号", "主板版本"},
      {"메인보드 모델", "시리얼", "메인보드 버전"},
      {"Motherboard Model", "Serial Number", "Motherboard Version"}}},
    {{"处理器信息", "프로세서", "Processor"},
     {{"处理器型号", "核心数", "频率", "处理器数量"},
      {"CPU 모델", "코어 수량", "주파수", "프로세서 수"},
      {"CPU Model", "Number of Cores", "Frequency", "Number of Processor"}}},
    {{"内存信息", "메모리", "Memory"},
     {{"内存型号", "序列号", "容量", "运行频率", "制造商"},
      {"메모리 모델", "시리얼", "용량", "동작 주파수", "제조사"},
      {"Memory Model", "Serial Number", "Capacity", "Operating Frequency", "Manufacturer"}}},
    {{"BIOS信息", "BIOS", "BIOS"},
     {{"BIOS版本", "BIOS日期", "制造商"},
      {"BIOS 버전", "BIOS 날짜", "제조사"},
      {"BIOS Version", "BIOS Date", "Manufacturer"}}},
    {{"IDE控制器", "IDE 컨트롤러", "IDE Controller"},
     {{"驱动程序描述", "制造商", "驱动程序版本", "驱动程序提供商"},
      {"드라이버 설명", "제조사", "드라이버 버전", "드라이버  공급자"},
      {"Driver Description", "Manufacturer", "Driver Version", "Driver Provider"}}},
};

} // namespace

// The tab is used as an array index without a range check, so it must be one of the six
// enumerators.
std::string hostTabTitle(HostTab tab, UiLanguage language)
{
    return kTabs[static_cast<int>(tab)].title[languageIndex(language)];
}

std::vector<std::string> hostTabLabels(HostTab tab, UiLanguage language)
{
    const auto &labels = kTabs[static_cast<int>(tab)].labels[languageIndex(language)];
    return std::vector<std::string>(labels.begin(), labels.end());
}

// The has-flags are not consulted: a record that no query filled still gives one value per label,
// empty where its fields are.
std::vector<std::string> hostTabValues(const HostSummary &s, HostTab tab)
{
    switch (tab) {
    case HostTab::Computer:
        return {utf8FromUtf16(s.computer.os, 200), utf8Field(s.computer.userName), utf8Field(s.computer.hostName)};
    case HostTab::Mainboard:
        return {utf8Field(s.board.product), utf8Field(s.board.serial), utf8Field(s.board.version)};
    case HostTab::Processor:
        // The thread count comes last because the fourth label is the number of processors, not
        // the number of cores.
        return {utf8Field(s.cpu.version), utf8Field(s.cpu.coreCount), utf8Field(s.cpu.frequency),
                utf8Field(s.cpu.threadCount)};
    case HostTab::Memory: {
        // Only the first module is shown. When the memory was filled from the system's files, that
        // entry holds just a size and the other four values are empty.
        const MemModule &m = s.memory.modules[0];
        return {utf8Field(m.partNumber), utf8Field(m.serial), utf8Field(m.size), utf8Field(m.speed),
                utf8Field(m.manufacturer)};
    }
    case HostTab::Bios:
        return {utf8Field(s.bios.version), utf8Field(s.bios.releaseDate), utf8Field(s.bios.vendor)};
    case HostTab::IdeController:
        return {s.ide.description, s.ide.manufacturer, s.ide.version, s.ide.provider};
    }
    return {};
}

bool hostTabAvailable(const HostSummary &s, HostTab tab)
{
    switch (tab) {
    case HostTab::Computer:
        return s.hasComputer;
    case HostTab::Mainboard:
        return s.hasBoard;
    case HostTab::Processor:
        return s.hasCpu;
    case HostTab::Memory:
        return s.hasMemory;
    case HostTab::Bios:
        return s.hasBios;
    case HostTab::IdeController:
        return s.hasIde;
    }
    return false;
}

std::string hostDisplayText(const std::string &value)
{
    const std::string simplified = simplifiedText(value);
    return simplified.empty() ? "N/A" : simplified;
}

XlsxDocument hostWorkbook(const HostSummary &summary, UiLanguage language)
{
    XlsxDocument document;
    document.setColumnWidth(1, 2, 30);
    const XlsxFormat title = XlsxFormat::title(XlsxFormat::HAlign::Center);

    int row = 1;
    // Every tab gets its section, even one for which hostTabAvailable is false, so the row
    // positions do not depend on the machine.
    for (int t = 0; t < kHostTabCount; ++t) {
        const auto tab = static_cast<HostTab>(t);
        document.setRowFormat(row, title);
        document.setRowHeight(row, 50);
        document.mergeCells(row, 1, row, 2, hostTabTitle(tab, language), title);
        const std::vector<std::string> labels = hostTabLabels(tab, language);
        const std::vector<std::string> values = hostTabValues(summary, tab);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const int at = row + 1 + static_cast<int>(i);
            document.write(at, 1, labels[i]);
            document.write(at, 2, i < values.size() ? values[i] : std::string());
        }
        // Skips the title, the label rows and one blank row. The Computer tab has its title in row
        // 1 and three labels in rows 2 to 4, so the next title lands in row 1 + 3 + 2 = 6.
        row += static_cast<int>(labels.size()) + 2;
    }
    return document;
}

} // namespace core
