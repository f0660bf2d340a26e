// SPDX-License-Identifier: GPL-3.0-or-later
// The self-test commands: the registers, blocks and submission entries that reach the platform for
// each test and route, how a bridge's refusal is told from the drive's, and the refusals before
// anything is sent.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Each test gets the recorder installed before it and removed after it. GoogleTest runs TearDown
// even when an ASSERT ends the test body early, so no recorder leaks into the next test.
class SelfTestExports : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    RecordingBackend *rec = nullptr;
    DEVICE_HANDLE h = fakeHandle();
};

// Fixed-format sense for a current error (70h). Byte 7 counts the bytes that follow it, 18 - 8 =
// 10; byte 12 is the additional sense code, and its qualifier in byte 13 stays 0.
std::vector<uint8_t> fixedSense(uint8_t key, uint8_t asc)
{
    std::vector<uint8_t> sense(18, 0);
    sense[0] = 0x70;
    sense[2] = key;
    sense[7] = 10;
    sense[12] = asc;
    return sense;
}

// Descriptor sense with the drive's registers (ATA Status Return): the drive aborted the command.
std::vector<uint8_t> abortedByDrive()
{
    // An 8-byte header and one 14-byte descriptor make 22. Byte 7 holds that 14, and byte 9 holds
    // 12, the descriptor without its own first two bytes. The error register is descriptor byte 3
    // (8 + 3 = 11) and the status register byte 13 (8 + 13 = 21).
    std::vector<uint8_t> sense(22, 0);
    sense[0] = 0x72;
    sense[1] = 0x0B;
    sense[7] = 14;
    sense[8] = 0x09;
    sense[9] = 12;
    sense[11] = 0x04; // ABRT
    sense[21] = 0x51; // DRDY DSC ERR
    return sense;
}

} // namespace

TEST_F(SelfTestExports, EachTestOnEachRoute)
{
    // The test number goes into the LBA low register, after D4h in features and before the 4Fh C2h
    // signature that SMART commands (B0h) need. In the block, A1h is the 12-byte pass-through, and
    // 06h is protocol 3, non-data, shifted left by one.
    struct {
        const char *name;
        int test;
        const char *regs; // ATA pass-through
        const char *cdb;  // SCSI/ATA translation: non-data, nothing in byte 2
    } cases[] = {
        {"short", 1, "D4 00 01 4F C2 00 B0 00", "A1 06 00 D4 00 01 4F C2 00 B0 00 00"},
        {"extended", 2, "D4 00 02 4F C2 00 B0 00", "A1 06 00 D4 00 02 4F C2 00 B0 00 00"},
        {"conveyance", 3, "D4 00 03 4F C2 00 B0 00", "A1 06 00 D4 00 03 4F C2 00 B0 00 00"},
        {"abort", 0x7F, "D4 00 7F 4F C2 00 B0 00", "A1 06 00 D4 00 7F 4F C2 00 B0 00 00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->expectOk(2);
        ASSERT_EQ(ostra_ata_self_test(BUS_SATA, h, c.test), ST_OK);
        ASSERT_EQ(ostra_ata_self_test(BUS_USB2SATA, h, c.test), ST_OK);
        ASSERT_EQ(rec->calls.size(), 2u);
        EXPECT_EQ(hex(rec->calls[0].command), c.regs);
        EXPECT_EQ(rec->calls[0].length, 0u);
        EXPECT_EQ(hex(rec->calls[1].command), c.cdb);
        EXPECT_EQ(rec->calls[1].length, 0u);
    }

    struct {
        const char *name;
        int code;
        uint32_t nsid;
    } nvme[] = {{"short, every namespace", 1, 0xFFFFFFFF}, {"extended, namespace 1", 2, 1}, {"abort", 0xF, 0}};
    for (const auto &c : nvme) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        // Three requests are answered: one for the direct command and two for the tunnel, its
        // header and then its phase.
        rec->expectOk(3);
        ASSERT_EQ(ostra_nvme_self_test(h, BUS_NVME, c.code, c.nsid), ST_OK);
        ASSERT_EQ(ostra_nvme_self_test(h, BUS_USB2NVME, c.code, c.nsid), ST_OK);
        ASSERT_EQ(rec->calls.size(), 3u);
        // Both routes must carry the same entry, so the direct command and the one unpacked from
        // the tunnel header go through the same checks. The self-test code travels in CDW10, and
        // the namespace is passed on unchanged, even 0 for the abort.
        for (const NvmeCmd cmd : {rec->calls[0].nvme(), [&] {
                                      // The tunnel's header carries the entry from byte 8.
                                      NvmeCmd sent{};
                                      // The entry sits at an offset in a byte buffer, so it is
                                      // copied out rather than read through a cast pointer.
                                      std::memcpy(&sent, rec->calls[1].dataOut.data() + 8, sizeof sent);
                                      return sent;
                                  }()}) {
            EXPECT_EQ(cmd.opcode, 0x14);
            EXPECT_EQ(cmd.nsid, c.nsid);
            EXPECT_EQ(cmd.cdw10, static_cast<uint32_t>(c.code));
            EXPECT_EQ(cmd.cdw11, 0u);
        }
        EXPECT_EQ(rec->calls[0].length, 0u);
        EXPECT_EQ(rec->calls[2].command.at(1), 0x81) << "the tunnel's non-data phase";
    }
}

TEST_F(SelfTestExports, TheBridgesRefusalIsNotTheDrives)
{
    // The result turns on the sense data. Key 5, illegal request, means the bridge does not know
    // the block or header, hence ERR_NOT_SUPPORTED. Drive registers showing an abort, another key
    // such as 4, or no sense at all give ERR_DEVICE. A request that fails outright gives
    // ERR_IOCTL.
    struct {
        const char *name;
        int bus;
        Reply reply;
        int expected;
    } cases[] = {
        {"ATA: the drive aborts it", BUS_SATA, Reply::ataStatus(0x51, 0x04), ERR_DEVICE},
        {"ATA: the request fails", BUS_SATA, Reply::fail(5), ERR_IOCTL},
        {"SAT: the drive aborts it", BUS_USB2SATA, Reply::scsiSense(2, abortedByDrive()), ERR_DEVICE},
        {"SAT: the bridge refuses the block", BUS_USB2SATA, Reply::scsiSense(2, fixedSense(0x05, 0x24)),
         ERR_NOT_SUPPORTED},
        {"SAT: another check condition", BUS_USB2SATA, Reply::scsiSense(2, fixedSense(0x04, 0x44)), ERR_DEVICE},
        {"tunnel: the bridge refuses the header", BUS_USB2NVME, Reply::scsiSense(2, fixedSense(0x05, 0x20)),
         ERR_NOT_SUPPORTED},
        {"tunnel: the header fails without sense", BUS_USB2NVME, Reply::scsi(2), ERR_DEVICE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->replies.push_back(c.reply);
        const int rc =
            c.bus == BUS_USB2NVME ? ostra_nvme_self_test(h, c.bus, 1, 0xFFFFFFFF) : ostra_ata_self_test(c.bus, h, 1);
        EXPECT_EQ(rc, c.expected);
        // A tunnelled command that succeeds takes two requests, so a count of 1 shows that the
        // phase is not sent once its header has failed.
        EXPECT_EQ(rec->calls.size(), 1u) << "nothing more after the first refusal";
    }

    // Refused before anything is sent.
    rec->calls.clear();
    EXPECT_EQ(ostra_ata_self_test(BUS_SATA, h, 0), ERR_RANGE) << "off-line data collection is no self-test";
    EXPECT_EQ(ostra_ata_self_test(BUS_SATA, h, 0x81), ERR_RANGE) << "captive mode holds the drive";
    EXPECT_EQ(ostra_ata_self_test(BUS_NVME, h, 1), ERR_NOT_SUPPORTED);
    // Code 3 lies between the accepted 2 (extended) and 0xF (abort), so the check cannot be a
    // simple upper limit.
    EXPECT_EQ(ostra_nvme_self_test(h, BUS_NVME, 3, 0xFFFFFFFF), ERR_RANGE);
    EXPECT_EQ(ostra_nvme_self_test(h, BUS_SATA, 1, 0xFFFFFFFF), ERR_NOT_SUPPORTED);
    // The calls were cleared just before these refusals, so an empty list proves that none of them
    // reached the backend.
    EXPECT_TRUE(rec->calls.empty());
}
