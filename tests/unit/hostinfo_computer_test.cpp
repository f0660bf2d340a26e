// SPDX-License-Identifier: GPL-3.0-or-later
// Operating-system name, host name and user name.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/errorslot.h"
#include "hostinfo/hostinfo.h"
#include "ostraAPI.h"

using namespace ostra::hostinfo;

// Double quotes drop the backslash before a quote, backslash or dollar sign, while single quotes
// keep \n as two characters. A trailing carriage return and leading blanks are ignored, the last
// assignment wins, and a missing key gives "Linux". A lone opening quote is kept as text.
TEST(OsRelease, PrettyNameIsUnquotedAsTheShellWould)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single Quoted \\n OS'\n", "Single Quoted \\n OS"},
        {"PRETTY_NAME=Bare\n", "Bare"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\r\n", "Say \"hi\" \\ $HOME"},
        {"# PRETTY_NAME=\"commented\"\n  PRETTY_NAME=\"indented\"\n", "indented"},
        {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"\n", "second"},
        {"NAME=Nothing\nPRETTY_NAMEX=\"other key\"\n", "Linux"},
        {"", "Linux"},
        {"PRETTY_NAME=\"\n", "\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(prettyNameFromOsRelease(c.text), c.expected);
    }
}

TEST(OsRelease, Utf16ConversionKeepsPairsWholeAndReplacesBadBytes)
{
    EXPECT_EQ(utf8ToUtf16("Ab", 199), (std::vector<uint16_t>{'A', 'b'}));
    EXPECT_EQ(utf8ToUtf16("\xC3\xA9\xE2\x9C\x93", 199), (std::vector<uint16_t>{0x00E9, 0x2713}));
    // A character above 0xFFFF takes two units: 0x1F427 less 0x10000 is 0xF427, whose upper ten
    // bits 0x3D give 0xD83D and lower ten bits 0x27 give 0xDC27.
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x90\xA7", 199), (std::vector<uint16_t>{0xD83D, 0xDC27}));
    // The literal is split because 'b' is a hexadecimal digit and would be read as part of \xFF.
    // The stray byte and the sequence cut off at the end become one replacement character each.
    EXPECT_EQ(utf8ToUtf16("a\xFF"
                          "b\xC3",
                          199),
              (std::vector<uint16_t>{'a', 0xFFFD, 'b', 0xFFFD}));
    // 198 characters and a pair: the pair does not fit in 199 units and is left out whole.
    const std::string long198(198, 'x');
    // 198 + 2 = 200 units would exceed the limit. Stopping at 198 avoids ending on half a pair.
    EXPECT_EQ(utf8ToUtf16(long198 + "\xF0\x9F\x90\xA7", 199).size(), 198u);
    EXPECT_EQ(utf8ToUtf16(std::string(500, 'y'), 199).size(), 199u);
}

namespace {

// Gives each test its own temporary file to act as os-release. The path list is library-wide state
// that outlasts the fixture, so TearDown() has to reset it before the next test.
class ComputerInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkstemp() writes the chosen name into this array, so it must be writable. The descriptor
        // is closed at once, as the tests write the file by name.
        char pattern[] = "/tmp/tarnwell-osrel-XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        path = pattern;
    }
    void TearDown() override
    {
        setOsReleasePathsForTesting({});
        std::remove(path.c_str());
    }
    std::string path;
};

std::string hostName()
{
    char name[256] = {};
    // The last byte is held back and stays zero, because gethostname() need not terminate a name
    // that it cuts short.
    gethostname(name, sizeof(name) - 1);
    return name;
}

} // namespace

TEST_F(ComputerInfoTest, FillsTheThreeFieldsAndLeavesTheRestAlone)
{
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement, before the library reads it.
    std::ofstream(path) << "ID=test\nPRETTY_NAME=\"T\xC3\xA9st OS \xE2\x9C\x93\"\n";
    // The first path does not exist, so the name can only come from falling back to the second.
    setOsReleasePathsForTesting({"/nonexistent/os-release", path});

    ComputerInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(ostraapi_getcomputerinfo(&info), 0);
    // The closing 0 is compared too. With the record prefilled with 0xAB, it shows that the
    // library terminates the text itself.
    const uint16_t expected[] = {'T', 0x00E9, 's', 't', ' ', 'O', 'S', ' ', 0x2713, 0};
    EXPECT_EQ(std::memcmp(info.os, expected, sizeof(expected)), 0);
    EXPECT_EQ(info.hostName, hostName());
    // Looked up by the effective user id, which is what the library's answer has to match when it
    // differs from the real one.
    const passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(info.userName, pw->pw_name);
    for (uint8_t b : info.reserved) {
        ASSERT_EQ(b, 0xAB); // the library does not clear the record
    }
}

TEST_F(ComputerInfoTest, MissingOsReleaseFailsBeforeTheOtherSteps)
{
    setOsReleasePathsForTesting({"/nonexistent/etc/os-release", "/nonexistent/lib/os-release"});
    ComputerInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    // Cleared first so that the ENOENT found below was set by this call and not left by an earlier
    // one.
    ostra::zelerror = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ostraapi_getcomputerinfo(&info), ERR_HOST_INFO);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ostra::zelerror, static_cast<uint32_t>(ENOENT));
    EXPECT_NE(err.find("[--ZELERR--] cannot read /nonexistent/etc/os-release, /nonexistent/lib/os-release"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[--ZELERR--] GET COMPUTER_INFO(OS) FAIL!\n"), std::string::npos) << err;
    EXPECT_EQ(static_cast<unsigned char>(info.hostName[0]), 0xAB); // later steps did not run
    EXPECT_EQ(static_cast<unsigned char>(info.userName[0]), 0xAB);
}

TEST(ComputerInfoOnThisMachine, ReadsTheRealSystem)
{
    // Starts from zeros, so a field the library left unfilled would read as empty and fail. The
    // name and user vary by machine, so they are only required to be non-empty.
    ComputerInfo info{};
    ASSERT_EQ(ostraapi_getcomputerinfo(&info), 0);
    EXPECT_NE(info.os[0], 0);
    EXPECT_EQ(info.hostName, hostName());
    EXPECT_GT(std::strlen(info.userName), 0u);
}
