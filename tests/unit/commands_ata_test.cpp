// SPDX-License-Identifier: GPL-3.0-or-later
// The ATA exports: what reaches the platform for each one, and the buffer rules around them.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "commands/ata_commands.h"
#include "core/errorslot.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

using AtaExport = int (*)(DEVICE_HANDLE, unsigned char *, int);

// Each test runs between SetUp, which installs the recording backend, and TearDown, which removes
// it. A test scripts a reply, calls an export with a fake handle and then reads rec->calls to see
// what the export passed down.
class AtaExports : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    // Address of the object install() returns by reference. The fixture never deletes it and takes
    // it anew for the next test.
    RecordingBackend *rec = nullptr;
};

// Byte i is (i * 7 + 3) mod 256: 3, 10, 17, and at i = 37 the sum 262 wraps to 6. Because 7 is
// odd, 256 neighbouring bytes all differ, so data sent from a shifted start shows up as a mismatch
// unless the shift is a multiple of 256.
std::vector<uint8_t> numbered(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return v;
}

// Every row is called with the same 1024-byte buffer, so registers and length show what an export
// derives from that size and what it fixes itself.
struct AtaCase {
    const char *name;
    AtaExport fn;
    const char *registers; // AtaCmd bytes as sent, for a call with a 1024-byte buffer
    DataDirection dir;
    uint32_t length;    // data length handed to the platform
    bool securityBlock; // the data sent is the security data block instead of the caller's bytes
};

} // namespace

TEST_F(AtaExports, EveryExportSendsItsRegistersTransportAndData)
{
    // Registers stand in task file order: features, sector count, three LBA bytes, device,
    // command, reserved. The data set management row has count 02 because 1024 / 512 = 2, and
    // SMART carries its 4F C2 signature in the middle and high LBA bytes. Rows with length 512
    // ignore the 1024 passed in.
    const AtaCase cases[] = {
        {"cfa erase sectors", ostra_opsata_ata_cfa_erase_sectors, "00 00 00 00 00 00 C0 00", DataDirection::In, 1024,
         false},
        {"cfa request extended error", ostra_opsata_ata_cfa_request_extended_error_code, "00 00 00 00 00 00 03 00",
         DataDirection::In, 1024, false},
        {"data set management", ostra_opsata_ata_data_set_management, "01 02 00 00 00 00 06 00", DataDirection::Out,
         1024, false},
        {"device reset", ostra_opsata_ata_device_reset, "00 00 00 00 00 00 08 00", DataDirection::Out, 1024, false},
        {"flush cache", ostra_opsata_ata_flush_cache, "00 00 00 00 00 00 E7 00", DataDirection::In, 1024, false},
        {"identify device", ostra_opsata_ata_identify_device, "00 00 00 00 00 00 EC 00", DataDirection::In, 512, false},
        {"idle immediate", ostra_opsata_ata_idle_immediate, "00 00 00 00 00 00 E1 00", DataDirection::In, 1024, false},
        {"security erase prepare", ostra_opsata_ata_security_erase_perpare, "00 00 00 00 00 E0 F3 00",
         DataDirection::Out, 512, false},
        {"security erase unit", ostra_opsata_ata_security_erase_unit, "00 00 00 00 00 E0 F4 00", DataDirection::Out,
         512, true},
        {"security set password", ostra_opsata_ata_security_set_password, "00 00 00 00 00 E0 F1 00", DataDirection::Out,
         512, true},
        {"security unlock", ostra_opsata_ata_security_unlock, "00 00 00 00 00 00 F2 00", DataDirection::Out, 512,
         false},
        {"sleep", ostra_opsata_ata_sleep, "00 00 00 00 00 00 E6 00", DataDirection::Out, 1024, false},
        {"smart read data", ostra_opsata_ata_smart, "D0 00 00 4F C2 00 B0 00", DataDirection::In, 1024, false},
        {"standby immediate", ostra_opsata_ata_standby_immediate, "00 00 00 00 00 00 E0 00", DataDirection::In, 1024,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's record, so the count of one and calls[0] below belong to this
        // row.
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> buf = numbered(1024);
        // Copied before the call, because the exports marked securityBlock overwrite the buffer
        // they are given.
        const std::vector<uint8_t> original = buf;
        EXPECT_EQ(c.fn(fakeHandle(9), buf.data(), 1024), ST_OK);
        // ASSERT leaves the test when nothing was recorded; calls[0] would otherwise index an
        // empty vector.
        ASSERT_EQ(rec->calls.size(), 1u);
        const Call &call = rec->calls[0];
        EXPECT_EQ(call.op, Op::Ata);
        EXPECT_EQ(call.handle, fakeHandle(9));
        EXPECT_EQ(hex(call.command), c.registers);
        EXPECT_EQ(call.dir, c.dir);
        EXPECT_EQ(call.length, c.length);
        EXPECT_EQ(call.timeoutSec, 30u);
        // The recorder fills dataOut for data-in rows too, so the check also covers what lay in
        // the buffer when a read was issued.
        ASSERT_EQ(call.dataOut.size(), c.length);
        if (c.securityBlock) {
            // 01 followed by 511 zeros. The caller's buffer began with 03 0A, so a match proves
            // the export replaced the contents before sending.
            std::vector<uint8_t> block(512, 0);
            block[0] = 0x01;
            EXPECT_EQ(call.dataOut, block);
        } else {
            // For a 512-byte row just the first half of the 1024-byte buffer may be sent.
            EXPECT_EQ(call.dataOut, std::vector<uint8_t>(original.begin(), original.begin() + c.length));
        }
    }
}

TEST_F(AtaExports, IdentifyMovesExactly512BytesWhateverTheLength)
{
    std::vector<uint8_t> identify(512, 0x5A);
    rec->replies.push_back(Reply::data(identify));
    // The reply is all 0x5A and the buffer all 0xEE, so the edge of the transfer is visible
    // between bytes 511 and 512.
    std::vector<uint8_t> buf(4096, 0xEE);
    EXPECT_EQ(ostra_opsata_ata_identify_device(fakeHandle(), buf.data(), 4096), ST_OK);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].length, 512u);
    EXPECT_EQ(buf[511], 0x5A);
    EXPECT_EQ(buf[512], 0xEE);
}

TEST_F(AtaExports, TrimSectorCountFollowsTheRangeListLength)
{
    // The count is length / 512 rounded down: 4096 gives 8, 1023 gives 1, 256 gives 0, and 65536
    // gives 128, which still fits the one-byte register.
    const struct {
        int length;
        uint8_t sectorCount;
    } cases[] = {{4096, 8}, {512, 1}, {256, 0}, {1023, 1}, {65536, 128}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> ranges(static_cast<size_t>(c.length), 0);
        EXPECT_EQ(ostra_opsata_ata_data_set_management(fakeHandle(), ranges.data(), c.length), ST_OK);
        ASSERT_EQ(rec->calls.size(), 1u);
        EXPECT_EQ(rec->calls[0].ata().sectorCount, c.sectorCount);
        // Rounding affects the register alone; the platform gets the full length, 1023 bytes
        // beside a count of 1.
        EXPECT_EQ(rec->calls[0].length, static_cast<uint32_t>(c.length));
        EXPECT_EQ(rec->calls[0].dir, DataDirection::Out);
    }
}

// The caller's buffer holds the security data block afterwards even when the drive refuses.
TEST_F(AtaExports, SecurityExportsRewriteTheBufferAlsoOnFailure)
{
    // Status 0x51 has the error bit (bit 0) set and error 0x04 is the abort bit, so the drive
    // refused and the result is ERR_DEVICE. With Reply::fail the request itself fails, which gives
    // ERR_IOCTL.
    const struct {
        const char *name;
        AtaExport fn;
        Reply reply;
        int expected;
    } cases[] = {
        {"set password, aborted", ostra_opsata_ata_security_set_password, Reply::ataStatus(0x51, 0x04), ERR_DEVICE},
        {"set password, request fails", ostra_opsata_ata_security_set_password, Reply::fail(5), ERR_IOCTL},
        {"erase unit, aborted", ostra_opsata_ata_security_erase_unit, Reply::ataStatus(0x51, 0x04), ERR_DEVICE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->replies.push_back(c.reply);
        // 512 bytes for the block plus 88 guard bytes that must keep 0xA5.
        std::vector<uint8_t> buf(600, 0xA5);
        ::testing::internal::CaptureStderr();
        // stderr is captured around this call and discarded, so messages printed on failure stay
        // out of the test output.
        EXPECT_EQ(c.fn(fakeHandle(), buf.data(), 512), c.expected);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(buf[0], 0x01);
        for (size_t i = 1; i < 512; ++i) {
            // ASSERT stops at the first wrong byte instead of reporting up to 511 of them.
            ASSERT_EQ(buf[i], 0) << "byte " << i;
        }
        EXPECT_EQ(buf[512], 0xA5); // nothing beyond the block
    }
}

TEST_F(AtaExports, ErasePrepareAndUnlockSendTheCallersBlockUnchanged)
{
    // Unlike set password and erase unit, these two send what the caller supplies. Length 0 still
    // moves 512 bytes, so the buffer must hold that many whatever length is passed.
    for (AtaExport fn : {ostra_opsata_ata_security_erase_perpare, ostra_opsata_ata_security_unlock}) {
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> buf = numbered(512);
        const std::vector<uint8_t> original = buf;
        EXPECT_EQ(fn(fakeHandle(), buf.data(), 0), ST_OK); // the length is not used
        ASSERT_EQ(rec->calls.size(), 1u);
        EXPECT_EQ(rec->calls[0].dir, DataDirection::Out);
        EXPECT_EQ(rec->calls[0].dataOut, original);
        EXPECT_EQ(buf, original);
    }
}

TEST_F(AtaExports, FlushWithoutDataIsADataInRequestOfLengthZero)
{
    rec->expectOk();
    // A null buffer is accepted here because the length is 0 and nothing has to be moved.
    EXPECT_EQ(ostra_opsata_ata_flush_cache(fakeHandle(), nullptr, 0), ST_OK);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].dir, DataDirection::In);
    EXPECT_EQ(rec->calls[0].length, 0u);
    EXPECT_FALSE(rec->calls[0].bufferGiven);
}

TEST_F(AtaExports, TransportStatusIsReturnedWithTheSlot)
{
    // Zeroed first, so the 121 checked below can only come from this call.
    zelerror = 0;
    // The return value follows from the ATA status, while the third argument, 121, is the system
    // error that ends up in zelerror.
    rec->replies.push_back(Reply::ataStatus(0x51, 0x04, 121));
    uint8_t buf[512] = {};
    EXPECT_EQ(ostra_opsata_ata_smart(fakeHandle(), buf, 512), ERR_DEVICE);
    EXPECT_EQ(zelerror, 121u);

    // 0xEC is the IDENTIFY command byte itself, as if the register came back untouched. Its error
    // bit is clear, yet the result must be ERR_NOT_EXECUTED and not ST_OK.
    rec->replies.push_back(Reply::ataStatus(0xEC));
    EXPECT_EQ(ostra_opsata_ata_identify_device(fakeHandle(), buf, 512), ERR_NOT_EXECUTED);
}

TEST_F(AtaExports, BadBuffersAreRefusedBeforeAnythingIsSent)
{
    uint8_t buf[512] = {};
    // Erase unit refuses null even at length 0, since it writes and sends a 512-byte block
    // regardless of the length. Negative lengths are refused although the buffer is valid;
    // converted to uint32_t, -1 would become 4294967295.
    const struct {
        const char *name;
        AtaExport fn;
        unsigned char *buf;
        int len;
        int expected;
    } cases[] = {
        {"identify without buffer", ostra_opsata_ata_identify_device, nullptr, 512, ERR_NULL_ARG},
        {"set password without buffer", ostra_opsata_ata_security_set_password, nullptr, 512, ERR_NULL_ARG},
        {"erase unit without buffer", ostra_opsata_ata_security_erase_unit, nullptr, 0, ERR_NULL_ARG},
        {"smart without buffer", ostra_opsata_ata_smart, nullptr, 512, ERR_NULL_ARG},
        {"trim with a negative length", ostra_opsata_ata_data_set_management, buf, -512, ERR_BUFFER_SIZE},
        {"smart with a negative length", ostra_opsata_ata_smart, buf, -1, ERR_BUFFER_SIZE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(fakeHandle(), c.buf, c.len), c.expected);
    }
    // Nothing clears the record inside the loop, so one check after it covers all rows.
    EXPECT_TRUE(rec->calls.empty());
}
