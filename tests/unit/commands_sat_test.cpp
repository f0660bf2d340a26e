// SPDX-License-Identifier: GPL-3.0-or-later
// The SCSI/ATA translation exports: the 12-byte blocks, transports and data that reach the platform.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/errorslot.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

using SatExport = int (*)(DEVICE_HANDLE, unsigned char *, int);

// Checks the exports that wrap ATA commands in 12-byte SCSI blocks, together with the calculation
// of the wait for a security erase. The fixture swaps in a recording backend for each test; a test
// queues a reply, calls an export and compares the recorded block, direction, length, timeout and
// data with what it expects. One table covers the exports that share a signature, and the later
// tests take up lengths, failures and refused arguments. The timeout calculation reads an identify
// buffer and needs no backend.
class SatExports : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    RecordingBackend *rec = nullptr;
};

// Says which bytes an export should hand to the transport: the caller's buffer as it is, the
// caller's buffer with its first 512 bytes replaced by a security block, or no buffer at all.
enum class Sent { Caller, SecurityBlock, Nothing };

// One row per export. The function pointer works because these exports all take a handle, a buffer
// and a length.
struct SatCase {
    const char *name;
    SatExport fn;
    const char *cdb; // for a call with a 1024-byte buffer
    DataDirection dir;
    uint32_t length;
    Sent sent;
};

} // namespace

TEST_F(SatExports, EveryExportSendsItsBlockTransportAndData)
{
    // Byte 9 of each block is the ATA command, for example EC for identify. Byte 1 is the transfer
    // protocol shifted left by one, so 08 is PIO in, 0A is PIO out and 06 is no data. Blocks with
    // a data phase that ignores the caller's length, such as identify, show it in the length
    // column.
    const SatCase cases[] = {
        {"identify", ostra_scsi_ata_translation_identify_device, "A1 08 0B 00 01 00 00 00 E0 EC 00 00",
         DataDirection::In, 512, Sent::Caller},
        {"smart read data", ostra_scsi_ata_translation_smart_read_data, "A1 08 0E D0 01 01 4F C2 E0 B0 00 00",
         DataDirection::In, 1024, Sent::Caller},
        {"data set management", ostra_scsi_ata_translation_data_set_management, "A1 16 03 01 02 00 00 00 E0 06 00 00",
         DataDirection::Out, 1024, Sent::Caller},
        {"set password", ostra_scsi_ata_translation_security_set_password, "A1 0A 06 00 01 00 00 00 E0 F1 00 00",
         DataDirection::Out, 1024, Sent::SecurityBlock},
        {"erase prepare", ostra_scsi_ata_translation_security_erase_perpare, "A1 06 00 00 00 00 00 00 E0 F3 00 00",
         DataDirection::Out, 0, Sent::Nothing},
        {"erase unit", ostra_scsi_ata_translation_security_erase_unit, "A1 0A 06 00 01 00 00 00 E0 F4 00 00",
         DataDirection::Out, 1024, Sent::SecurityBlock},
        {"flush cache", ostra_scsi_ata_translation_flush_cache, "A1 06 00 00 00 00 00 E0 00 E7 00 00",
         DataDirection::Out, 0, Sent::Nothing},
        {"idle immediate", ostra_scsi_ata_translation_idle_immediate, "A1 06 00 00 00 00 00 E0 00 E1 00 00",
         DataDirection::Out, 0, Sent::Nothing},
        {"sleep", ostra_scsi_ata_translation_sleep, "A1 06 00 00 00 00 00 E0 00 E6 00 00", DataDirection::Out, 0,
         Sent::Nothing},
        {"standby immediate", ostra_scsi_ata_translation_standby_immediate, "A1 06 00 00 00 00 00 E0 00 E0 00 00",
         DataDirection::Out, 0, Sent::Nothing},
        {"disable password", ostra_scsi_ata_translation_security_disable_password,
         "A1 0A 06 00 01 00 00 00 E0 F6 00 00", DataDirection::Out, 1024, Sent::SecurityBlock},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> buf(1024);
        for (size_t i = 0; i < buf.size(); ++i) {
            // The cast keeps the low eight bits, so the values wrap to 0 at index 128 and repeat
            // every 256 bytes. Byte 0 starts as 80h, which makes the 01h of a security block stand
            // out.
            buf[i] = static_cast<uint8_t>(0x80 + i);
        }
        // Copied before the call, because the security exports build their block inside the
        // caller's buffer.
        const std::vector<uint8_t> original = buf;
        // A specific handle is used so that the check below proves it is passed on unchanged.
        EXPECT_EQ(c.fn(fakeHandle(4), buf.data(), 1024), ST_OK);
        ASSERT_EQ(rec->calls.size(), 1u);
        const Call &call = rec->calls[0];
        EXPECT_EQ(call.op, Op::Scsi);
        EXPECT_EQ(call.handle, fakeHandle(4));
        EXPECT_EQ(hex(call.command), c.cdb);
        EXPECT_EQ(call.dir, c.dir);
        EXPECT_EQ(call.length, c.length);
        EXPECT_EQ(call.timeoutSec, 30u);
        switch (c.sent) {
        case Sent::Nothing:
            // The caller did supply a buffer, but a command without data must not forward it.
            EXPECT_FALSE(call.bufferGiven);
            EXPECT_EQ(buf, original);
            break;
        case Sent::Caller:
            // For a read there is no outgoing data to compare; the block, direction and length
            // have been checked above.
            if (c.dir == DataDirection::Out) {
                EXPECT_EQ(call.dataOut, original);
            }
            break;
        case Sent::SecurityBlock: {
            // The block fills the first 512 bytes; the rest of the caller's length goes out as it was.
            std::vector<uint8_t> expected = original;
            // The expected data is 01h, then 511 zeros, then bytes 512 to 1023 of the caller's
            // pattern.
            std::fill(expected.begin(), expected.begin() + 512, 0);
            expected[0] = 0x01;
            EXPECT_EQ(call.dataOut, expected);
            break;
        }
        }
    }
}

// The erase with the host's wait given: the same block and data, the wait as asked; no wait at all
// is refused before anything is sent.
TEST_F(SatExports, TimedEraseUnitWaitsAsLongAsAsked)
{
    // The 55h fill differs from the security block, so finding 01h in byte 0 shows that the block
    // was built.
    std::vector<uint8_t> buf(512, 0x55);
    rec->expectOk();
    EXPECT_EQ(ostra_scsi_ata_translation_security_erase_unit_timed(fakeHandle(), buf.data(), 512, 5400), ST_OK);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(hex(rec->calls[0].command), "A1 0A 06 00 01 00 00 00 E0 F4 00 00");
    // The wait given by the caller replaces the 30 seconds that the other exports use.
    EXPECT_EQ(rec->calls[0].timeoutSec, 5400u);
    EXPECT_EQ(rec->calls[0].dataOut[0], 0x01);
    for (int wait : {0, -1}) {
        EXPECT_EQ(ostra_scsi_ata_translation_security_erase_unit_timed(fakeHandle(), buf.data(), 512, wait), ERR_RANGE);
    }
    // Still the one call from above, so neither refused wait sent an erase.
    EXPECT_EQ(rec->calls.size(), 1u);
}

// Words 89 (normal) and 90 (enhanced): two minutes a unit, bits 7:0 or, with bit 15, bits 14:0.
TEST(SecurityEraseTimeout, FollowsTheEraseTimeTheDriveReports)
{
    // The wait is the reported time plus half of it, or plus one minute if that is more. In the
    // extended format, 600 units are 72000 seconds, and half again makes 108000. A missing
    // enhanced time gives the fixed 1800 seconds and does not borrow the normal time from word 89,
    // which would give 360.
    const struct {
        const char *name;
        uint16_t word89, word90;
        int enhanced;
        int seconds;
    } cases[] = {
        {"not reported", 0, 0, 0, 1800},
        {"two minutes", 1, 0, 0, 180},   // 120 + 60 (at least a minute more)
        {"four minutes", 2, 0, 0, 360},  // 240 + 120
        {"254 units", 254, 0, 0, 45720}, // 508 minutes and half again
        {"old format ignores bits 15:8", 0x7F02, 0, 0, 360},
        {"extended format", 0x8000 | 600, 0, 0, 108000},
        {"enhanced time from word 90", 2, 30, 1, 5400},
        {"enhanced not reported", 2, 0, 1, 1800},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t identify[512] = {};
        // Identify data is an array of 16-bit words, low byte first, so word 89 sits in bytes 178
        // and 179 and word 90 in the two after them.
        identify[178] = static_cast<uint8_t>(c.word89);
        identify[179] = static_cast<uint8_t>(c.word89 >> 8);
        identify[180] = static_cast<uint8_t>(c.word90);
        identify[181] = static_cast<uint8_t>(c.word90 >> 8);
        EXPECT_EQ(ostra_security_erase_timeout(identify, c.enhanced), c.seconds);
    }
    // Null identify data gives 0, a wait that the timed erase refuses with ERR_RANGE.
    EXPECT_EQ(ostra_security_erase_timeout(nullptr, 0), 0);
}

TEST_F(SatExports, IdentifyReads512BytesWhateverTheLength)
{
    rec->replies.push_back(Reply::data(std::vector<uint8_t>(512, 0x3C)));
    std::vector<uint8_t> buf(4096, 0xEE);
    EXPECT_EQ(ostra_scsi_ata_translation_identify_device(fakeHandle(), buf.data(), 4096), ST_OK);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].length, 512u);
    EXPECT_EQ(buf[511], 0x3C);
    // Byte 512 keeps its fill, so nothing was written past the 512 bytes, even though the caller
    // offered 4096.
    EXPECT_EQ(buf[512], 0xEE);
}

TEST_F(SatExports, TrimSectorCountInByteFour)
{
    // The count is the length divided by 512, rounded down: 4096 gives 8, and 256 gives 0 with the
    // command still sent.
    const struct {
        int length;
        uint8_t count;
    } cases[] = {{1024, 2}, {4096, 8}, {256, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> ranges(static_cast<size_t>(c.length), 0);
        EXPECT_EQ(ostra_scsi_ata_translation_data_set_management(fakeHandle(), ranges.data(), c.length), ST_OK);
        ASSERT_EQ(rec->calls.size(), 1u);
        EXPECT_EQ(rec->calls[0].command[4], c.count);
    }
}

TEST_F(SatExports, SecurityBlockIsLeftInTheBufferWhenTheBridgeRefuses)
{
    // These two exports overwrite the caller's buffer before sending and do not restore it on
    // failure. The 77h fill is gone afterwards, so a caller who needs the old contents must keep a
    // copy.
    for (SatExport fn :
         {ostra_scsi_ata_translation_security_set_password, ostra_scsi_ata_translation_security_erase_unit}) {
        rec->replies.push_back(Reply::scsi(0x02)); // CHECK CONDITION
        std::vector<uint8_t> buf(512, 0x77);
        EXPECT_EQ(fn(fakeHandle(), buf.data(), 512), ERR_DEVICE);
        EXPECT_EQ(buf[0], 0x01);
        EXPECT_EQ(std::count(buf.begin() + 1, buf.end(), 0), 511);
    }
}

TEST_F(SatExports, ReadFailureSetsTheSlotWriteFailureDoesNot)
{
    uint8_t buf[512] = {};
    zelerror = 0;
    // Status 02h means the device answered and refused; 31 is the OS error that comes with the
    // answer.
    rec->replies.push_back(Reply::scsi(0x02, 31));
    EXPECT_EQ(ostra_scsi_ata_translation_smart_read_data(fakeHandle(), buf, 512), ERR_DEVICE);
    EXPECT_EQ(zelerror, 31u);

    zelerror = 0;
    rec->replies.push_back(Reply::scsi(0x02, 31));
    // The same refusal of a command sent in the out direction returns the same status but leaves
    // the error slot alone.
    EXPECT_EQ(ostra_scsi_ata_translation_sleep(fakeHandle(), buf, 512), ERR_DEVICE);
    EXPECT_EQ(zelerror, 0u);

    rec->replies.push_back(Reply::fail(19));
    // When the transport itself fails, the slot is set for an out command too, and the status is
    // ERR_IOCTL instead of ERR_DEVICE.
    EXPECT_EQ(ostra_scsi_ata_translation_flush_cache(fakeHandle(), nullptr, 0), ERR_IOCTL);
    EXPECT_EQ(zelerror, 19u);
}

TEST_F(SatExports, BadBuffersAreRefusedBeforeAnythingIsSent)
{
    uint8_t buf[512] = {};
    EXPECT_EQ(ostra_scsi_ata_translation_identify_device(fakeHandle(), nullptr, 512), ERR_NULL_ARG);
    // A null buffer is refused here even with length 0, unlike for the commands that carry no
    // data.
    EXPECT_EQ(ostra_scsi_ata_translation_security_set_password(fakeHandle(), nullptr, 0), ERR_NULL_ARG);
    EXPECT_EQ(ostra_scsi_ata_translation_smart_read_data(fakeHandle(), nullptr, 512), ERR_NULL_ARG);
    EXPECT_EQ(ostra_scsi_ata_translation_data_set_management(fakeHandle(), buf, -1), ERR_BUFFER_SIZE);
    EXPECT_TRUE(rec->calls.empty());
    // Commands without data do not need a buffer at all.
    rec->expectOk();
    // Neither the null pointer nor the negative length is looked at, since no data goes with this
    // command.
    EXPECT_EQ(ostra_scsi_ata_translation_standby_immediate(fakeHandle(), nullptr, -5), ST_OK);
}
