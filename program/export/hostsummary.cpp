// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/hostsummary.h"

#include <cstring>

#include <QByteArray>
#include <QList>

namespace {

// Gathers the host records, refines them and turns them into tab texts and a workbook. The library
// fills fixed-size records, completeHostSummary sets the has-flags from the statuses and splits
// the raw dumps into fields, and hostTabValues reads the records for one tab at a time.
// hostWorkbook walks the tabs by number and writes them below each other. Labels and values meet
// by position alone, so the label lists here, the order in hostTabValues and the HostTab numbering
// must change together.
struct TabTexts {
    const char *title[3]; // Chinese, Korean, English
    QList<const char *> labels[3];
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

// The results are positions in the title and labels arrays, which hold Chinese, Korean and English
// in that order. English leaves the switch and shares the last return with values outside the
// enumeration.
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

template <std::size_t N> QString fieldText(const char (&field)[N])
{
    // The bound N keeps the read inside the array when a full field has no terminator.
    return QString::fromUtf8(field, static_cast<int>(qstrnlen(field, N)));
}

QString utf16Text(const uint16_t *text, int maxUnits)
{
    int units = 0;
    while (units < maxUnits && text[units] != 0) {
        ++units;
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), units);
}

// Copies value into a record field, cut on a character boundary so that it fits with its
// terminator, and clears the rest of the field.
template <std::size_t N> void setField(char (&field)[N], const QByteArray &value)
{
    std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(value.size()), N - 1);
    // The byte at length is the first one cut off; if it is a continuation byte, the cut falls
    // inside a character and moves back. With N = 8 and three characters of three bytes each,
    // length starts at 7, byte 7 is a continuation byte, byte 6 starts the third character, and so
    // 6 bytes are kept.
    while (length > 0 && length < static_cast<std::size_t>(value.size()) &&
           (static_cast<unsigned char>(value.at(static_cast<int>(length))) & 0xC0) == 0x80) {
        --length; // do not split a UTF-8 sequence
    }
    // Clearing the whole field supplies the terminator and removes the tail of a longer earlier
    // value.
    std::memset(field, 0, N);
    std::memcpy(field, value.constData(), length);
}

// A dump line "<tab>Name: value" as its name and value; false for a line without a colon.
bool splitField(const QByteArray &line, QByteArray *name, QByteArray *value)
{
    // Only the first colon separates, so a value may contain further ones.
    const int colon = line.indexOf(':');
    if (colon < 0) {
        return false;
    }
    *name = line.left(colon).trimmed();
    *value = line.mid(colon + 1);
    // One blank belongs to the separator; further ones stay part of the value.
    if (value->startsWith(' ')) {
        value->remove(0, 1);
    }
    if (value->endsWith('\r')) {
        value->chop(1);
    }
    return true;
}

QByteArray dumpText(const char *dump, std::size_t size)
{
    return QByteArray(dump, static_cast<int>(qstrnlen(dump, size)));
}

} // namespace

// A field whose line is missing from the dump keeps its earlier content.
void splitProcessorDump(CpuInfo *cpu)
{
    const QList<QByteArray> lines = dumpText(cpu->dump, sizeof cpu->dump).split('\n');
    QByteArray name;
    QByteArray value;
    for (const QByteArray &line : lines) {
        if (!splitField(line, &name, &value)) {
            continue;
        }
        if (name == "Core Count") {
            setField(cpu->coreCount, value);
        } else if (name == "Thread Count") {
            setField(cpu->threadCount, value);
        }
    }
}

int splitMemoryDump(MemInfo *memory)
{
    memory->count = 0;
    constexpr int kMaxModules = static_cast<int>(sizeof memory->modules / sizeof memory->modules[0]);
    const QByteArray dump = dumpText(memory->dump, sizeof memory->dump);
    const QByteArray separator("Memory Device");
    QList<QByteArray> pieces;
    int start = 0;
    // The first piece is the text before the first separator, and the search resumes behind each
    // match: "x Memory Device y Memory Device z" gives three pieces. Pieces that are no module
    // section are left to the key check below.
    for (int at = dump.indexOf(separator); at >= 0; at = dump.indexOf(separator, start)) {
        pieces << dump.mid(start, at - start);
        start = at + separator.size();
    }
    pieces << dump.mid(start);

    for (const QByteArray &piece : pieces) {
        // Tested before the entry is taken, so that the index stays inside the array.
        if (memory->count >= kMaxModules) {
            break;
        }
        // The entry is filled in place and becomes a module only when the count is raised. A
        // rejected piece leaves its partial text there for the next piece to overwrite, so entries
        // from count upwards hold no accepted module.
        MemModule &module = memory->modules[memory->count];
        unsigned found = 0; // one bit per key
        bool empty = false;
        QByteArray name;
        QByteArray value;
        for (const QByteArray &line : piece.split('\n')) {
            if (!splitField(line, &name, &value)) {
                continue;
            }
            if (name == "Size") {
                // An empty slot is dropped at once, whatever its other lines say.
                if (value.contains("No Module Installed")) {
                    empty = true;
                    break;
                }
                setField(module.size, value);
                found |= 1u;
            } else if (name == "Serial Number") {
                setField(module.serial, value);
                found |= 2u;
            } else if (name == "Manufacturer") {
                setField(module.manufacturer, value);
                found |= 4u;
            } else if (name == "Speed") {
                setField(module.speed, value);
                found |= 8u;
            } else if (name == "Part Number") {
                setField(module.partNumber, value);
                found |= 16u;
            }
        }
        // 1 + 2 + 4 + 8 + 16 = 31, so all five keys were seen. A key with an empty value still
        // counts, and a repeated one sets the same bit again.
        if (!empty && found == 31u) {
            ++memory->count;
        }
    }
    return memory->count;
}

void queryHostSummary(HostSummary *summary, const IdeControllerSources &ideSources)
{
    summary->computerStatus = ostraapi_getcomputerinfo(&summary->computer);
    summary->boardStatus = ostraapi_getboardinfo(&summary->board);
    summary->biosStatus = ostraapi_getbiosinfo(&summary->bios);
    summary->cpuStatus = ostraapi_getcpuinfo(&summary->cpu);
    summary->memoryStatus = ostraapi_getmeminfo(&summary->memory);
    completeHostSummary(summary, ideSources);
}

void completeHostSummary(HostSummary *summary, const IdeControllerSources &ideSources)
{
    summary->hasComputer = summary->computerStatus == 0;
    summary->hasBoard = summary->boardStatus == 0;
    summary->hasBios = summary->biosStatus == 0;
    summary->hasCpu = summary->cpuStatus == 0;
    if (summary->hasCpu) {
        splitProcessorDump(&summary->cpu);
    }
    // The && keeps the dump of a failed query from being parsed; memory.count then stays as it
    // was.
    summary->hasMemory = summary->memoryStatus == 0 && splitMemoryDump(&summary->memory) > 0;
    summary->hasIde = queryIdeController(&summary->ide, ideSources);
}

QString hostTabTitle(HostTab tab, UiLanguage language)
{
    return QString::fromUtf8(kTabs[static_cast<int>(tab)].title[languageIndex(language)]);
}

QStringList hostTabLabels(HostTab tab, UiLanguage language)
{
    QStringList labels;
    for (const char *label : kTabs[static_cast<int>(tab)].labels[languageIndex(language)]) {
        labels << QString::fromUtf8(label);
    }
    return labels;
}

QStringList hostTabValues(const HostSummary &s, HostTab tab)
{
    switch (tab) {
    case HostTab::Computer:
        return {utf16Text(s.computer.os, 200), fieldText(s.computer.userName), fieldText(s.computer.hostName)};
    case HostTab::Mainboard:
        return {fieldText(s.board.product), fieldText(s.board.serial), fieldText(s.board.version)};
    case HostTab::Processor:
        return {fieldText(s.cpu.version), fieldText(s.cpu.coreCount), fieldText(s.cpu.frequency),
                fieldText(s.cpu.threadCount)};
    case HostTab::Memory: {
        // Only the first module is shown, whatever the count. The has-flags are not consulted
        // here, and a record still in its zeroed initial state gives empty texts.
        const MemModule &m = s.memory.modules[0];
        return {fieldText(m.partNumber), fieldText(m.serial), fieldText(m.size), fieldText(m.speed),
                fieldText(m.manufacturer)};
    }
    case HostTab::Bios:
        return {fieldText(s.bios.version), fieldText(s.bios.releaseDate), fieldText(s.bios.vendor)};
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

QString hostDisplayText(const QString &value)
{
    const QString simplified = value.simplified();
    return simplified.isEmpty() ? QStringLiteral("N/A") : simplified;
}

XlsxDocument hostWorkbook(const HostSummary &summary, UiLanguage language)
{
    XlsxDocument document;
    document.setColumnWidth(1, 2, 30);
    const XlsxFormat title = XlsxFormat::title(XlsxFormat::HAlign::Center);

    int row = 1;
    for (int t = 0; t < kHostTabCount; ++t) {
        const auto tab = static_cast<HostTab>(t);
        document.setRowFormat(row, title);
        document.setRowHeight(row, 50);
        document.mergeCells(row, 1, row, 2, hostTabTitle(tab, language), title);
        const QStringList labels = hostTabLabels(tab, language);
        const QStringList values = hostTabValues(summary, tab);
        for (int i = 0; i < labels.size(); ++i) {
            document.write(row + 1 + i, 1, labels.at(i));
            // value(i) gives an empty text past the end of the list, where at(i) would not be
            // allowed.
            document.write(row + 1 + i, 2, values.value(i));
        }
        // One title row, the label rows and one blank row: the first tab has its title in row 1
        // and its labels in rows 2 to 4, so the next title goes to row 1 + 3 + 2 = 6.
        row += labels.size() + 2;
    }
    return document;
}
