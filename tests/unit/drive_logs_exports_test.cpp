// SPDX-License-Identifier: GPL-3.0-or-later
// SMART RETURN STATUS, the ATA log reads and NVMe Get Log Page: the registers, blocks and entries that
// reach the platform, how the returned registers become a verdict, and the refusals before anything
// is sent.
#include <vector>

#include <gtest/gtest.h>

#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Every test starts with a newly installed recording backend, so the exports under test talk to
// rec and no drive is needed. Recorded calls pile up within one test, which is why the tests that
// look at calls after several requests clear the list before each one.
class DriveLogExports : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    RecordingBackend *rec = nullptr;
    DEVICE_HANDLE h = fakeHandle();
};

// Descriptor-format sense with an ATA Status Return descriptor (09h), as a translator gives it.
std::vector<uint8_t> ataReturnSense(uint8_t status, uint8_t error, uint8_t count, uint8_t lbaLow, uint8_t lbaMid,
                                    uint8_t lbaHigh)
{
    // 22 bytes are the 8-byte header plus one 14-byte descriptor. Byte 7 holds the length after
    // the header, so it has to change together with this size.
    std::vector<uint8_t> sense(22, 0);
    sense[0] = 0x72;
    // The error bit of the ATA status picks the sense key: 51h gives 0Bh (aborted command), 50h
    // gives 01h (recovered error), the key a translator uses when it only hands back registers.
    sense[1] = (status & 0x01) != 0 ? 0x0B : 0x01;
    // ASCQ 1Dh with ASC 00h, left zero in byte 2, means that ATA pass-through information is
    // available.
    sense[3] = 0x1D;
    sense[7] = 14;
    uint8_t *d = sense.data() + 8;
    d[0] = 0x09;
    // The descriptor's own length leaves out its first two bytes: 14 - 2 = 12.
    d[1] = 12;
    d[3] = error;
    // From here on the odd offsets hold the low register bytes. The even ones are for the upper
    // bytes of a 48-bit command and stay zero, as does the extend bit in d[2].
    d[5] = count;
    d[7] = lbaLow;
    d[9] = lbaMid;
    d[11] = lbaHigh;
    d[13] = status;
    return sense;
}

Reply registers(uint8_t status, uint8_t error, uint8_t lbaMid, uint8_t lbaHigh)
{
    // Registers 3 and 4 are LBA mid and LBA high, where SMART RETURN STATUS leaves its verdict: 4F
    // C2 for passed, F4 2C for a threshold exceeded. The other registers stay as ataStatus() fills
    // them.
    Reply r = Reply::ataStatus(status, error);
    r.registers[3] = lbaMid;
    r.registers[4] = lbaHigh;
    return r;
}

} // namespace

TEST_F(DriveLogExports, AtaRegistersOfEachCommand)
{
    // The bytes in regs run features, count, LBA low, mid, high, device, command, reserved. SMART
    // READ LOG (B0h) has its subcommand D5h in features, the log address in LBA low and the fixed
    // key 4F C2 behind it. READ LOG EXT (2Fh) needs no key, so LBA mid is free for the low byte of
    // the page: page 0102h puts 02 there.
    struct {
        const char *name;
        int gp, log, page, count;
        const char *regs;
        const char *previous; // empty: a 28-bit command
    } cases[] = {
        {"SMART READ LOG", 0, 0x01, 0, 1, "D5 01 01 4F C2 00 B0 00", ""},
        {"READ LOG EXT, page 0", 1, 0x04, 0, 3, "00 03 04 00 00 00 2F 00", "00 00 00 00 00"},
        {"READ LOG EXT, page 0102h", 1, 0x04, 0x0102, 3, "00 03 04 02 00 00 2F 00", "00 00 00 00 01"},
        {"READ LOG EXT, 255 pages of log FFh", 1, 0xFF, 0xFFFF, 255, "00 FF FF FF 00 00 2F 00", "00 00 00 00 FF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->expectOk();
        // A log page is 512 bytes, so 255 pages need 130560 bytes. The buffer fits exactly, and
        // the recorded transfer length is compared with it below.
        std::vector<uint8_t> buf(512u * static_cast<unsigned>(c.count));
        ASSERT_EQ(
            ostra_ata_read_log(BUS_SATA, h, c.gp, c.log, c.page, c.count, buf.data(), static_cast<int>(buf.size())),
            ST_OK);
        const auto ata = rec->callsOf(Op::Ata);
        ASSERT_EQ(ata.size(), 1u);
        EXPECT_EQ(hex(ata[0].command), c.regs);
        EXPECT_EQ(ata[0].extended, c.previous[0] != '\0');
        EXPECT_EQ(hex(ata[0].previous), c.previous);
        EXPECT_EQ(ata[0].dir, DataDirection::In);
        EXPECT_EQ(ata[0].length, buf.size());
    }
    rec->calls.clear();
    // The reply needs one of the two complete signatures. Without it the call would return
    // ERR_NOT_SUPPORTED and the test would stop before it looks at the registers.
    rec->replies.push_back(registers(0x50, 0, 0x4F, 0xC2));
    int failing = -1;
    ASSERT_EQ(ostra_smart_return_status(BUS_SATA, h, &failing), ST_OK);
    EXPECT_EQ(hex(rec->calls.at(0).command), "DA 00 00 4F C2 00 B0 00");
    EXPECT_EQ(rec->calls.at(0).length, 0u);
}

TEST_F(DriveLogExports, TranslationBlocksOfEachCommand)
{
    struct {
        const char *name;
        int gp, log, page, count;
        const char *cdb;
    } cases[] = {
        // PIO data-in, T_DIR, BYT_BLOK, T_LENGTH in the sector count.
        {"SMART READ LOG, 12-byte block", 0, 0x01, 0, 2, "A1 08 0E D5 02 01 4F C2 00 B0 00 00"},
        // The extend bit; page bits 15:8 in byte 10, bits 47:40 in byte 11.
        {"READ LOG EXT, 16-byte block", 1, 0x04, 0x0102, 3, "85 09 0E 00 00 00 03 00 04 00 02 01 00 00 2F 00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> buf(512u * static_cast<unsigned>(c.count));
        ASSERT_EQ(
            ostra_ata_read_log(BUS_USB2SATA, h, c.gp, c.log, c.page, c.count, buf.data(), static_cast<int>(buf.size())),
            ST_OK);
        // Counting all the calls, not just the SCSI ones, shows that no probe or second request
        // goes along with the read.
        ASSERT_EQ(rec->calls.size(), 1u);
        EXPECT_EQ(hex(rec->calls[0].command), c.cdb);
        EXPECT_EQ(rec->calls[0].dir, DataDirection::In);
        EXPECT_EQ(rec->calls[0].length, buf.size());
    }
    rec->calls.clear();
    // CK_COND asks the translator to end even a successful command with CHECK CONDITION (02h),
    // because the sense data is the way the registers come back. Here that status is therefore the
    // good case.
    rec->replies.push_back(Reply::scsiSense(0x02, ataReturnSense(0x50, 0, 0, 0, 0x4F, 0xC2)));
    int failing = -1;
    ASSERT_EQ(ostra_smart_return_status(BUS_USB2SATA, h, &failing), ST_OK);
    // Non-data with CK_COND and nothing else in byte 2.
    EXPECT_EQ(hex(rec->calls.at(0).command), "A1 06 20 DA 00 00 4F C2 00 B0 00 00");
    EXPECT_EQ(rec->calls.at(0).length, 0u);
}

TEST_F(DriveLogExports, ReturnStatusVerdicts)
{
    // The same kind of answer in fixed format: 8 + 10 = 18 bytes, with the registers spread over
    // the sense fields. ATA status is in byte 4, LBA mid in byte 10, LBA high in byte 11, and 1Dh
    // in byte 13 marks them as ATA registers.
    std::vector<uint8_t> fixedExceeded(18, 0);
    fixedExceeded[0] = 0x70;
    fixedExceeded[2] = 0x01;
    fixedExceeded[4] = 0x50;
    fixedExceeded[7] = 10;
    fixedExceeded[10] = 0xF4;
    fixedExceeded[11] = 0x2C;
    fixedExceeded[13] = 0x1D;
    // Sense key 5 with ASC 24h, invalid field in CDB: the bridge turned the block down itself, so
    // there are no ATA registers to judge.
    std::vector<uint8_t> illegalRequest(18, 0);
    illegalRequest[0] = 0x70;
    illegalRequest[2] = 0x05;
    illegalRequest[7] = 10;
    illegalRequest[12] = 0x24;
    // The return code tells whether a verdict could be read, and failing carries the verdict, so
    // an exceeded threshold is still ST_OK with failing 1. F4 with C2 matches neither signature
    // and counts as no answer. Status 51h gives ERR_DEVICE even next to a 4F C2, so the error bit
    // outranks the signature.
    struct {
        const char *name;
        int type;
        Reply reply;
        int expected;
        int failing;
    } cases[] = {
        {"ATA, passed", BUS_SATA, registers(0x50, 0, 0x4F, 0xC2), ST_OK, 0},
        {"ATA, exceeded", BUS_SATA, registers(0x50, 0, 0xF4, 0x2C), ST_OK, 1},
        {"ATA, half a signature", BUS_SATA, registers(0x50, 0, 0xF4, 0xC2), ERR_NOT_SUPPORTED, -1},
        {"ATA, aborted", BUS_SATA, registers(0x51, 0x04, 0x4F, 0xC2), ERR_DEVICE, -1},
        {"ATA, request failed", BUS_SATA, Reply::fail(5), ERR_IOCTL, -1},
        {"SAT, descriptor passed", BUS_USB2SATA, Reply::scsiSense(2, ataReturnSense(0x50, 0, 0, 0, 0x4F, 0xC2)), ST_OK,
         0},
        {"SAT, descriptor exceeded", BUS_USB2SATA, Reply::scsiSense(2, ataReturnSense(0x50, 0, 0, 0, 0xF4, 0x2C)),
         ST_OK, 1},
        {"SAT, fixed exceeded", BUS_USB2SATA, Reply::scsiSense(2, fixedExceeded), ST_OK, 1},
        {"SAT, aborted", BUS_USB2SATA, Reply::scsiSense(2, ataReturnSense(0x51, 0x04, 0, 0, 0x4F, 0xC2)), ERR_DEVICE,
         -1},
        {"SAT, good without sense", BUS_USB2SATA, Reply::ok(), ERR_NOT_SUPPORTED, -1},
        {"SAT, bridge refuses the block", BUS_USB2SATA, Reply::scsiSense(2, illegalRequest), ERR_NOT_SUPPORTED, -1},
        {"SAT, request failed", BUS_USB2SATA, Reply::fail(5), ERR_IOCTL, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->replies.push_back(c.reply);
        // -1 is neither verdict. The rows that expect -1 show that failing is left alone when the
        // call returns an error.
        int failing = -1;
        EXPECT_EQ(ostra_smart_return_status(c.type, h, &failing), c.expected);
        EXPECT_EQ(failing, c.failing);
    }
}

TEST_F(DriveLogExports, GetLogPageEntryForEachLength)
{
    // CDW10 holds the log page identifier in its low byte and NUMDL, the dword count less one,
    // from bit 16 up. For 512 bytes: 512 / 4 - 1 = 127 = 7Fh, shifted and joined with page 01h
    // gives 007F0001h.
    struct {
        int len;
        uint32_t cdw10;
    } cases[] = {
        {4, 0x00000001},     // NUMDL 0: one dword
        {512, 0x007F0001},   // 128 dwords
        {16384, 0x0FFF0001}, // 4096 dwords
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.len);
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> buf(static_cast<size_t>(c.len));
        ASSERT_EQ(ostra_nvme_get_log(h, BUS_NVME, 0x01, 0xFFFFFFFF, buf.data(), c.len), ST_OK);
        ASSERT_EQ(rec->calls.size(), 1u);
        const NvmeCmd cmd = rec->calls[0].nvme();
        EXPECT_EQ(cmd.opcode, 0x02);
        EXPECT_EQ(cmd.nsid, 0xFFFFFFFFu);
        EXPECT_EQ(cmd.cdw10, c.cdw10);
        EXPECT_EQ(cmd.cdw11, 0u); // NUMDU
        EXPECT_EQ(cmd.cdw12, 0u);
        EXPECT_EQ(cmd.cdw13, 0u);
        EXPECT_EQ(rec->calls[0].length, static_cast<uint32_t>(c.len));
        // The protocol query of a platform without admin pass-through asks for a log page by its LID.
        EXPECT_EQ(rec->calls[0].dataType, 2u);
        EXPECT_EQ(rec->calls[0].requestValue, 1u);
    }
}

TEST_F(DriveLogExports, TheBridgeCarriesGetLogPageInItsTunnel)
{
    // One tunnelled command takes two SCSI commands, first the header going out and then the data
    // coming in, so two replies are needed.
    rec->expectOk(2);
    std::vector<uint8_t> buf(256);
    ASSERT_EQ(ostra_nvme_get_log(h, BUS_USB2NVME, 0xC0, 1, buf.data(), 256), ST_OK);
    const auto scsi = rec->callsOf(Op::Scsi);
    ASSERT_EQ(scsi.size(), 2u);
    EXPECT_EQ(hex(scsi[0].command), "A1 80 00 00 02 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(scsi[1].command), "A1 82 00 00 02 00 00 00 00 00 00 00");
    EXPECT_EQ(scsi[1].length, 256u);
    const std::vector<uint8_t> &header = scsi[0].dataOut;
    ASSERT_EQ(header.size(), 512u);
    EXPECT_EQ(hex(header.data(), 4), "4E 56 4D 45");                  // signature
    EXPECT_EQ(hex(header.data() + 8, 8), "02 00 00 00 01 00 00 00");  // opcode, nsid 1
    // The NVMe command starts at byte 8 of the header, and CDW10 is at byte 40 of a command, hence
    // 48. The bytes are little-endian: 256 / 4 - 1 = 63 = 3Fh.
    EXPECT_EQ(hex(header.data() + 48, 8), "C0 00 3F 00 00 00 00 00"); // CDW10 LID C0h NUMDL 63, CDW11 0
}

TEST_F(DriveLogExports, BadArgumentsAreRefusedBeforeAnythingIsSent)
{
    // Room for 256 pages, so that the row with count 256 can only fail on the count and not on a
    // short buffer.
    std::vector<uint8_t> buf(512 * 256);
    const int big = static_cast<int>(buf.size());
    int failing = 0;
    // The exports run while this array is being filled, before the loop starts. The lengths sit
    // right at the limits: 1023 is one byte short of two pages, 6 is no multiple of four, and
    // 16388 is one but lies a dword above the largest accepted length of 16384.
    struct {
        const char *name;
        int status;
        int expected;
    } cases[] = {
        {"gp 2", ostra_ata_read_log(BUS_SATA, h, 2, 0, 0, 1, buf.data(), big), ERR_RANGE},
        {"log address 256", ostra_ata_read_log(BUS_SATA, h, 1, 256, 0, 1, buf.data(), big), ERR_RANGE},
        {"log address -1", ostra_ata_read_log(BUS_SATA, h, 1, -1, 0, 1, buf.data(), big), ERR_RANGE},
        {"count 0", ostra_ata_read_log(BUS_SATA, h, 1, 4, 0, 0, buf.data(), big), ERR_RANGE},
        {"count 256", ostra_ata_read_log(BUS_SATA, h, 1, 4, 0, 256, buf.data(), big), ERR_RANGE},
        {"GP page 65536", ostra_ata_read_log(BUS_SATA, h, 1, 4, 65536, 1, buf.data(), big), ERR_RANGE},
        {"SMART log page 1", ostra_ata_read_log(BUS_USB2SATA, h, 0, 1, 1, 1, buf.data(), big), ERR_RANGE},
        {"len short of the pages", ostra_ata_read_log(BUS_SATA, h, 1, 4, 0, 2, buf.data(), 1023), ERR_BUFFER_SIZE},
        {"null buffer", ostra_ata_read_log(BUS_SATA, h, 1, 4, 0, 1, nullptr, 512), ERR_NULL_ARG},
        {"log read on NVMe", ostra_ata_read_log(BUS_NVME, h, 1, 4, 0, 1, buf.data(), big), ERR_NOT_SUPPORTED},
        {"return status, null", ostra_smart_return_status(BUS_SATA, h, nullptr), ERR_NULL_ARG},
        {"return status on NVMe", ostra_smart_return_status(BUS_NVME, h, &failing), ERR_NOT_SUPPORTED},
        {"get log, lid 256", ostra_nvme_get_log(h, BUS_NVME, 256, 0xFFFFFFFF, buf.data(), 512), ERR_RANGE},
        {"get log, len 0", ostra_nvme_get_log(h, BUS_NVME, 1, 0xFFFFFFFF, buf.data(), 0), ERR_RANGE},
        {"get log, len 6", ostra_nvme_get_log(h, BUS_NVME, 1, 0xFFFFFFFF, buf.data(), 6), ERR_RANGE},
        {"get log, len 16388", ostra_nvme_get_log(h, BUS_NVME, 1, 0xFFFFFFFF, buf.data(), 16388), ERR_RANGE},
        {"get log, null", ostra_nvme_get_log(h, BUS_NVME, 1, 0xFFFFFFFF, nullptr, 512), ERR_NULL_ARG},
        {"get log on SATA", ostra_nvme_get_log(h, BUS_SATA, 1, 0xFFFFFFFF, buf.data(), 512), ERR_NOT_SUPPORTED},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.status, c.expected) << c.name;
    }
    // One check covers every row above, since all the calls are over by now.
    EXPECT_TRUE(rec->calls.empty());
}
