// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook writer over libxlsxwriter: what a real reader finds in the saved file, and saves
// that fail without leaving a partial file or touching an earlier one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

#include "data_dir.h"
#include "xlsx_reader.h"
#include "xlsxdocument.h"

namespace fs = std::filesystem;
using core::XlsxDocument;
using core::XlsxFormat;

namespace {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/core-xlsx-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

std::string fileBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> entriesBesides(const std::string &dir, const std::string &keep)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != keep) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

XlsxDocument sample()
{
    XlsxDocument document;
    XlsxFormat heading;
    heading.bold = true;
    heading.hasFontColor = true;
    heading.fontColor = 0xC02010;
    heading.fontSize = 14;
    heading.hAlign = XlsxFormat::HAlign::Right;
    heading.vAlign = XlsxFormat::VAlign::Top;
    document.setRowFormat(1, heading);
    document.setRowHeight(1, 50);
    document.setColumnWidth(1, 4, 15);
    document.setColumnWidth(2, 2, 50);
    document.write(1, 1, "ID");
    document.write(1, 2, "Description");
    document.write(2, 1, "0F");
    document.write(2, 2, "读取错误率 한국어", XlsxFormat());
    XlsxFormat centred;
    centred.hAlign = XlsxFormat::HAlign::Center;
    document.mergeCells(3, 1, 4, 3, "merged", centred);
    return document;
}

} // namespace

TEST(XlsxDocument, SavedWorkbookReadsBack)
{
    TempDir dir;
    const std::string path = dir.file("sample.xlsx");
    std::string error;
    ASSERT_TRUE(sample().save(path, &error)) << error;
    EXPECT_TRUE(entriesBesides(dir.path(), "sample.xlsx").empty());

    const coretest::Workbook book(path);
    ASSERT_TRUE(book.ok()) << book.error();
    EXPECT_EQ(book.sheets(), 1);
    EXPECT_EQ(book.cell("A1"), "ID");
    EXPECT_EQ(book.cell("A1", "bold"), "true");
    EXPECT_EQ(book.cell("A1", "color"), "FFC02010");
    EXPECT_EQ(book.cell("A1", "size"), "14");
    EXPECT_EQ(book.cell("A1", "horizontal"), "right");
    EXPECT_EQ(book.cell("A1", "vertical"), "top");
    // A cell with a format of its own (the default) does not take its row's.
    EXPECT_EQ(book.cell("B2"), "读取错误率 한국어");
    EXPECT_EQ(book.cell("B2", "type"), "s");
    EXPECT_EQ(book.cell("B2", "bold"), "false");
    EXPECT_EQ(book.cell("A3"), "merged");
    EXPECT_EQ(book.cell("A3", "horizontal"), "center");
    EXPECT_EQ(book.merged(), "A3:C4");
    EXPECT_EQ(book.height(1), 50.0);
    // The writer stores widths with the padding a spreadsheet adds to a character count.
    for (const auto &column : std::vector<std::pair<std::string, double>>{{"A", 15}, {"B", 50}, {"C", 15}, {"D", 15}}) {
        const double width = book.width(column.first);
        EXPECT_TRUE(width >= column.second && width < column.second + 1) << column.first << ": " << width;
    }
    EXPECT_FALSE(book.hasWidth("E"));
}

// What a damaged drive returns as its model or serial: bytes that are not UTF-8 are kept as U+FFFD,
// in the document and in the file, which a reader then opens.
TEST(XlsxDocument, TextsThatAreNotUtf8AreReplaced)
{
    const std::string fffd = "\xEF\xBF\xBD";
    XlsxDocument document;
    document.write(1, 1, "Model \xFF\x9B bad");
    // A cut sequence and a truncated one; a stray byte and an overlong '/'.
    document.write(1, 2, "SN\xC3(\xE9\x80", XlsxFormat::title(XlsxFormat::HAlign::Left));
    document.mergeCells(2, 1, 2, 3, "\x9B\xC0\xAF");
    document.write(3, 1, "ok 한국어");
    EXPECT_EQ(document.cellText(1, 1), "Model " + fffd + fffd + " bad");
    EXPECT_EQ(document.cellText(1, 2), "SN" + fffd + "(" + fffd + fffd);
    EXPECT_EQ(document.merges().at(0).text, fffd + fffd + fffd);

    TempDir dir;
    const std::string path = dir.file("drive.xlsx");
    std::string error;
    ASSERT_TRUE(document.save(path, &error)) << error;
    const coretest::Workbook book(path);
    ASSERT_TRUE(book.ok()) << book.error();
    EXPECT_EQ(book.cell("A1"), document.cellText(1, 1));
    EXPECT_EQ(book.cell("B1"), document.cellText(1, 2));
    EXPECT_EQ(book.cell("A2"), document.merges().at(0).text);
    EXPECT_EQ(book.cell("A3"), "ok 한국어");
}

TEST(XlsxDocument, SaveReplacesAnEarlierFile)
{
    TempDir dir;
    const std::string path = dir.file("table.xlsx");
    writeFile(path, "earlier contents");
    std::string error;
    ASSERT_TRUE(sample().save(path, &error)) << error;
    EXPECT_EQ(fileBytes(path).substr(0, 2), "PK");
    EXPECT_TRUE(entriesBesides(dir.path(), "table.xlsx").empty());
}

// Whatever fails, the earlier file keeps its contents and no temporary file stays behind.
TEST(XlsxDocument, FailedSaveLeavesNothing)
{
    for (const std::string failure :
         {"read-only folder", "long text", "outside", "folder target", "long name", "file size limit"}) {
        SCOPED_TRACE(failure);
        if (failure == "read-only folder" && ::geteuid() == 0) {
            continue; // the superuser writes into read-only folders; /proc covers this case
        }
        TempDir dir;
        const std::string folder = dir.file("out");
        fs::create_directories(folder);
        std::string target = folder + "/table.xlsx";
        XlsxDocument document = sample();
        std::string before = "earlier contents";
        if (failure == "folder target") {
            fs::create_directories(target + "/inside");
            before.clear();
        } else if (failure == "long name") {
            // A name longer than a file name may be: the temporary file beside it is cut to fit,
            // the rename fails.
            target = folder + "/" + std::string(300, 'n') + ".xlsx";
            before.clear();
        } else {
            writeFile(target, before);
        }
        if (failure == "long text") {
            document.write(5, 1, std::string(40000, 'x'));
        } else if (failure == "outside") {
            document.write(1, 20000, "x");
        } else if (failure == "read-only folder") {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }

        // A file system that fills up: no file may grow past 2 KiB, less than the workbook needs,
        // more than the earlier file holds.
        rlimit unlimited{};
        const bool limited = failure == "file size limit";
        if (limited) {
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{2048, unlimited.rlim_max};
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        std::string error;
        const bool saved = document.save(target, &error);
        if (limited) {
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(entriesBesides(folder, fs::path(target).filename().string()).empty());
        if (failure == "folder target") {
            EXPECT_TRUE(fs::is_directory(target));
            EXPECT_TRUE(fs::exists(target + "/inside"));
        } else if (failure != "long name") {
            EXPECT_EQ(fileBytes(target), before);
        }
    }
}

// A folder that no one, the superuser included, can create files in; and no name at all.
TEST(XlsxDocument, SaveWithoutAPlaceFails)
{
    std::string error;
    EXPECT_FALSE(sample().save("/proc/tarnwell-export.xlsx", &error));
    EXPECT_NE(error.find("/proc"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists("/proc/tarnwell-export.xlsx"));
    error.clear();
    EXPECT_FALSE(sample().save("", &error));
    EXPECT_FALSE(error.empty());
}

// The writer module is found beside the programs (a build tree) before its installed place; when
// neither holds it, the installed place is named.
TEST(XlsxDocument, WriterModuleIsFoundBesideTheProgramsOrInstalled)
{
    TempDir dir;
    const std::string bin = dir.file("bin");
    fs::create_directories(bin);
    const std::string installed = core::findXlsxModule(bin);
    EXPECT_EQ(fs::path(installed).filename(), "tarnwell-xlsx.so");
    EXPECT_EQ(fs::path(installed).parent_path().filename(), "tarnwell");
    EXPECT_EQ(installed.rfind(dir.path() + "/", 0), 0u) << installed;
    EXPECT_EQ(installed.find(".."), std::string::npos) << installed;

    fs::create_directories(installed); // a folder is no module
    EXPECT_EQ(core::findXlsxModule(bin), installed);
    fs::remove(fs::path(installed));
    writeFile(installed, "module");
    EXPECT_EQ(core::findXlsxModule(bin + "/"), installed);
    writeFile(bin + "/tarnwell-xlsx.so", "module");
    EXPECT_EQ(core::findXlsxModule(bin), bin + "/tarnwell-xlsx.so");
}
