// SPDX-License-Identifier: GPL-3.0-or-later
// The NVMe exports: the whole 64-byte entry, the query values and the data that reach the platform.
#include <vector>

#include <gtest/gtest.h>

#include "core/errorslot.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Gives each test a recorder in place of the platform. Its calls hold the raw entry bytes, which
// the tests compare as hex text with the output of entry().
class NvmeExports : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    RecordingBackend *rec = nullptr;
};

// The entry every builder should produce: zeros except opcode, NSID and the given command dwords.
std::string entry(uint8_t opcode, uint32_t nsid, uint32_t cdw10, uint32_t cdw11 = 0, uint32_t cdw12 = 0)
{
    // Since the whole entry is compared, a stray value in any dword an export should leave alone
    // fails the test.
    std::vector<uint8_t> e(64, 0);
    e[0] = opcode;
    // Writes v little-endian at byte offset at, so put(40, 0x302) stores 02 03 00 00. Offsets are
    // the dword number times 4: NSID is dword 1 and CDW10 to CDW12 are dwords 10 to 12.
    auto put = [&e](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            e[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    put(4, nsid);
    put(40, cdw10);
    put(44, cdw11);
    put(48, cdw12);
    return hex(e);
}

// The exports take different extra arguments. Each row wraps its call in a lambda without
// captures, which converts to the plain function pointer send and fixes those arguments.
struct AdminCase {
    const char *name;
    int (*send)(unsigned char *buf, int len);
    std::string expectedEntry;
    // Query values expected beside the entry. They are nonzero just for identify (1, 1) and get
    // log page (2, 2).
    uint32_t dataType, requestValue;
};

// Like AdminCase but without query values, which the I/O test does not check.
struct IoCase {
    const char *name;
    int (*send)(unsigned char *buf, int len);
    std::string expectedEntry;
};

// A function rather than a fixture member, because the lambdas in the tables capture nothing and
// could not reach one.
DEVICE_HANDLE h()
{
    return fakeHandle(12);
}

} // namespace

TEST_F(NvmeExports, AdminExportsSendTheirEntryAndQueryValues)
{
    // Several rows check how arguments are packed into CDW10. Firmware commit is slot | action <<
    // 3, each cut to 3 bits: 2 and 1 give 0x0A, while 9 and 10 become 1 and 2 and give 0x11. Get
    // features keeps the low byte of 0x102 and 3 bits of 11, so 0x02 | 3 << 8 = 0x302. Set
    // features keeps just the low byte of 0x1F06, whereas sanitize and namespace management pass
    // their dword unchanged.
    const AdminCase cases[] = {
        {"identify", [](unsigned char *b, int l) { return ostra_opnvme_admin_identify_device(h(), b, l); },
         entry(0x06, 0, 1), 1, 1},
        {"get log page", [](unsigned char *b, int l) { return ostra_opnvme_admin_getlogpage(h(), b, l); },
         entry(0x02, 0, 0x007F0002), 2, 2},
        {"self-test", [](unsigned char *b, int l) { return ostra_opnvme_admin_device_self_test(h(), b, l); },
         entry(0x14, 0xFFFFFFFF, 1), 0, 0},
        {"firmware commit slot 2 action 1",
         [](unsigned char *b, int l) { return ostra_opnvme_admin_firmware_commit(h(), b, l, 2, 1); },
         entry(0x10, 0, 0x0A), 0, 0},
        {"firmware commit cut to 3 bits",
         [](unsigned char *b, int l) { return ostra_opnvme_admin_firmware_commit(h(), b, l, 9, 10); },
         entry(0x10, 0, 0x11), 0, 0},
        {"format", [](unsigned char *b, int l) { return ostra_opnvme_admin_formatnvme(h(), b, l); },
         entry(0x80, 0xFFFFFFFF, 0), 0, 0},
        {"get features", [](unsigned char *b, int l) { return ostra_opnvme_admin_get_features(h(), b, l, 0x102, 11); },
         entry(0x0A, 0, 0x302), 0, 0},
        {"namespace management",
         [](unsigned char *b, int l) { return ostra_opnvme_admin_namespace_management(h(), b, l, 0x12345678); },
         entry(0x0D, 0, 0x12345678), 0, 0},
        {"sanitize", [](unsigned char *b, int l) { return ostra_opnvme_admin_sanitize(h(), b, l, 0x204); },
         entry(0x84, 0, 0x204), 0, 0},
        {"set features", [](unsigned char *b, int l) { return ostra_opnvme_admin_set_features(h(), b, l, 0x1F06); },
         entry(0x09, 0, 0x06), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the second row would already find two calls recorded.
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> buf(4096, 0x21);
        EXPECT_EQ(c.send(buf.data(), 4096), ST_OK);
        ASSERT_EQ(rec->calls.size(), 1u);
        const Call &call = rec->calls[0];
        EXPECT_EQ(call.op, Op::NvmeAdmin);
        EXPECT_EQ(call.handle, h());
        EXPECT_EQ(hex(call.command), c.expectedEntry);
        // The full buffer length is passed on for all rows, including commands such as format
        // whose entry says nothing about data.
        EXPECT_EQ(call.length, 4096u);
        EXPECT_TRUE(call.bufferGiven);
        EXPECT_EQ(call.timeoutSec, 30u);
        // Checked for all rows, so a command outside identify and get log page that picked up
        // query values would fail.
        EXPECT_EQ(call.dataType, c.dataType);
        EXPECT_EQ(call.requestValue, c.requestValue);
    }
}

TEST_F(NvmeExports, IoExportsSendTheirEntryToTheNamespace)
{
    // The start block goes to CDW10 and the count to CDW12 exactly as given; NVMe counts from
    // zero, so 7 means 8 blocks. Start -1 becomes 0xFFFFFFFF with CDW11 still 0, so the sign does
    // not spread into the upper half of the block address. Dataset management puts 2 into CDW10
    // and sets bit 2 of CDW11, the deallocate attribute.
    const IoCase cases[] = {
        {"read", [](unsigned char *b, int l) { return ostra_opnvme_io_read(h(), b, l, 0x1000, 7); },
         entry(0x02, 1, 0x1000, 0, 7)},
        {"write", [](unsigned char *b, int l) { return ostra_opnvme_io_wirte(h(), b, l, 0x2000, 3); },
         entry(0x01, 1, 0x2000, 0, 3)},
        {"compare", [](unsigned char *b, int l) { return ostra_opnvme_io_compare(h(), b, l, 5, 0); },
         entry(0x05, 1, 5, 0, 0)},
        {"write uncorrectable",
         [](unsigned char *b, int l) { return ostra_opnvme_io_write_uncorrectable(h(), b, l, -1, 15); },
         entry(0x04, 1, 0xFFFFFFFF, 0, 15)},
        {"write zeroes", [](unsigned char *b, int l) { return ostra_opnvme_io_wirte_zeroes(h(), b, l, 64, 8); },
         entry(0x08, 1, 64, 0, 8)},
        {"dataset management", [](unsigned char *b, int l) { return ostra_opnvme_io_datasetmanagement(h(), b, l, 2); },
         entry(0x09, 1, 2, 4)},
        {"flush", [](unsigned char *b, int l) { return ostra_opnvme_io_flush(h(), b, l); }, entry(0x00, 1, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->expectOk();
        // The length is 4096 in each row and is not derived from the block count in the entry.
        std::vector<uint8_t> buf(4096, 0x21);
        EXPECT_EQ(c.send(buf.data(), 4096), ST_OK);
        ASSERT_EQ(rec->calls.size(), 1u);
        EXPECT_EQ(rec->calls[0].op, Op::NvmeIo);
        EXPECT_EQ(hex(rec->calls[0].command), c.expectedEntry);
        EXPECT_EQ(rec->calls[0].length, 4096u);
        EXPECT_EQ(rec->calls[0].timeoutSec, 30u);
    }
}

// Where the platform has no I/O pass-through the exports report -2 and leave the buffer alone.
TEST_F(NvmeExports, IoNotSupportedLeavesBufferAndSlot)
{
    // A marker value: it must still be there afterwards, since an unsupported request may not
    // touch the error slot.
    zelerror = 0x1234;
    Reply r;
    r.notSupported = true;
    // Data the export has to ignore. If it were copied despite notSupported, the 0x21 bytes would
    // turn into 0xFF.
    r.dataIn = std::vector<uint8_t>(512, 0xFF);
    rec->replies.push_back(r);
    std::vector<uint8_t> buf(512, 0x21);
    EXPECT_EQ(ostra_opnvme_io_read(h(), buf.data(), 512, 0, 0), ERR_NOT_SUPPORTED);
    EXPECT_EQ(buf, std::vector<uint8_t>(512, 0x21));
    EXPECT_EQ(zelerror, 0x1234u);
}

TEST_F(NvmeExports, AdminResultsAndData)
{
    // Success path: the reply fills the whole buffer, and checking the last byte shows that the
    // copy is not cut short.
    rec->replies.push_back(Reply::data(std::vector<uint8_t>(512, 0x4D)));
    std::vector<uint8_t> log(512, 0);
    EXPECT_EQ(ostra_opnvme_admin_getlogpage(h(), log.data(), 512), ST_OK);
    EXPECT_EQ(log[511], 0x4D);

    zelerror = 0;
    // A failed request returns ERR_IOCTL and leaves its code, 13, in zelerror.
    rec->replies.push_back(Reply::fail(13));
    EXPECT_EQ(ostra_opnvme_admin_identify_device(h(), log.data(), 512), ERR_IOCTL);
    EXPECT_EQ(zelerror, 13u);

    // Here the request goes through but the controller reports an error, which maps to ERR_DEVICE
    // instead of ERR_IOCTL.
    Reply refused;
    refused.nvmeStatus = 0x0002; // invalid field
    rec->replies.push_back(refused);
    // Null with length 0 is valid for a command without data, so this call gets as far as the
    // scripted status.
    EXPECT_EQ(ostra_opnvme_admin_sanitize(h(), nullptr, 0, 0x104), ERR_DEVICE);

    // The three calls above were recorded; they must go before the check that the refused ones
    // sent nothing.
    rec->calls.clear();
    EXPECT_EQ(ostra_opnvme_admin_identify_device(h(), nullptr, 4096), ERR_NULL_ARG);
    EXPECT_EQ(ostra_opnvme_io_wirte(h(), log.data(), -512, 0, 0), ERR_BUFFER_SIZE);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(NvmeExports, RangeFillerWritesOneSixteenByteEntry)
{
    // Room for four 16-byte entries. Index 2 starts at 2 * 16 = 32, with no list header in front,
    // unlike the bridge's descriptor list.
    std::vector<uint8_t> buf(64, 0xEE);
    EXPECT_EQ(ostra_opnvme_datasetmanagment_Buf(2, buf.data(), 0x0102030405060708ull, 0x100, 4), ST_OK);
    // The order in memory differs from the argument order: attributes 4, then length 0x100, then
    // the start block, all little-endian.
    EXPECT_EQ(hex(buf.data() + 32, 16), "04 00 00 00 00 01 00 00 08 07 06 05 04 03 02 01");
    // The entries before and after index 2 must keep their 0xEE fill.
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 32), std::vector<uint8_t>(32, 0xEE));
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 48, buf.end()), std::vector<uint8_t>(16, 0xEE));

    EXPECT_EQ(ostra_opnvme_datasetmanagment_Buf(0, nullptr, 0, 1, 0), ERR_NULL_ARG);
    // Index -1 would land 16 bytes before the buffer.
    EXPECT_EQ(ostra_opnvme_datasetmanagment_Buf(-1, buf.data(), 0, 1, 0), ERR_RANGE);
}
