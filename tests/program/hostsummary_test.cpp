// SPDX-License-Identifier: GPL-3.0-or-later
// The host summary: the processor and memory dumps split into fields as dmidecode writes them, the
// row names of the six tabs, and the workbook read back with a real reader.
#include <cstring>

#include <QTemporaryDir>
#include <QtTest>

#include "export/hostsummary.h"
#include "xlsx/xlsx_reader.h"

namespace {

// One installed module as dmidecode 3.4 prints it for an SMBIOS 3.3 machine: the five keys also
// appear inside longer names ("Configured Memory Speed", "Volatile Size", "Logical Size", ...).
QByteArray installedModule(const char *size, const char *serial, const char *part)
{
    // Starting with a QByteArray makes each + join byte arrays; two plain character pointers could
    // not be added. The blank line at the end separates this record from whatever a test appends.
    return QByteArray("Handle 0x0040, DMI type 17, 92 bytes\nMemory Device\n"
                      "\tArray Handle: 0x003F\n\tTotal Width: 64 bits\n\tSize: ") +
           size +
           "\n\tForm Factor: SODIMM\n\tLocator: DIMM 0\n\tType: DDR4\n\tSpeed: 3200 MT/s\n"
           "\tManufacturer: Example Memory\n\tSerial Number: " +
           serial + "\n\tAsset Tag: Not Specified\n\tPart Number: " + part +
           "\n\tRank: 1\n\tConfigured Memory Speed: 2933 MT/s\n\tModule Manufacturer ID: Bank 1, Hex 0xCE\n"
           "\tMemory Subsystem Controller Manufacturer ID: Unknown\n\tNon-Volatile Size: None\n"
           "\tVolatile Size: 16 GB\n\tCache Size: None\n\tLogical Size: None\n\n";
}

// An empty slot names every key too.
const QByteArray kEmptySlot = "Handle 0x0041, DMI type 17, 92 bytes\nMemory Device\n\tSize: No Module Installed\n"
                              "\tSpeed: Unknown\n\tManufacturer: Not Specified\n\tSerial Number: Not Specified\n"
                              "\tPart Number: Not Specified\n\n";

// The header holds none of the five keys at the start of a line, so it must not add a module,
// although "Maximum Capacity" and "Number Of Devices" look similar.
const QByteArray kHeader = "# dmidecode 3.4\nGetting SMBIOS data from sysfs.\nSMBIOS 3.3.0 present.\n\n"
                           "Handle 0x003F, DMI type 16, 23 bytes\nPhysical Memory Array\n\tLocation: System Board\n"
                           "\tMaximum Capacity: 64 GB\n\tNumber Of Devices: 4\n\n";

// The array is taken by reference so that its size N comes from its type. A pointer argument would
// not compile, which rules out a wrong size.
template <std::size_t N> void setDump(char (&dump)[N], const QByteArray &text)
{
    std::memset(dump, 0, N);
    // At most N - 1 bytes are copied, so the last zero from the memset stays as terminator. With N
    // = 4, "abcdef" is stored as "abc"; longer dumps are cut without notice.
    std::memcpy(dump, text.constData(), std::min<std::size_t>(N - 1, static_cast<std::size_t>(text.size())));
}

template <std::size_t N> void setText(char (&field)[N], const char *text)
{
    std::memset(field, 0, N);
    // strncpy adds no terminator when the text fills the space it is given. The zeroed last byte
    // supplies it, so longer text is cut to N - 1 bytes.
    std::strncpy(field, text, N - 1);
}

// Going through a variant turns text, booleans and numbers alike into strings, such as "true" or
// "12". A missing cell or key gives an empty string, so a comparison with empty text does not tell
// an absent cell from a blank one.
QString cell(const QJsonObject &book, const QString &coordinate, const char *key = "text")
{
    return book.value(QStringLiteral("cells"))
        .toObject()
        .value(coordinate)
        .toObject()
        .value(QLatin1String(key))
        .toVariant()
        .toString();
}

} // namespace

class HostSummaryTest : public QObject {
    Q_OBJECT

private slots:
    void memoryDump_data()
    {
        QTest::addColumn<QByteArray>("dump");
        // The count is the number of modules expected in total; size, serial and part describe the
        // first module only.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("part");

        // Four records name all five keys, but only two are installed modules. The expected count
        // of 2 shows that the empty slots are left out and take up no entry.
        QTest::newRow("two modules, two empty slots")
            << kHeader + installedModule("16 GB", "0000A1B2", "EXM-16G-3200") + kEmptySlot +
                   installedModule("8 GB", "0000C3D4", "EXM-8G-3200") + kEmptySlot
            << 2 << "16 GB"
            << "0000A1B2"
            << "EXM-16G-3200";
        QTest::newRow("empty slots only") << kHeader + kEmptySlot + kEmptySlot << 0 << ""
                                          << ""
                                          << "";
        // A piece without a part number is not a module; the next one takes its entry.
        QTest::newRow("a key missing")
            << kHeader +
                   QByteArray("Memory Device\n\tSize: 4 GB\n\tSpeed: 1600 MT/s\n\tManufacturer: Old\n"
                              "\tSerial Number: 11110000\n\n") +
                   installedModule("32 GB", "0000E5F6", "EXM-32G")
            << 1 << "32 GB"
            << "0000E5F6"
            << "EXM-32G";
        // The keys only inside longer names: no module.
        QTest::newRow("keys inside other names")
            << QByteArray("Memory Device\n\tVolatile Size: 8 GB\n\tConfigured Memory Speed: 2400 MT/s\n"
                          "\tModule Manufacturer ID: Bank 1\n\tModule Serial Number Hash: 1\n"
                          "\tModule Part Number Hint: X\n")
            << 0 << ""
            << ""
            << "";
        // Ten records are offered and eight expected, so the surplus must be dropped without
        // writing past the entries. The serials run from 0 to 9; the expected "0" shows that the
        // first modules are kept, not the last.
        QByteArray ten = kHeader;
        for (int i = 0; i < 10; ++i) {
            ten += installedModule("4 GB", QByteArray::number(i).constData(), "EXM-4G");
        }
        QTest::newRow("ten modules") << ten << 8 << "4 GB"
                                     << "0"
                                     << "EXM-4G";
        // setDump zeroes the buffer, so this row gives the splitter an empty string rather than
        // leftover bytes.
        QTest::newRow("no dump") << QByteArray() << 0 << ""
                                 << ""
                                 << "";
        // The expected values carry no carriage return, so the end of a value has to be recognised
        // before "\r\n" as well as before a bare newline.
        QTest::newRow("carriage returns")
            << QByteArray("Memory Device\r\n\tSize: 2 GB\r\n\tSpeed: 800\r\n\tManufacturer: M\r\n"
                          "\tSerial Number: S\r\n\tPart Number: P\r\n")
            << 1 << "2 GB"
            << "S"
            << "P";
    }

    void memoryDump()
    {
        QFETCH(QByteArray, dump);
        QFETCH(int, count);
        auto memory = std::make_unique<MemInfo>();
        // 0x55 is the letter U, so a field left unwritten or unterminated would show as a run of U
        // in the comparisons. It also puts nonsense in the count, which the splitter must
        // therefore set even when it finds nothing.
        std::memset(memory.get(), 0x55, sizeof(MemInfo)); // no stale byte may show through
        setDump(memory->dump, dump);
        QCOMPARE(splitMemoryDump(memory.get()), count);
        // The return value and the stored count must agree, since callers may use either one.
        QCOMPARE(int(memory->count), count);
        // With no module found, the entries are not looked at; their contents are left open in
        // that case.
        if (count > 0) {
            QFETCH(QString, size);
            QFETCH(QString, serial);
            QFETCH(QString, part);
            const MemModule &m = memory->modules[0];
            QCOMPARE(QString::fromUtf8(m.size), size);
            QCOMPARE(QString::fromUtf8(m.serial), serial);
            QCOMPARE(QString::fromUtf8(m.partNumber), part);
            // Speed has no column of its own. Only the carriage-return row contains "800\r"; in
            // the other rows with modules the first one comes from installedModule, so 3200 MT/s
            // is right and 2933, the configured speed, would be wrong.
            QCOMPARE(QString::fromUtf8(m.speed), QString::fromUtf8(dump.contains("800\r") ? "800" : "3200 MT/s"));
        }
    }

    void processorDump_data()
    {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<QString>("cores");
        QTest::addColumn<QString>("threads");

        // "Core Enabled" sits between the two wanted keys, and the characteristics follow the
        // thread count, so each value has to end at its own line.
        QTest::newRow("one processor") << QByteArray("Processor Information\n\tCore Count: 8\n\tCore Enabled: 8\n"
                                                     "\tThread Count: 16\n\tCharacteristics:\n\t\t64-bit capable\n")
                                       << "8"
                                       << "16";
        // A later, shorter value replaces the earlier one whole.
        QTest::newRow("two processors") << QByteArray("\tCore Count: 16\n\tThread Count: 32\n\n"
                                                      "\tCore Count: 8\n\tThread Count: 8\n")
                                        << "8"
                                        << "8";
        QTest::newRow("no counts") << QByteArray("Processor Information\n\tVersion: X\n") << ""
                                   << "";
        // Forty digits must be cut to 31, leaving room for the terminator. The thread count is 16
        // letters of two bytes each, 32 in all: 31 bytes would split the last letter, so 15
        // letters, or 30 bytes, are expected.
        QTest::newRow("longer than the field")
            << QByteArray("\tCore Count: 0123456789012345678901234567890123456789\n\tThread Count: "
                          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n")
            << "0123456789012345678901234567890" << QString(15, QChar(0xE9));
    }

    void processorDump()
    {
        QFETCH(QByteArray, dump);
        QFETCH(QString, cores);
        QFETCH(QString, threads);
        auto cpu = std::make_unique<CpuInfo>();
        std::memset(cpu.get(), 0x55, sizeof(CpuInfo));
        setDump(cpu->dump, dump);
        // Without the keys the splitter need not touch these fields, so the 0x55 filling would
        // remain. For this row the test clears them first and then checks that they stay empty.
        if (cores.isEmpty()) {
            std::memset(cpu->coreCount, 0, sizeof cpu->coreCount);
            std::memset(cpu->threadCount, 0, sizeof cpu->threadCount);
        }
        splitProcessorDump(cpu.get());
        // The terminators are checked before the fields are read as strings, because fromUtf8 on a
        // bare pointer reads on until it meets a zero byte.
        QCOMPARE(cpu->coreCount[sizeof cpu->coreCount - 1], '\0');
        QCOMPARE(cpu->threadCount[sizeof cpu->threadCount - 1], '\0');
        QCOMPARE(QString::fromUtf8(cpu->coreCount), cores);
        // Decoding puts a replacement character in place of a half letter, so a value cut in the
        // middle of a character fails this comparison.
        QCOMPARE(QString::fromUtf8(cpu->threadCount), threads);
    }

    void tabLabels()
    {
        QCOMPARE(hostTabLabels(HostTab::Computer, UiLanguage::Chinese), QStringList({"操作系统", "用户名", "主机名"}));
        QCOMPARE(hostTabLabels(HostTab::Memory, UiLanguage::Korean),
                 QStringList({"메모리 모델", "시리얼", "용량", "동작 주파수", "제조사"}));
        // The two spaces inside this label are part of the expected text; joining them into one
        // would fail the test.
        QCOMPARE(hostTabLabels(HostTab::IdeController, UiLanguage::Korean).at(3), QStringLiteral("드라이버  공급자"));
        QCOMPARE(hostTabLabels(HostTab::Processor, UiLanguage::English),
                 QStringList({"CPU Model", "Number of Cores", "Frequency", "Number of Processor"}));
        // Labels and values are paired by position, so each tab needs the same number of them in
        // all three languages, even for an empty summary. The cast relies on the tabs being
        // numbered from 0 without gaps.
        for (int t = 0; t < kHostTabCount; ++t) {
            const auto tab = static_cast<HostTab>(t);
            const int rows = hostTabLabels(tab, UiLanguage::Chinese).size();
            QCOMPARE(hostTabLabels(tab, UiLanguage::Korean).size(), rows);
            QCOMPARE(hostTabLabels(tab, UiLanguage::English).size(), rows);
            QCOMPARE(hostTabValues(HostSummary(), tab).size(), rows);
        }
        // Outer blanks go and each inner run, here a space, a tab and a space, becomes one space.
        // Text made of blanks alone turns into "N/A" instead of an empty string.
        QCOMPARE(hostDisplayText(QStringLiteral("  Example \t Board  ")), QStringLiteral("Example Board"));
        QCOMPARE(hostDisplayText(QStringLiteral(" \n ")), QStringLiteral("N/A"));
    }

    // Every section, whatever its query returned, with the values as stored.
    void workbook()
    {
        auto summary = std::make_unique<HostSummary>();
        // The double space and the trailing space are deliberate test data: the workbook must keep
        // them, while the display text would collapse them.
        const QString os = QStringLiteral("Debian GNU/Linux  12 (bookworm) ");
        for (int i = 0; i < os.size(); ++i) {
            // The name is stored as UTF-16 units, copied one by one. No terminator follows the
            // last unit, so the array has to be zeroed beforehand.
            summary->computer.os[i] = os.at(i).unicode();
        }
        setText(summary->computer.userName, "tester");
        setText(summary->computer.hostName, "bench-01");
        setText(summary->board.product, "TB-100 Test Board");
        setText(summary->cpu.coreCount, "8");
        setText(summary->cpu.threadCount, "16");
        setText(summary->memory.modules[0].size, "16 GB");
        setText(summary->bios.vendor, "Example Firmware Inc.");
        summary->ide.description = QStringLiteral("SATA Controller [AHCI mode]");
        summary->ide.provider = QStringLiteral("Linux kernel");
        // Only this section is marked as answered, yet the checks below also expect the board,
        // processor, memory, firmware and controller values in the file.
        summary->hasComputer = true;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("系统信息.xlsx"));
        QString error;
        QVERIFY2(hostWorkbook(*summary, UiLanguage::Chinese).save(path, &error), qPrintable(error));
        const QJsonObject book = tarnwelltest::readWorkbook(path, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));

        // The keys are title rows. A section takes its title, one row per label and a blank row:
        // the computer section has three labels, so the next title is at 1 + 3 + 2 = 6, and the
        // processor's four lead from 11 to 17.
        const QMap<int, QString> sections{{1, "电脑概况"},  {6, "主板信息"},  {11, "处理器信息"},
                                          {17, "内存信息"}, {24, "BIOS信息"}, {29, "IDE控制器"}};
        QStringList merged;
        const QJsonObject heights = book.value(QStringLiteral("heights")).toObject();
        for (auto it = sections.begin(); it != sections.end(); ++it) {
            const QString a = QStringLiteral("A%1").arg(it.key());
            QCOMPARE(cell(book, a), it.value());
            QCOMPARE(cell(book, a, "bold"), QStringLiteral("true"));
            QCOMPARE(cell(book, a, "color"), QStringLiteral("FF000080"));
            QCOMPARE(cell(book, a, "size"), QStringLiteral("12"));
            QCOMPARE(cell(book, a, "horizontal"), QStringLiteral("center"));
            QCOMPARE(cell(book, a, "vertical"), QStringLiteral("center"));
            QCOMPARE(heights.value(QString::number(it.key())).toDouble(), 50.0);
            merged << QStringLiteral("A%1:B%1").arg(it.key());
        }
        // The map runs by row number, but the ranges are compared in text order, where "A11:B11"
        // comes before "A1:B1" because a digit sorts before the colon. The ranges read back are
        // not sorted here, so they must already arrive in that order.
        merged.sort();
        QStringList found;
        for (const QJsonValue &range : book.value(QStringLiteral("merged")).toArray()) {
            found << range.toString();
        }
        QCOMPARE(found, merged);
        const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
        for (const char *column : {"A", "B"}) {
            const double width = widths.value(QLatin1String(column)).toDouble(); // stored with its padding
            // The stored width is a little above the 30 that was asked for, so a range is tested
            // rather than an exact number.
            QVERIFY2(width >= 30 && width < 31, column);
        }

        // Row numbers count from the section titles: the core count is the second processor label,
        // so it is at 11 + 2 = 13, and the memory size is the third label, at 17 + 3 = 20.
        const QVector<QPair<int, QPair<QString, QString>>> rows{
            {2, {"操作系统", os}},
            {3, {"用户名", "tester"}},
            {4, {"主机名", "bench-01"}},
            {7, {"主板型号", "TB-100 Test Board"}},
            {13, {"核心数", "8"}},
            {15, {"处理器数量", "16"}},
            {20, {"容量", "16 GB"}},
            {27, {"制造商", "Example Firmware Inc."}},
            {30, {"驱动程序描述", "SATA Controller [AHCI mode]"}},
            {33, {"驱动程序提供商", "Linux kernel"}},
        };
        for (const auto &row : rows) {
            QCOMPARE(cell(book, QStringLiteral("A%1").arg(row.first)), row.second.first);
            QCOMPARE(cell(book, QStringLiteral("B%1").arg(row.first)), row.second.second);
            QCOMPARE(cell(book, QStringLiteral("A%1").arg(row.first), "bold"), QStringLiteral("false"));
        }
        // Empty values leave their cells empty; the sections of failed queries keep their names.
        QCOMPARE(cell(book, QStringLiteral("A25")), QStringLiteral("BIOS版本"));
        QCOMPARE(cell(book, QStringLiteral("B25")), QString());
        // Row 5 is the blank line between the computer section, which ends at row 4, and the board
        // title in row 6.
        QCOMPARE(cell(book, QStringLiteral("A5")), QString());
    }

    void workbookInEnglish()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("host.xlsx"));
        QString error;
        // A summary without any values must still give a complete sheet, with the labels in the
        // same rows as in Chinese: the provider is in row 33 in both.
        QVERIFY2(hostWorkbook(HostSummary(), UiLanguage::English).save(path, &error), qPrintable(error));
        const QJsonObject book = tarnwelltest::readWorkbook(path, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        QCOMPARE(cell(book, QStringLiteral("A1")), QStringLiteral("Computer"));
        QCOMPARE(cell(book, QStringLiteral("A15")), QStringLiteral("Number of Processor"));
        QCOMPARE(cell(book, QStringLiteral("A33")), QStringLiteral("Driver Provider"));
    }
};

// Nothing here draws, so a core application is enough and the tests run without a display.
QTEST_GUILESS_MAIN(HostSummaryTest)
#include "hostsummary_test.moc"
