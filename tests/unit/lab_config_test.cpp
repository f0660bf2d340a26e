// SPDX-License-Identifier: GPL-3.0-or-later
// The lab file parser: every kind of wrong lab file gives one error line naming the file and the
// field, and a backend without drives.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lab/lab_fixture.h"
#include "platform/backend.h"
#include "platform/sim/lab.h"
#include "platform/sim/lab_config.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Builds a lab text around a single SATA drive. The fields argument is pasted straight after the
// size, so it must begin with a comma or be empty. The image d0.img is not created in either test
// that calls this, so a text that parses shows that the image need not exist yet.
std::string oneDrive(const std::string &fields)
{
    // The raw string stops inside the drive object, and the tail closes the drive, the array and
    // the top level. With 512-byte sectors, 1048576 bytes are 2048 sectors, numbered 0 to 2047,
    // which is why a failLba of 2048 is the first one refused.
    return R"({"drives":[{"bus":"sata","image":"d0.img","sizeBytes":1048576)" + fields + "}]}";
}

// One wrong lab file and a piece of the error it must give. The message is searched for inside the
// printed line, so it can leave out the tail, such as the wording of a system error.
struct BadLabCase {
    const char *name;
    std::string json; // empty: no lab file at all
    std::string message;
};

} // namespace

// Goes through makeLabBackend rather than the parser alone, so the printed line and the state of
// the resulting backend are checked together for every case.
TEST(LabFile, WrongFilesGiveOneErrorLineAndNoDrives)
{
    // One folder serves all the cases, so the helper files are written once and must keep their
    // names and sizes while the loop runs.
    TempLab lab;
    // One byte short of 512. It serves twice: as an identify file of the wrong size and as an ATA
    // log that is not made of whole pages.
    lab.write("id511.bin", std::vector<uint8_t>(511, 0));
    // Eight times 512 bytes, so a check for whole sectors alone would let it through; the smart
    // file must be exactly 512 bytes.
    lab.write("smart4096.bin", std::vector<uint8_t>(4096, 0));
    // Zero is a multiple of 512, so an empty log has to be refused by something more than a
    // remainder test.
    lab.write("empty.bin", std::vector<uint8_t>());
    // Four bytes above the 16384 that an NVMe log may have.
    lab.write("big.bin", std::vector<uint8_t>(16388, 0));
    std::filesystem::create_directory(lab.path("adir"));
    // Opening a fifo for reading blocks until a writer comes, and none does here. A parser that
    // opened the file in blocking mode before looking at its kind would hang this test instead of
    // failing it. The assertion matters because without the fifo the case would meet a missing
    // file and another message.
    ASSERT_EQ(::mkfifo(lab.path("fifo").c_str(), 0600), 0);
    // Messages about files named inside the lab file show the resolved folder, so the expected
    // texts need it with symbolic links followed. The lab file itself is reported under the path
    // as it was passed, hence lab.path for absent.json below.
    const std::string dir = std::filesystem::canonical(lab.dir()).string();

    // Indexes in the messages count from 0, so drives[1] is the second drive. Several values sit
    // just past a limit: 1049088 is 2049 x 512 but 256 x 4096 + 512, so it fits 512-byte sectors
    // and not 4096-byte ones, and a model of 41 letters is one too long. In the default number
    // case the second drive names no number and gets its position, 1, which the first drive has
    // already taken.
    const BadLabCase cases[] = {
        {"missing file", "", "cannot read the lab file: cannot open " + lab.path("absent.json") + ": No such file"},
        {"not JSON", "{\"drives\": [", "not valid JSON"},
        {"top level not an object", "[1,2]", "(top level): expected an object"},
        {"drives missing", "{}", "drives: missing"},
        {"drives not an array", "{\"drives\": {}}", "drives: expected an array"},
        {"drive not an object", "{\"drives\": [3]}", "drives[0]: expected an object"},
        {"unknown bus",
         R"({"drives":[{"bus":"sata","image":"a","sizeBytes":512},{"bus":"scsi","image":"b","sizeBytes":512}]})",
         "drives[1].bus: expected one of sata, usb-sata, nvme, usb-nvme, other"},
        {"bus missing", R"({"drives":[{"image":"a","sizeBytes":512}]})", "drives[0].bus: missing"},
        {"bus not a string", R"({"drives":[{"bus":1,"image":"a","sizeBytes":512}]})",
         "drives[0].bus: expected a string"},
        {"controller of a SATA drive", oneDrive(R"(,"controller":"c")"),
         "drives[0].controller: only for nvme drives (a bridge shows one namespace)"},
        {"controller without a name", R"({"drives":[{"bus":"nvme","image":"a","sizeBytes":512,"controller":""}]})",
         "drives[0].controller: must not be empty"},
        {"erase of a controller's second namespace",
         R"({"drives":[{"bus":"nvme","image":"a","sizeBytes":512,"controller":"c"},
                       {"bus":"nvme","image":"b","sizeBytes":512,"controller":"c","nvmeErase":{"sanicap":1}}]})",
         "drives[1].nvmeErase: given by namespace 1 of controller \"c\" (drives[0])"},
        {"image missing", R"({"drives":[{"bus":"nvme","sizeBytes":512}]})", "drives[0].image: missing"},
        {"size missing", R"({"drives":[{"bus":"nvme","image":"a"}]})", "drives[0].sizeBytes: missing"},
        {"size a string", R"({"drives":[{"bus":"nvme","image":"a","sizeBytes":"1G"}]})",
         "drives[0].sizeBytes: expected a number"},
        {"size negative", R"({"drives":[{"bus":"nvme","image":"a","sizeBytes":-512}]})", "drives[0].sizeBytes:"},
        {"size not a sector multiple",
         R"({"drives":[{"bus":"sata","image":"a","sectorSize":4096,"sizeBytes":1049088}]})",
         "drives[0].sizeBytes: not a multiple of the sector size 4096"},
        {"odd sector size", oneDrive(R"(,"sectorSize":1024)"), "drives[0].sectorSize: expected 512 or 4096"},
        {"number out of range", oneDrive(R"(,"number":26)"), "drives[0].number: expected a whole number from 0 to 25"},
        {"number fractional", oneDrive(R"(,"number":1.5)"), "drives[0].number: expected a whole number"},
        {"number twice",
         R"({"drives":[{"number":3,"bus":"sata","image":"a","sizeBytes":512},
                       {"number":3,"bus":"nvme","image":"b","sizeBytes":512}]})",
         "drives[1].number: drive number 3 is used twice"},
        {"default number collides",
         R"({"drives":[{"number":1,"bus":"sata","image":"a","sizeBytes":512},
                       {"bus":"nvme","image":"b","sizeBytes":512}]})",
         "drives[1].number: drive number 1 is used twice"},
        {"identify file missing", oneDrive(R"(,"identify":"nothere.bin")"),
         "drives[0].identify: cannot open " + dir + "/nothere.bin"},
        {"identify of the wrong size", oneDrive(R"(,"identify":"id511.bin")"),
         "drives[0].identify: expected 512 bytes, the file has 511"},
        {"smart of the wrong size", oneDrive(R"(,"smart":"smart4096.bin")"),
         "drives[0].smart: expected 512 bytes, the file has 4096"},
        {"wwn not hex", oneDrive(R"(,"wwn":"5002538E40A1B2CG")"), "drives[0].wwn: expected 16 hexadecimal digits"},
        {"model too long", oneDrive(R"(,"model":")" + std::string(41, 'M') + "\""),
         "drives[0].model: longer than 40 characters"},
        {"serial not printable", oneDrive(R"(,"serial":"AB\u0001")"),
         "drives[0].serial: expected printable ASCII characters"},
        {"logs not an object", oneDrive(R"(,"logs":["d0.log"])"), "drives[0].logs: expected an object"},
        {"log named in decimal", oneDrive(R"(,"logs":{"4":"page.bin"})"),
         "drives[0].logs.4: expected a log address from 0x00 to 0xFF"},
        {"log address above a byte", oneDrive(R"(,"logs":{"0x100":"page.bin"})"),
         "drives[0].logs.0x100: expected a log address"},
        {"log file not named", oneDrive(R"(,"logs":{"0x04":7})"), "drives[0].logs.0x04: expected the name of a file"},
        {"log file missing", oneDrive(R"(,"logs":{"0x04":"absent.log"})"), "drives[0].logs.0x04: cannot open"},
        {"ATA log not whole pages", oneDrive(R"(,"logs":{"0x04":"id511.bin"})"),
         "drives[0].logs.0x04: expected whole 512-byte pages, the file has 511 bytes"},
        {"ATA log empty", oneDrive(R"(,"logs":{"0x01":"empty.bin"})"),
         "drives[0].logs.0x01: expected whole 512-byte pages, the file has 0 bytes"},
        {"NVMe log too long",
         R"({"drives":[{"bus":"nvme","image":"d0.img","sizeBytes":1048576,"logs":{"0x01":"big.bin"}}]})",
         "drives[0].logs.0x01: expected 1 to 16384 bytes, the file has 16388"},
        {"smartStatus unknown", oneDrive(R"(,"smartStatus":"bad")"),
         "drives[0].smartStatus: expected passed or failing"},
        {"smartStatus not a text", oneDrive(R"(,"smartStatus":true)"), "drives[0].smartStatus: expected a string"},
        {"thresholds not an object", oneDrive(R"(,"smartThresholds":[10])"),
         "drives[0].smartThresholds: expected an object"},
        {"threshold of attribute 0", oneDrive(R"(,"smartThresholds":{"0":10})"),
         "drives[0].smartThresholds.0: expected an attribute identifier from 1 to 255"},
        {"threshold named by text", oneDrive(R"(,"smartThresholds":{"x5":10})"),
         "drives[0].smartThresholds.x5: expected an attribute identifier"},
        {"threshold above a byte", oneDrive(R"(,"smartThresholds":{"5":256})"),
         "drives[0].smartThresholds.5: expected a whole number from 0 to 255"},
        {"vendor not an object", oneDrive(R"(,"vendor":[])"), "drives[0].vendor: expected an object"},
        {"vendor log missing", oneDrive(R"(,"vendor":{"log":"nolog"})"), "drives[0].vendor.log: cannot open"},
        {"volume without mountDir", oneDrive(R"(,"volumes":[{"name":"sda1","totalBytes":10,"freeBytes":1}])"),
         "drives[0].volumes[0].mountDir: missing"},
        {"volume free above total",
         oneDrive(R"(,"volumes":[{"name":"sda1","mountDir":"v","totalBytes":10,"freeBytes":11}])"),
         "drives[0].volumes[0].freeBytes: larger than totalBytes"},
        {"fail command without family", oneDrive(R"(,"faults":{"failCommands":["B0"]})"),
         "drives[0].faults.failCommands[0]: expected \"ata:XX\""},
        {"fail command not hex", oneDrive(R"(,"faults":{"failCommands":["ata:B0","nvme-io:XYZ"]})"),
         "drives[0].faults.failCommands[1]: expected"},
        {"fail command of an unknown family", oneDrive(R"(,"faults":{"failCommands":["usb:01"]})"),
         "drives[0].faults.failCommands[0]: expected"},
        {"sector list with text", oneDrive(R"(,"faults":{"readErrorSectors":[1,"x"]})"),
         "drives[0].faults.readErrorSectors[1]: expected a sector number"},
        {"frozen not a bool", oneDrive(R"(,"faults":{"securityFrozen":"yes"})"),
         "drives[0].faults.securityFrozen: expected true or false"},
        {"open refusal not a bool", oneDrive(R"(,"faults":{"openRefused":1})"),
         "drives[0].faults.openRefused: expected true or false"},
        {"passing fault without times", oneDrive(R"(,"faults":{"passingReadErrors":[{"sector":3}]})"),
         "drives[0].faults.passingReadErrors[0].times: missing"},
        {"passing fault of no failure", oneDrive(R"(,"faults":{"passingWriteErrors":[{"sector":3,"times":0}]})"),
         "drives[0].faults.passingWriteErrors[0].times: expected a whole number from 1"},
        {"passing fault as a number", oneDrive(R"(,"faults":{"passingReadErrors":[3]})"),
         "drives[0].faults.passingReadErrors[0]: expected an object"},
        {"passing sector twice",
         oneDrive(R"(,"faults":{"passingReadErrors":[{"sector":3,"times":1},{"sector":3,"times":2}]})"),
         "drives[0].faults.passingReadErrors[1].sector: sector 3 is named twice"},
        {"passing command of an unknown family",
         oneDrive(R"(,"faults":{"passingFailCommands":[{"command":"usb:01","times":1}]})"),
         "drives[0].faults.passingFailCommands[0].command: expected \"ata:XX\""},
        {"flush failures negative", oneDrive(R"(,"faults":{"flushFailures":-1})"),
         "drives[0].faults.flushFailures: expected a whole number"},
        {"self-test failing no test", oneDrive(R"(,"selfTest":{"fails":"long"})"),
         "drives[0].selfTest.fails: expected short, extended or conveyance"},
        {"self-test failing LBA past the drive", oneDrive(R"(,"selfTest":{"fails":"short","failLba":2048})"),
         "drives[0].selfTest.failLba: expected a whole number from 0 to 2047"},
        {"self-test longer than a day", oneDrive(R"(,"selfTest":{"extendedSeconds":86401})"),
         "drives[0].selfTest.extendedSeconds: expected a whole number from 0 to 86400"},
        {"conveyance test of an NVMe drive",
         R"({"drives":[{"bus":"nvme","image":"a","sizeBytes":512,"selfTest":{"conveyanceSeconds":3}}]})",
         "drives[0].selfTest.conveyanceSeconds: only for sata and usb-sata drives"},
        {"bridge of a SATA drive", oneDrive(R"(,"selfTest":{"bridgePasses":false})"),
         "drives[0].selfTest.bridgePasses: only for usb-sata and usb-nvme drives"},
        {"system disk absent", R"({"systemDisk":4,"drives":[{"bus":"sata","image":"a","sizeBytes":512}]})",
         "systemDisk: no drive has number 4"},
        {"image is a folder", R"({"drives":[{"bus":"sata","image":"adir","sizeBytes":512}]})",
         "drives[0].image: " + dir + "/adir is not a regular file"},
        {"identify is a fifo", oneDrive(R"(,"identify":"fifo")"),
         "drives[0].identify: " + dir + "/fifo is not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty json picks a path that is never written. The other cases overwrite the same
        // lab.json, so no text survives from one case to the next.
        const std::string file = c.json.empty() ? lab.path("absent.json") : lab.write("lab.json", c.json);
        ::testing::internal::CaptureStderr();
        // The backend is used below without a null check, so even a wrong lab file must yield an
        // object. The capture closes right after this call, so the line count covers only what
        // making the backend prints.
        auto backend = makeLabBackend(file.c_str());
        const std::string err = ::testing::internal::GetCapturedStderr();

        // The tag comes from the reporting side: the error text that the parser hands back starts
        // at "lab", as the bounds test at the end of the file checks.
        const std::string prefix = "[--ZELERR--] lab " + file + ": ";
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the line begins with the prefix.
        EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Exactly one line feed: a second complaint about the same file, or a message without its
        // line end, fails here.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

        // One wrong entry discards the whole lab. In the unknown bus case the first drive is well
        // formed, yet it must not be listed either.
        EXPECT_TRUE(backend->listDisks().empty());
        DEVICE_HANDLE handle = nullptr;
        // Starts at 0 so that the ENOENT expected below can only have been written by the failed
        // open.
        int osError = 0;
        EXPECT_FALSE(backend->open("\\\\.\\PHYSICALDRIVE0", &handle, &osError));
        EXPECT_EQ(osError, ENOENT);
        EXPECT_EQ(handle, OSTRA_INVALID_HANDLE);
        int number = 0;
        EXPECT_EQ(backend->systemDisk(&number), ERR_NOT_SUPPORTED);
    }
}

// Calls the parser directly to look at the filled configuration. The text mixes relative and
// absolute paths, lists drives, volumes and sectors out of order, and writes command codes in
// several spellings, so that each conversion shows in the result.
TEST(LabFile, FullDriveEntryIsRead)
{
    TempLab lab;
    // An NVMe identify file has 4096 bytes, while the SATA cases above require 512. The fill byte
    // makes the later comparison check the content that was read and not just its length.
    std::vector<uint8_t> identify(4096, 0xAB);
    lab.write("n.identify", identify);
    lab.write("info.bin", std::vector<uint8_t>(4096, 7));
    lab.write("fw.log", std::string(24, 'L'));
    const std::string file = lab.write("lab.json", R"({
      "systemDisk": 7, "systemPartition": 3,
      "drives": [
        {"number": 7, "bus": "nvme", "image": "n.img", "sizeBytes": 8192, "sectorSize": 4096,
         "identify": "n.identify", "pcieLinkWidth": 8, "throughputBytesPerSecond": 250000000, "model": "M", "serial": "S", "firmware": "F",
         "volumes": [{"name": "b", "mountDir": "vb", "totalBytes": 9, "freeBytes": 4},
                     {"name": "a", "mountDir": "/abs/va", "totalBytes": 5, "freeBytes": 5}],
         "faults": {"readErrorSectors": [9, 2], "failCommands": ["ata:b0", "nvme-admin:6", "nvme-io:02", "scsi:35"],
                    "securityFrozen": true, "openRefused": true,
                    "passingReadErrors": [{"sector": 5, "times": 2}], "passingWriteErrors": [{"sector": 6, "times": 1}],
                    "passingFailCommands": [{"command": "ata:92", "times": 3}, {"command": "nvme-io:1", "times": 4}],
                    "flushFailures": 1, "reloadFailures": 2}},
        {"number": 2, "bus": "sata", "image": "/abs/s.img", "sizeBytes": 512, "wwn": "5002538e40a1b2c3",
         "vendor": {"infoBlock": "info.bin", "log": "fw.log", "microcodeOut": "mc.bin"}}
      ]})");
    lab::LabConfig config;
    std::string error;
    // Stops the test on failure, since the checks that follow would otherwise read a configuration
    // that was never filled.
    ASSERT_TRUE(lab::parseLabFile(file, config, error)) << error;

    // Relative names are resolved against the folder of the lab file, in its canonical form.
    const std::string dir = std::filesystem::canonical(lab.dir()).string();
    EXPECT_EQ(config.systemDisk, 7);
    EXPECT_EQ(config.systemPartition, 3);
    // Must stop the test when the count is wrong, because the two references below index the
    // vector without a check.
    ASSERT_EQ(config.drives.size(), 2u);
    const auto &sata = config.drives[0]; // sorted by number
    const auto &nvme = config.drives[1];
    EXPECT_EQ(sata.number, 2);
    EXPECT_EQ(sata.imagePath, "/abs/s.img");
    // The 16 digits are taken in pairs from left to right, so "5002538e..." gives 0x50, 0x02,
    // 0x53, 0x8E. Lower-case digits are accepted.
    const uint8_t wwn[8] = {0x50, 0x02, 0x53, 0x8E, 0x40, 0xA1, 0xB2, 0xC3};
    EXPECT_EQ(std::memcmp(sata.wwn, wwn, 8), 0);
    EXPECT_TRUE(sata.hasVendor && sata.hasInfoBlock && sata.hasLog);
    // 24 is the length of fw.log, so the configuration holds the content of the log and not its
    // name.
    EXPECT_EQ(sata.log.size(), 24u);
    // Only the path is kept. The test never writes mc.bin, so the file need not exist when the lab
    // is parsed, unlike the identify and log files.
    EXPECT_EQ(sata.microcodeOut, dir + "/mc.bin");

    EXPECT_EQ(nvme.number, 7);
    EXPECT_EQ(nvme.bus, lab::Bus::Nvme);
    EXPECT_EQ(nvme.imagePath, dir + "/n.img");
    EXPECT_EQ(nvme.sectorSize, 4096u);
    EXPECT_EQ(nvme.identify, identify);
    EXPECT_EQ(nvme.pcieLinkWidth, 8);
    EXPECT_EQ(nvme.throughputBytesPerSecond, 250000000u);
    EXPECT_EQ(sata.throughputBytesPerSecond, 0u); // no limit unless given
    ASSERT_EQ(nvme.volumes.size(), 2u);
    // Volumes come out sorted by name: "b" is given first in the text but ends up second.
    EXPECT_EQ(nvme.volumes[0].name, "a");
    EXPECT_EQ(nvme.volumes[0].mountPoint, "/abs/va");
    EXPECT_EQ(nvme.volumes[1].mountPoint, dir + "/vb");
    // The sectors are held as a set, so the order [9, 2] of the text is lost.
    EXPECT_EQ(nvme.faults.readErrorSectors, (std::set<uint64_t>{2, 9}));
    EXPECT_EQ(nvme.faults.failCommands.ata, (std::set<uint8_t>{0xB0}));
    // Codes are hexadecimal and may have one digit: "6" becomes 0x06, and "35" below becomes 0x35,
    // not decimal 35.
    EXPECT_EQ(nvme.faults.failCommands.nvmeAdmin, (std::set<uint8_t>{0x06}));
    EXPECT_EQ(nvme.faults.failCommands.nvmeIo, (std::set<uint8_t>{0x02}));
    EXPECT_EQ(nvme.faults.failCommands.scsi, (std::set<uint8_t>{0x35}));
    EXPECT_TRUE(nvme.faults.securityFrozen);
    EXPECT_TRUE(nvme.faults.openRefused);
    EXPECT_FALSE(sata.faults.openRefused);
    // Maps a sector to the number of times it fails: sector 5, twice.
    EXPECT_EQ(nvme.faults.passingReadErrors, (std::map<uint64_t, uint32_t>{{5, 2}}));
    EXPECT_EQ(nvme.faults.passingWriteErrors, (std::map<uint64_t, uint32_t>{{6, 1}}));
    EXPECT_EQ(nvme.faults.passingFailCommands.ata, (std::map<uint8_t, uint32_t>{{0x92, 3}}));
    EXPECT_EQ(nvme.faults.passingFailCommands.nvmeIo, (std::map<uint8_t, uint32_t>{{0x01, 4}}));
    // A family that no entry names stays empty, so a fault for one kind of command does not leak
    // into another.
    EXPECT_TRUE(nvme.faults.passingFailCommands.nvmeAdmin.empty());
    EXPECT_EQ(nvme.faults.flushFailures, 1u);
    EXPECT_EQ(nvme.faults.reloadFailures, 2u);
    // The second drive has no faults object, so its counts must keep their zero defaults.
    EXPECT_EQ(sata.faults.flushFailures, 0u);
}

// Zero stands for "no partition known", and it is the answer both for a lab that does not give one
// and for a backend that is not a lab.
TEST(LabFile, SystemPartitionIsReadableOnlyFromALab)
{
    TempLab lab;
    const std::string withPartition =
        lab.write("a.json", R"({"systemPartition": 2, "drives": [{"bus":"other","image":"o.img","sizeBytes":4096}]})");
    const std::string without = lab.write("b.json", R"({"drives": []})");
    // The backend is a temporary that lives until the end of the full expression, long enough for
    // the call that borrows it.
    EXPECT_EQ(lab::systemPartition(*makeLabBackend(withPartition.c_str())), 2);
    EXPECT_EQ(lab::systemPartition(*makeLabBackend(without.c_str())), 0);
    EXPECT_EQ(lab::systemPartition(*makeNativeBackend()), 0);
}

namespace {

// count texts made by entry(i), joined by commas.
std::string entries(size_t count, const std::function<std::string(size_t)> &entry)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        // The comma goes before every entry but the first, so three ones give "1,1,1" and a count
        // of 0 gives an empty text.
        text += (i == 0 ? "" : ",") + entry(i);
    }
    return text;
}

// Writes the low byte of i as two upper-case digits, high half first: 31 gives "0x1F". Higher bits
// are dropped, so 256 gives "0x00" again.
std::string hexKey(size_t i)
{
    const char *digits = "0123456789ABCDEF";
    return std::string("0x") + digits[(i >> 4) & 15] + digits[i & 15];
}

} // namespace

// Each thing a lab file lists is bounded, so that no lab file makes its parse take many times its
// size: a lab at a bound is read, one entry more is refused by one line naming the field, before
// what the entries say is looked at (the extra entries repeat earlier ones).
TEST(LabFile, WhatALabFileListsIsBounded)
{
    TempLab lab;
    // A single whole 512-byte page, so that all the log entries can name the same file and still
    // be valid.
    lab.write("page.bin", std::vector<uint8_t>(512, 0));
    // The file is never written, because the text is passed to the parser directly. The path still
    // matters: it opens the error line, and its folder is where page.bin is found.
    const std::string file = lab.path("lab.json");
    const auto drives = [](size_t count) {
        return R"({"drives":[)" +
               entries(count,
                       [](size_t i) {
                           return R"({"bus":"sata","image":"d)" + std::to_string(i) + R"(.img","sizeBytes":512})";
                       }) +
               "]}";
    };
    // Closes only the list and the faults object; oneDrive adds the rest.
    const auto faults = [](const char *list, size_t count, const std::function<std::string(size_t)> &entry) {
        return oneDrive(R"(,"faults":{")" + std::string(list) + R"(":[)" + entries(count, entry) + "]}");
    };
    // The 4097th entry wraps to sector 0, so the bound has to count entries and not distinct
    // sectors. The drive has just 2048 sectors, so a lab at the bound also shows that fault
    // sectors past its end are accepted.
    const auto sector = [](size_t i) { return std::to_string(i % 4096); };
    // Here the wrapped entry would also be refused as a sector named twice; the expected message
    // shows that the count is checked first.
    const auto passing = [](size_t i) { return R"({"sector":)" + std::to_string(i % 4096) + R"(,"times":1})"; };
    // Four families of 256 codes make 1024 different commands. For i = 700 the family is 700 / 256
    // = 2 and the code 188, giving "nvme-io:BC"; i = 1024 is "ata:00" again.
    const auto command = [](size_t i) {
        static const char *const kFamilies[] = {"ata", "nvme-admin", "nvme-io", "scsi"};
        return std::string("\"") + kFamilies[(i / 256) % 4] + ":" + hexKey(i % 256).substr(2) + "\"";
    };
    const auto volumes = [](size_t count) {
        return oneDrive(R"(,"volumes":[)" +
                        entries(count,
                                [](size_t i) {
                                    return R"({"name":"v)" + std::to_string(i) +
                                           R"(","mountDir":"m","totalBytes":1,"freeBytes":0})";
                                }) +
                        "]");
    };
    // Identifiers run from 1 to 255, so the 256th entry repeats the key "1". A parser that merged
    // equal keys before counting would see 255 and miss the excess.
    const auto thresholds = [](size_t count) {
        return oneDrive(R"(,"smartThresholds":{)" +
                        entries(count, [](size_t i) { return "\"" + std::to_string(i % 255 + 1) + "\":1"; }) + "}");
    };
    const auto logs = [](size_t count) {
        return oneDrive(R"(,"logs":{)" +
                        entries(count, [](size_t i) { return "\"" + hexKey(i % 256) + R"(":"page.bin")"; }) + "}");
    };
    // No known field is called notes. Unknown fields are accepted, but their arrays are still
    // bounded.
    const auto unknown = [](size_t count) {
        return oneDrive(R"(,"notes":[)" + entries(count, [](size_t) { return std::string("1"); }) + "]");
    };
    // The top object, the drives array and the drive take three levels, so 13 arrays reach the
    // limit of 16 and the 14th is refused. Its path in the message therefore has 13 indexes after
    // notes.
    const auto nested = [](size_t depth) {
        return oneDrive(R"(,"notes":)" + std::string(depth, '[') + std::string(depth, ']'));
    };
    // 64 x 64 x rows ones: as many entries as any unknown array may have, but many values in all.
    const auto cube = [](size_t rows) {
        // With 60 rows there are 64 x 60 x 64 = 245760 ones, and the arrays around them add under
        // 4000 values, so the total stays below 262144. With 64 rows the ones alone make exactly
        // 262144, and the other values in the file push it over. No single array exceeds 64
        // entries, so only the total can be at fault.
        const std::string row = "[" + entries(64, [](size_t) { return std::string("1"); }) + "]";
        const std::string plane = "[" + entries(rows, [&](size_t) { return row; }) + "]";
        return oneDrive(R"(,"notes":[)" + entries(64, [&](size_t) { return plane; }) + "]");
    };
    const struct {
        const char *name;
        std::string atBound;
        std::string beyond;
        std::string message;
    } cases[] = {
        {"drives", drives(26), drives(27), "drives: more than 26 drives"},
        {"read error sectors", faults("readErrorSectors", 4096, sector), faults("readErrorSectors", 4097, sector),
         "drives[0].faults.readErrorSectors: more than 4096 sectors"},
        {"write error sectors", faults("writeErrorSectors", 4096, sector), faults("writeErrorSectors", 4097, sector),
         "drives[0].faults.writeErrorSectors: more than 4096 sectors"},
        {"passing read errors", faults("passingReadErrors", 4096, passing), faults("passingReadErrors", 4097, passing),
         "drives[0].faults.passingReadErrors: more than 4096 sectors"},
        {"passing write errors", faults("passingWriteErrors", 4096, passing),
         faults("passingWriteErrors", 4097, passing), "drives[0].faults.passingWriteErrors: more than 4096 sectors"},
        {"failing commands", faults("failCommands", 1024, command), faults("failCommands", 1025, command),
         "drives[0].faults.failCommands: more than 1024 commands"},
        {"volumes", volumes(26), volumes(27), "drives[0].volumes: more than 26 volumes"},
        {"thresholds", thresholds(255), thresholds(256), "drives[0].smartThresholds: more than 255 thresholds"},
        {"logs", logs(256), logs(257), "drives[0].logs: more than 256 logs"},
        {"an unknown array", unknown(64), unknown(65), "drives[0].notes: more than 64 entries"},
        {"nesting", nested(13), nested(14),
         "drives[0].notes[0][0][0][0][0][0][0][0][0][0][0][0][0]: nested more than 16 deep"},
        {"values in all", cube(60), cube(64), "the lab file holds more than 262144 values"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Shared by the two calls below on purpose: the first fills it, so finding it without
        // drives after the second shows that a refused text also clears what an earlier parse
        // left.
        lab::LabConfig config;
        std::string error;
        EXPECT_TRUE(lab::parseLabText(c.atBound, file, config, error)) << error;
        EXPECT_FALSE(lab::parseLabText(c.beyond, file, config, error));
        EXPECT_EQ(error.rfind("lab " + file + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(config.drives.empty());
    }
}
