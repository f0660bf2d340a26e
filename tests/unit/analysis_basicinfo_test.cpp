// SPDX-License-Identifier: GPL-3.0-or-later
// Bus-type classification, basic information and the S.M.A.R.T. read, over the recording backend.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errorslot.h"
#include "ostraAPI.h"
#include "platform/enumeration.h"
#include "support/library_lines.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Checks the public calls by what they return, what they write to the caller's variables and which
// requests reach the backend. A test sets the bus and the replies on rec first, then makes the
// call, then reads rec->calls. SetUp gives each test a new backend and TearDown fails it when
// replies remain, so the number of scripted replies is part of the expectation. The identify
// builders supply drive data, and sentinelSsd() supplies a result whose untouched fields can be
// recognised. Tests that loop over cases share one backend and reset what they check in each
// round.
class ReadPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec = &RecordingBackend::install();
        // The error slot outlives a single test, so an earlier test's error would otherwise still
        // be there.
        zelerror = 0;
    }
    void TearDown() override { RecordingBackend::uninstall(); }

    // ATA identify data of a SATA 6 Gb/s drive with NCQ, S.M.A.R.T. and TRIM.
    static std::vector<uint8_t> ataIdentify()
    {
        std::vector<uint8_t> id(512, 0);
        // Stores a word low byte first: word(76, 0x010E) puts 0Eh at byte 152 and 01h at byte 153.
        auto word = [&](int n, uint16_t v) {
            id[2 * n] = static_cast<uint8_t>(v & 0xFF);
            id[2 * n + 1] = static_cast<uint8_t>(v >> 8);
        };
        const char model[] = "VT-SSD 256G                             ";
        // ATA strings keep the first character of each pair in the high byte. "VT" becomes word 27
        // with 'T' at byte 54 and 'V' at byte 55, so the library has to swap them back. The text
        // is padded to exactly 40 characters for the 20 words.
        for (int i = 0; i < 20; ++i) {
            word(27 + i, static_cast<uint16_t>((model[2 * i] << 8) | model[2 * i + 1]));
        }
        // Bits 1 to 3 announce the three SATA speeds and bit 8 announces NCQ. Bit 0 of word 82
        // stands for S.M.A.R.T. and bit 0 of word 169 for TRIM.
        word(76, 0x010E);
        word(82, 0x0001);
        word(169, 0x0001);
        return id;
    }

    static std::vector<uint8_t> nvmeIdentify()
    {
        // The model field starts at byte 24. Only ten characters are set and zeros follow, so
        // tests compare just those ten.
        std::vector<uint8_t> id(4096, 0);
        std::memcpy(id.data() + 24, "NVME MODEL", 10);
        return id;
    }

    // Status 2 is CHECK CONDITION. The request itself succeeds, but the backend delivers no data
    // with it.
    static Reply scsiCheckCondition() { return Reply::scsi(2); }

    RecordingBackend *rec = nullptr;
};

// The nonzero fill lets a test tell a field that was left alone from one that was set to zero.
SsdInfo sentinelSsd()
{
    SsdInfo s;
    std::memset(&s, 0x5A, sizeof(s));
    return s;
}

} // namespace

// No replies are scripted, so a probe would fail this test twice: as an unscripted request and in
// the final check on calls.
TEST_F(ReadPath, BusTypeFromTheDescriptorWithoutCommands)
{
    unsigned char buf[4096] = {};
    int busType = 0;
    rec->bus = StorageBus::Sata;
    EXPECT_EQ(ostra_get_bus_type("/dev/sda", fakeHandle(), &busType, buf, sizeof(buf)), ST_OK);
    EXPECT_EQ(busType, BUS_SATA);
    rec->bus = StorageBus::Nvme;
    EXPECT_EQ(ostra_get_bus_type("/dev/nvme0n1", fakeHandle(), &busType, buf, sizeof(buf)), ST_OK);
    EXPECT_EQ(busType, BUS_NVME);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(ReadPath, BusTypeByProbing)
{
    struct Case {
        const char *name;
        StorageBus bus;
        std::vector<Reply> replies;
        int status;
        int busType; // 0: left untouched
        Op firstProbe;
    };
    // Replies are taken in order. In the row for an NVMe drive on another bus, the ATA identify
    // fails with error 5, then the next request receives the NVMe identify data and the result is
    // BUS_NVME.
    const Case cases[] = {
        {"USB bridge answering the ATA translation",
         StorageBus::Usb,
         {Reply::data(ataIdentify())},
         ST_OK,
         BUS_USB2SATA,
         Op::Scsi},
        {"USB bridge answering the NVMe tunnel", // the ATA translation refused, then the tunnel's two phases
         StorageBus::Usb,
         {scsiCheckCondition(), Reply::ok(), Reply::data(nvmeIdentify())},
         ST_OK,
         BUS_USB2NVME,
         Op::Scsi},
        {"USB bridge answering neither", StorageBus::Usb, std::vector<Reply>(8, scsiCheckCondition()), ERR_BUS_UNKNOWN,
         0, Op::Scsi},
        {"other bus answering ATA identify", StorageBus::Other, {Reply::data(ataIdentify())}, ST_OK, BUS_SATA, Op::Ata},
        {"other bus answering NVMe identify",
         StorageBus::Other,
         {Reply::fail(5), Reply::data(nvmeIdentify())},
         ST_OK,
         BUS_NVME,
         Op::Ata},
        {"other bus answering neither",
         StorageBus::Other,
         {Reply::fail(5), Reply::fail(5)},
         ERR_BUS_UNKNOWN,
         0,
         Op::Ata},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        // Replaces the whole queue, so a row starts with its own script even if an earlier one
        // left replies behind.
        rec->replies.assign(c.replies.begin(), c.replies.end());
        rec->bus = c.bus;
        unsigned char buf[4096] = {};
        int busType = 0;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ostra_get_bus_type("/dev/sdb", fakeHandle(), &busType, buf, sizeof(buf)), c.status);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(busType, c.busType);
        // Must be an ASSERT, because the next check reads calls[0].
        ASSERT_FALSE(rec->calls.empty());
        EXPECT_EQ(rec->calls[0].op, c.firstProbe);
        if (c.status == ERR_BUS_UNKNOWN) {
            EXPECT_NE(err.find("[--ZELERR--] Get bus type fail(BUS_UNKNOWN)!\n"), std::string::npos) << err;
        }
        if (c.busType == BUS_SATA || c.busType == BUS_USB2SATA) {
            EXPECT_EQ(buf[2 * 27], 'T'); // the probe's identify data stays in the buffer ("VT" swapped)
        }
    }
}

TEST_F(ReadPath, BusTypeRefusesAProbeBufferTooShortBeforeAnyCommand)
{
    struct Case {
        StorageBus bus;
        int len;
        bool nullBuffer;
        int status;
    };
    // 511 is one byte short of the 512 that ATA identify data fills. The last two rows pass a null
    // or short buffer and still succeed, since the descriptor alone settles the type.
    const Case cases[] = {
        {StorageBus::Usb, 511, false, ERR_BUFFER_SIZE},
        {StorageBus::Other, 100, false, ERR_BUFFER_SIZE},
        {StorageBus::Other, 0, false, ERR_BUFFER_SIZE},
        {StorageBus::Other, -1, false, ERR_BUFFER_SIZE},
        {StorageBus::Usb, 4096, true, ERR_NULL_ARG},
        {StorageBus::Other, 4096, true, ERR_NULL_ARG},
        {StorageBus::Sata, 0, true, ST_OK},
        {StorageBus::Nvme, 100, false, ST_OK}, // no probe
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.bus)) + " len " + std::to_string(c.len));
        rec->calls.clear();
        rec->bus = c.bus;
        unsigned char buf[4096] = {}; // room for a probe that wrongly goes ahead
        // A start value the test can recognise, to show that a refused call doesn't write the
        // type.
        int busType = 77;
        EXPECT_EQ(ostra_get_bus_type("/dev/sdb", fakeHandle(), &busType, c.nullBuffer ? nullptr : buf, c.len),
                  c.status);
        EXPECT_TRUE(rec->calls.empty());
        if (c.status != ST_OK) {
            EXPECT_EQ(busType, 77);
        }
    }
}

TEST_F(ReadPath, BusTypeDescriptorFailures)
{
    const std::pair<int, const char *> cases[] = {{ERR_OPEN, "[--ZELERR--] OpenHandle Fail!!! LastError:5\n"},
                                                  {ERR_IOCTL, "[--ZELERR--] DeviceIoControl Fail!!! LastError:5\n"}};
    for (const auto &c : cases) {
        rec->storageBusStatus = c.first;
        // Reset in each round; otherwise the 5 from the first case would satisfy the check in the
        // second.
        zelerror = 0;
        int busType = 77;
        unsigned char buf[512] = {};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ostra_get_bus_type("/dev/sdz", fakeHandle(), &busType, buf, sizeof(buf)), c.first);
        // Compares the whole output, so an additional line on stderr fails too.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.second);
        EXPECT_EQ(zelerror, 5u);
        EXPECT_EQ(busType, 77);
        EXPECT_TRUE(rec->calls.empty());
    }
}

TEST_F(ReadPath, BasicInfoOfASataDrive)
{
    rec->bus = StorageBus::Sata;
    // The drive number differs from the list position on purpose: /dev/sdb is the second entry but
    // must be reported as 3.
    rec->disks = {{0, "/dev/sda", 1}, {3, "/dev/sdb", 1}};
    // One reply is enough, because the descriptor names the bus and no probe is made.
    rec->replies.push_back(Reply::data(ataIdentify()));
    SsdInfo info = sentinelSsd();
    LibraryLines lines;
    ASSERT_EQ(ostra_get_basicinfo("/dev/sdb", &info), ST_OK);
    EXPECT_EQ(lines.takeProgress(), "physicalDriveId=3\npSsdInfo->transferMode:3\n");
    EXPECT_EQ(info.busType, BUS_SATA);
    // The characters are back in reading order and the trailing blanks are kept.
    EXPECT_EQ(std::string(info.identifyInfo.mn), "VT-SSD 256G                             ");
    EXPECT_EQ(info.featureInfo, FEATURE_SMART | FEATURE_NCQ | FEATURE_TRIM);
    EXPECT_EQ(info.transferMode, TRANSFER_SATA_600);

    // Open, one identify with a zeroed 4096-byte buffer, close of the same handle.
    ASSERT_EQ(rec->calls.size(), 3u);
    EXPECT_EQ(rec->calls[0].op, Op::Open);
    EXPECT_EQ(rec->calls[0].path, "/dev/sdb");
    EXPECT_EQ(rec->calls[1].op, Op::Ata);
    EXPECT_EQ(rec->calls[1].ata().command, 0xEC);
    EXPECT_EQ(rec->calls[2].op, Op::Close);
    // The handle must be the one that open returned, not just any handle.
    EXPECT_EQ(rec->calls[2].handle, rec->calls[0].handle);
}

TEST_F(ReadPath, BasicInfoOfAnNvmeDriveTakesTheListedNumber)
{
    rec->bus = StorageBus::Nvme;
    rec->linkWidth = 4;
    rec->disks = {{12, "/dev/nvme0n1", 1}};
    // Both spellings must give drive number 12, although only the first equals the listed path.
    for (const char *path : {"/dev/nvme0n1", "\\\\.\\PHYSICALDRIVE12"}) {
        SCOPED_TRACE(path);
        rec->replies.push_back(Reply::data(nvmeIdentify()));
        SsdInfo info = sentinelSsd();
        // Made anew in each round, so the lines of one path can't show up in the other's check.
        LibraryLines lines;
        ASSERT_EQ(ostra_get_basicinfo(path, &info), ST_OK);
        EXPECT_EQ(lines.takeProgress(), "physicalDriveId=12\npSsdInfo->transferMode:12\n");
        EXPECT_EQ(info.busType, BUS_NVME);
        EXPECT_EQ(info.featureInfo, 0x021);
        EXPECT_EQ(info.transferMode, TRANSFER_PCIE_X4);
        EXPECT_EQ(std::string(info.identifyInfo.mn).substr(0, 10), "NVME MODEL");
    }
}

TEST_F(ReadPath, BasicInfoOfAUsbSataDriveStopsAfterTheIdentity)
{
    rec->bus = StorageBus::Usb;
    rec->replies.push_back(Reply::data(ataIdentify())); // the probe
    rec->replies.push_back(Reply::data(ataIdentify())); // the identify read
    SsdInfo info = sentinelSsd();
    const SsdInfo before = info;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ostra_get_basicinfo("/dev/sdc", &info), ERR_NOT_SUPPORTED);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(info.busType, BUS_USB2SATA);
    EXPECT_EQ(std::string(info.identifyInfo.mn).substr(0, 11), "VT-SSD 256G");
    // The call ends after the identity, so these two fields must still hold the sentinel bytes.
    EXPECT_EQ(info.featureInfo, before.featureInfo);
    EXPECT_EQ(info.transferMode, before.transferMode);
    EXPECT_EQ(rec->calls.back().op, Op::Close);
}

TEST_F(ReadPath, BasicInfoFailures)
{
    // The stages below share info and before. The one that writes busType has to come last,
    // because the earlier ones compare the whole structure.
    SsdInfo info = sentinelSsd();
    const SsdInfo before = info;

    rec->openFails = true;
    rec->openError = 13;
    LibraryLines lines;
    EXPECT_EQ(ostra_get_basicinfo("/dev/sda", &info), ERR_OPEN);
    // No disks are listed, so the number is -1, and the line is written even though the open
    // fails.
    EXPECT_EQ(lines.takeProgress(), "physicalDriveId=-1\n");
    EXPECT_EQ(ostra_get_zelerror(), 13);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof(info)), 0);

    // Neither probe answers: -8, nothing written, the handle closed.
    rec->openFails = false;
    rec->calls.clear();
    rec->bus = StorageBus::Other;
    rec->replies = {Reply::fail(5), Reply::fail(5)};
    EXPECT_EQ(ostra_get_basicinfo("/dev/sda", &info), ERR_BUS_UNKNOWN);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof(info)), 0);
    EXPECT_EQ(rec->calls.back().op, Op::Close);

    // The identify read fails after the type was found: its status, busType already written.
    rec->calls.clear();
    rec->bus = StorageBus::Sata;
    // The request goes through, but the drive answers with status 51h, whose lowest bit signals an
    // error. That gives ERR_DEVICE, as opposed to a request that failed.
    rec->replies = {Reply::ataStatus(0x51, 0x04)};
    EXPECT_EQ(ostra_get_basicinfo("/dev/sda", &info), ERR_DEVICE);
    EXPECT_EQ(info.busType, BUS_SATA);
    // Only the identity is compared here, since busType has changed by now.
    EXPECT_EQ(std::memcmp(&info.identifyInfo, &before.identifyInfo, sizeof(info.identifyInfo)), 0);
    EXPECT_EQ(rec->calls.back().op, Op::Close);
}

TEST_F(ReadPath, SmartReadByRoute)
{
    unsigned char buf[512] = {};
    // One reply for the SATA read and one for the NVMe read that follows.
    rec->expectOk(2);
    EXPECT_EQ(ostra_smart(BUS_SATA, fakeHandle(), buf, sizeof(buf)), ST_OK);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].op, Op::Ata);
    // Command B0h with feature D0h is the ATA request for S.M.A.R.T. data; the NVMe counterpart
    // below is opcode 02h, Get Log Page.
    EXPECT_EQ(rec->calls[0].ata().command, 0xB0);
    EXPECT_EQ(rec->calls[0].ata().features, 0xD0);
    EXPECT_EQ(rec->calls[0].length, 512u);

    EXPECT_EQ(ostra_smart(BUS_NVME, fakeHandle(), buf, sizeof(buf)), ST_OK);
    ASSERT_EQ(rec->calls.size(), 2u);
    EXPECT_EQ(rec->calls[1].op, Op::NvmeAdmin);
    EXPECT_EQ(rec->calls[1].nvme().opcode, 0x02);

    rec->replies.push_back(Reply::ataStatus(0x51, 0x04));
    EXPECT_EQ(ostra_smart(BUS_SATA, fakeHandle(), buf, sizeof(buf)), ERR_DEVICE);

    // Starts a new log, so the empty check at the end covers just the three calls that must send
    // nothing. Bus type 0 among them returns ST_OK, not an error.
    rec->calls.clear();
    EXPECT_EQ(ostra_smart(BUS_USB2SATA, fakeHandle(), buf, sizeof(buf)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(ostra_smart(BUS_USB2NVME, fakeHandle(), buf, sizeof(buf)), ERR_NOT_SUPPORTED);
    EXPECT_EQ(ostra_smart(0, fakeHandle(), buf, sizeof(buf)), ST_OK);
    EXPECT_TRUE(rec->calls.empty());
}
