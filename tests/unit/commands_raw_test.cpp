// SPDX-License-Identifier: GPL-3.0-or-later
// Raw sector access, the test-buffer helpers, the TRIM range filler and the identify dispatcher.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/errorslot.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Checks raw sector reads and writes, the pattern, compare and TRIM list helpers, and the choice
// of identify route by bus type. Tests that reach a device use the fixture, which installs a
// recording backend before each test and uninstalls it afterwards. Such a test queues replies,
// calls an export and then inspects the recorded calls, so a reply has to be queued before the
// call that consumes it. The buffer helpers work on memory alone and are tested without the
// fixture.
class RawAccess : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    // Borrowed from the installed backend, so it must not be deleted here or used after TearDown.
    RecordingBackend *rec = nullptr;
};

} // namespace

TEST_F(RawAccess, ReadAndWriteReachTheSectorWithTheirCounts)
{
    // Sector 10485763 starts at byte 5368710656, which 32 bits cannot hold, although the sector
    // number itself still fits.
    const uint64_t beyond4GiB = (5ull << 30) / 512 + 3;
    std::vector<uint8_t> data(1024, 0x3E);
    uint32_t written = 0;
    rec->expectOk();
    EXPECT_EQ(ostra_opsata_write_phydiskfile(fakeHandle(), data.data(), 1024, beyond4GiB, &written), ST_OK);
    EXPECT_EQ(written, 1024u);

    // The reply carries the same 3Eh bytes that were written, because the read below verifies
    // against data and would otherwise fail.
    rec->replies.push_back(Reply::data(std::vector<uint8_t>(1024, 0x3E)));
    std::vector<uint8_t> back(1024, 0);
    uint32_t read = 0;
    EXPECT_EQ(ostra_opsata_read_phydiskfile(fakeHandle(), back.data(), 1024, beyond4GiB, 1, data.data(), &read), ST_OK);
    EXPECT_EQ(read, 1024u);

    // The list is not cleared between the two transfers, so the write is entry 0 and the read is
    // entry 1.
    ASSERT_EQ(rec->calls.size(), 2u);
    EXPECT_EQ(rec->calls[0].op, Op::Write);
    EXPECT_EQ(rec->calls[0].sector, beyond4GiB);
    EXPECT_EQ(rec->calls[0].dataOut, data);
    EXPECT_EQ(rec->calls[1].op, Op::Read);
    EXPECT_EQ(rec->calls[1].sector, beyond4GiB);
    EXPECT_EQ(rec->calls[1].length, 1024u);
}

TEST_F(RawAccess, FailuresKeepTheTransportStatusAndAddTheirLine)
{
    std::vector<uint8_t> buf(512, 0);
    // Each row's OS error has to show up twice, in the first stderr line and in zelerror, while
    // the returned status is the number printed in the second line. A failed read with OS error 5
    // therefore prints LastError:5, then ret: -13, and leaves 5 in the slot.
    const struct {
        const char *name;
        Reply reply;
        bool read;
        int expected;
        const char *stderrText;
    } cases[] = {
        {"read fails", Reply::fail(5), true, ERR_READ,
         "[--ZELERR--] ReadPhydisk Fail!!! LastError:5\n"
         "[--ZELERR--] Read operation failed, close handle. ret: -13\n"},
        {"positioning fails",
         [] {
             // The lambda is called on the spot, so a reply with positionFailed set as well as the
             // OS error fits into one table row.
             Reply r;
             r.positionFailed = true;
             r.osError = 22;
             return r;
         }(),
         true, ERR_SEEK,
         "[--ZELERR--] Read Rand SetFilePointer error!!! LastError:22\n"
         "[--ZELERR--] Read operation failed, close handle. ret: -21\n"},
        {"write fails", Reply::fail(28), false, ERR_WRITE,
         "[--ZELERR--] WritePhydisk Fail!!! LastError:28\n"
         "[--ZELERR--] Write operation failed, close handle. ret: -12\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->replies.push_back(c.reply);
        // Cleared for each row, so that an error number left by the previous row cannot satisfy
        // the check.
        zelerror = 0;
        ::testing::internal::CaptureStderr();
        // The count pointers are null here, and so is the compare buffer, which is accepted
        // because the verify flag is 0.
        const int status = c.read ? ostra_opsata_read_phydiskfile(fakeHandle(), buf.data(), 512, 0, 0, nullptr, nullptr)
                                  : ostra_opsata_write_phydiskfile(fakeHandle(), buf.data(), 512, 0, nullptr);
        // Fetching the text also ends the capture. This must happen in each pass, since GoogleTest
        // allows one stderr capture at a time.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderrText);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(zelerror, static_cast<uint32_t>(c.reply.osError));
    }
    // No close is ever sent.
    EXPECT_TRUE(rec->callsOf(Op::Close).empty());
}

TEST_F(RawAccess, VerifyMismatchKeepsTheDataReadAndReportsIt)
{
    std::vector<uint8_t> onDisk(512, 0x11);
    // A single differing byte in the middle of the sector is enough to fail the verify.
    onDisk[300] = 0x12;
    rec->replies.push_back(Reply::data(onDisk));
    const std::vector<uint8_t> expected(512, 0x11);
    std::vector<uint8_t> buf(512, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ostra_opsata_read_phydiskfile(fakeHandle(), buf.data(), 512, 8, 1, expected.data(), nullptr), ERR_VERIFY);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELERR--] Verify Fail!!!\n");
    // The caller's buffer holds what the disk returned, including the 12h at offset 300, even
    // though the call reported an error. It can be examined after a mismatch.
    EXPECT_EQ(buf, onDisk);

    // Without the verify flag the same data is a plain success.
    rec->replies.push_back(Reply::data(onDisk));
    EXPECT_EQ(ostra_opsata_read_phydiskfile(fakeHandle(), buf.data(), 512, 8, 0, expected.data(), nullptr), ST_OK);
}

TEST_F(RawAccess, BadArgumentsAreRefusedBeforeAnyTransfer)
{
    std::vector<uint8_t> buf(512, 0);
    EXPECT_EQ(ostra_opsata_read_phydiskfile(fakeHandle(), nullptr, 512, 0, 0, nullptr, nullptr), ERR_NULL_ARG);
    // The data buffer is valid here, but verify is on with nothing to compare against.
    EXPECT_EQ(ostra_opsata_read_phydiskfile(fakeHandle(), buf.data(), 512, 0, 1, nullptr, nullptr), ERR_NULL_ARG);
    EXPECT_EQ(ostra_opsata_write_phydiskfile(fakeHandle(), nullptr, 512, 0, nullptr), ERR_NULL_ARG);
    // A negative length gets its own status instead of being turned into a huge unsigned count.
    EXPECT_EQ(ostra_opsata_write_phydiskfile(fakeHandle(), buf.data(), -512, 0, nullptr), ERR_BUFFER_SIZE);
    EXPECT_TRUE(rec->calls.empty());
}

TEST(TestBuffers, PatternFills)
{
    // Mode 1: the pattern's low 16 bits, then the 48-bit number of the sector the slot lies in.
    std::vector<uint8_t> buf(1024, 0xEE);
    // Sector 100 is 64h, so the slots at 0 to 504 end in 64 and those at 512 to 1016 end in 65.
    // The ABCDh half of the pattern is dropped.
    EXPECT_EQ(ostra_opsata_set_rwbuf(buf.data(), 1024, 100, 0xABCD1234, 1), ST_OK);
    for (size_t slot = 0; slot < 1024; slot += 8) {
        ASSERT_EQ(hex(buf.data() + slot, 8), slot < 512 ? "12 34 00 00 00 00 00 64" : "12 34 00 00 00 00 00 65")
            << "slot at " << slot;
    }

    // Mode 0: the 64-bit value, most significant byte first; a 4-byte tail is left alone.
    std::vector<uint8_t> twelve(12, 0xEE);
    // Twelve bytes hold one whole 8-byte slot, and the remaining four keep their EEh fill.
    EXPECT_EQ(ostra_opsata_set_rwbuf(twelve.data(), 12, 0, 0x0102030405060708ull, 0), ST_OK);
    EXPECT_EQ(hex(twelve), "01 02 03 04 05 06 07 08 EE EE EE EE");

    // The sector number keeps 48 bits.
    std::vector<uint8_t> high(8, 0);
    // The upper FFFFh of the start sector is cut off, so it cannot spill into the two pattern
    // bytes in front of the number.
    EXPECT_EQ(ostra_opsata_set_rwbuf(high.data(), 8, 0xFFFF000000000001ull, 0x1234, 1), ST_OK);
    EXPECT_EQ(hex(high), "12 34 00 00 00 00 00 01");

    // Lengths below one slot and unknown modes write nothing.
    std::vector<uint8_t> untouched(16, 0xEE);
    EXPECT_EQ(ostra_opsata_set_rwbuf(untouched.data(), 7, 0, 1, 0), ST_OK);
    EXPECT_EQ(ostra_opsata_set_rwbuf(untouched.data(), 0, 0, 1, 1), ST_OK);
    EXPECT_EQ(ostra_opsata_set_rwbuf(untouched.data(), 16, 0, 1, 2), ST_OK);
    EXPECT_EQ(ostra_opsata_set_rwbuf_logic(untouched.data(), 7, 1, 2), ST_OK);
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0xEE));

    std::vector<uint8_t> logic(20, 0xEE);
    // Each slot is the first 32-bit value followed by the second, both most significant byte
    // first. Twenty bytes take two slots and leave a tail of four.
    EXPECT_EQ(ostra_opsata_set_rwbuf_logic(logic.data(), 20, 0xA1B2C3D4, 0x01020304), ST_OK);
    EXPECT_EQ(hex(logic), "A1 B2 C3 D4 01 02 03 04 A1 B2 C3 D4 01 02 03 04 EE EE EE EE");

    EXPECT_EQ(ostra_opsata_set_rwbuf(nullptr, 8, 0, 1, 0), ERR_NULL_ARG);
    EXPECT_EQ(ostra_opsata_set_rwbuf_logic(nullptr, 8, 1, 2), ERR_NULL_ARG);
}

TEST(TestBuffers, CompareReportsTheFirstDifferenceWithItsWindows)
{
    std::vector<uint8_t> expected(16), actual(16);
    for (size_t i = 0; i < 16; ++i) {
        // The bytes run from 10h to 1Fh without repeating, so a window's contents reveal the
        // offset it was taken from.
        expected[i] = actual[i] = static_cast<uint8_t>(0x10 + i);
    }
    // Both windows start at 7, a marker that shows whether the compare wrote to them.
    uint64_t we = 7, wa = 7;
    EXPECT_EQ(ostra_opsata_compare_buf_data(16, expected.data(), actual.data(), &we, &wa), -1);
    EXPECT_EQ(we, 7u); // not written when equal
    EXPECT_EQ(wa, 7u);

    actual[5] = 0xFF;
    actual[9] = 0xFE;
    // The result is the index of the first difference. Each window is the eight bytes from there,
    // offsets 5 to 12, read most significant byte first, so the second difference at offset 9
    // appears as FE in the fifth place.
    EXPECT_EQ(ostra_opsata_compare_buf_data(16, expected.data(), actual.data(), &we, &wa), 5);
    EXPECT_EQ(we, 0x15161718191A1B1Cull);
    EXPECT_EQ(wa, 0xFF161718FE1A1B1Cull);

    // A difference in the last bytes: the window stops at the compared length and reads zeros
    // beyond it, even where the caller's buffers go on.
    actual[5] = expected[5];
    actual[9] = expected[9];
    actual[13] = 0x00;
    // With 14 bytes compared, the window at offset 13 has one real byte. The expected side gives
    // 1D and then zeros, without the 1Eh that follows in the buffer.
    EXPECT_EQ(ostra_opsata_compare_buf_data(14, expected.data(), actual.data(), &we, &wa), 13);
    EXPECT_EQ(we, 0x1D00000000000000ull);
    EXPECT_EQ(wa, 0x0000000000000000ull);

    // Nothing to compare counts as equal, so null buffers are accepted at length 0 but refused at
    // length 4.
    EXPECT_EQ(ostra_opsata_compare_buf_data(0, nullptr, nullptr, &we, &wa), -1);
    EXPECT_EQ(ostra_opsata_compare_buf_data(4, nullptr, actual.data(), &we, &wa), ERR_NULL_ARG);
}

TEST(TestBuffers, TrimRangeFiller)
{
    std::vector<uint8_t> list(1024, 0xEE);
    // Index 63 is the last entry of a one-block list, at byte 63 * 8 = 504. An entry is six bytes
    // of LBA and two of range length, both least significant byte first.
    EXPECT_EQ(ostra_opsata_data_set_managment_Buf(list.data(), 0x0000123456789ABCull, 0xFFFF, 63, 1), ST_OK);
    EXPECT_EQ(hex(list.data() + 504, 8), "BC 9A 78 56 34 12 FF FF");
    // The length field still reads 08 00, which shows that the LBA's upper 16 bits did not run
    // into it.
    EXPECT_EQ(ostra_opsata_data_set_managment_Buf(list.data(), 0xFFFF000000000010ull, 8, 0, 1), ST_OK);
    EXPECT_EQ(hex(list.data(), 8), "10 00 00 00 00 00 08 00"); // only 48 bits of the LBA
    // Two blocks hold 128 entries, so index 127 is the last one, at byte 1016.
    EXPECT_EQ(ostra_opsata_data_set_managment_Buf(list.data(), 1, 1, 127, 2), ST_OK);
    EXPECT_EQ(hex(list.data() + 1016, 8), "01 00 00 00 00 00 01 00");

    const std::vector<uint8_t> before = list;
    // The limits come from the arguments: index 64 is refused for one block although this buffer
    // has room for it, and 65536 is one more than the 16-bit length field can hold.
    const struct {
        const char *name;
        int rangeLength, index, blocks;
    } refused[] = {
        {"index 64 of one block", 1, 64, 1},
        {"range length 65536", 65536, 0, 1},
        {"negative index", 1, -1, 1},
        {"negative range length", -1, 0, 1},
        {"no blocks", 1, 0, 0},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ostra_opsata_data_set_managment_Buf(list.data(), 1, c.rangeLength, c.index, c.blocks), ERR_RANGE);
    }
    EXPECT_EQ(list, before);
    EXPECT_EQ(ostra_opsata_data_set_managment_Buf(nullptr, 1, 1, 0, 1), ERR_NULL_ARG);
}

TEST_F(RawAccess, IdentifyDispatcherPicksTheRouteOfTheBus)
{
    // The op and length describe the last recorded call. A USB to NVMe bridge needs two SCSI calls
    // to fetch its 4096 bytes, while the two SATA routes transfer 512 bytes although the buffer is
    // larger.
    const struct {
        int busType;
        Op op;
        size_t calls;
        uint32_t lastLength;
    } cases[] = {
        {BUS_SATA, Op::Ata, 1, 512},
        {BUS_USB2SATA, Op::Scsi, 1, 512},
        {BUS_NVME, Op::NvmeAdmin, 1, 4096},
        {BUS_USB2NVME, Op::Scsi, 2, 4096},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.busType);
        rec->calls.clear();
        // One reply is queued for each call the route makes, so the two-step route gets two.
        rec->expectOk(c.calls);
        std::vector<uint8_t> buf(4096, 0);
        EXPECT_EQ(ostra_identify_device(c.busType, fakeHandle(), buf.data(), 4096), ST_OK);
        ASSERT_EQ(rec->calls.size(), c.calls);
        EXPECT_EQ(rec->calls.back().op, c.op);
        EXPECT_EQ(rec->calls.back().length, c.lastLength);
    }
    // An unknown bus type returns ST_OK without sending a command or touching the buffer, so the
    // status alone does not tell a caller that identify data arrived.
    for (int other : {0, 5, -1}) {
        SCOPED_TRACE(other);
        rec->calls.clear();
        std::vector<uint8_t> buf(4096, 0xEE);
        EXPECT_EQ(ostra_identify_device(other, fakeHandle(), buf.data(), 4096), ST_OK);
        EXPECT_TRUE(rec->calls.empty());
        EXPECT_EQ(buf, std::vector<uint8_t>(4096, 0xEE));
    }
}
