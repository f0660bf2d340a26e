// SPDX-License-Identifier: GPL-3.0-or-later
// The USB-NVMe bridge exports: the tunnel's two phases, its header, and the translated SCSI commands.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// The recorder takes the place of the platform for each test. Replies are queued in the order the
// phases will use them, and rec->calls keeps the commands in the order they were sent.
class BridgeExports : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    RecordingBackend *rec = nullptr;
};

// The three CDBs of the tunnel differ in byte 1: 80 sends the header, 82 fetches data and 81 runs
// a command without data. A command is kHeaderOut followed by one of the other two.
const char *const kHeaderOut = "A1 80 00 00 02 00 00 00 00 00 00 00";
const char *const kDataIn = "A1 82 00 00 02 00 00 00 00 00 00 00";
const char *const kNonData = "A1 81 00 00 00 00 00 00 00 00 00 00";

// The expected 512-byte header: "NVME", then the entry from byte 8.
std::vector<uint8_t> header(uint8_t opcode, uint32_t nsid, uint32_t cdw10)
{
    // Starting from zeros means every byte not set below is also checked to be zero when the
    // header is compared.
    std::vector<uint8_t> h(512, 0);
    h[0] = 'N';
    h[1] = 'V';
    h[2] = 'M';
    h[3] = 'E';
    h[8] = opcode;
    // Both values go in little-endian, at their offsets within the entry plus 8: NSID at 8 + 4 =
    // 12 and CDW10 at 8 + 40 = 48. For cdw10 = 0x007F0002, bytes 48 to 51 are 02 00 7F 00.
    for (int i = 0; i < 4; ++i) {
        h[12 + i] = static_cast<uint8_t>(nsid >> (8 * i));
        h[48 + i] = static_cast<uint8_t>(cdw10 >> (8 * i));
    }
    return h;
}

// Describes both phases: the header content for the first, then CDB, direction and length for the
// second. The first CDB is kHeaderOut in all rows and has no field.
struct TunnelCase {
    const char *name;
    int (*fn)(DEVICE_HANDLE, unsigned char *, int);
    int length;
    std::vector<uint8_t> header;
    const char *secondCdb;
    DataDirection secondDir;
    // Zero marks a command without a data phase; the test then expects no buffer to be passed.
    uint32_t secondLength;
};

} // namespace

TEST_F(BridgeExports, TunnelCommandsSendTheHeaderThenTheirPhase)
{
    // The log page dword holds the log id 2 in its low half and the dword count minus one above
    // it: 512 / 4 - 1 = 127 = 0x7F. For format, 0x200 sets bit 9, which is secure erase setting 1.
    const TunnelCase cases[] = {
        {"identify", ostra_scsi_nvme_translation_identify_device, 4096, header(0x06, 0, 1), kDataIn, DataDirection::In,
         4096},
        {"get log page", ostra_scsi_nvme_translation_get_log_page, 512, header(0x02, 0xFFFFFFFF, 0x007F0002), kDataIn,
         DataDirection::In, 512},
        {"format nvm", ostra_scsi_nvme_translation_format_nvm, 512, header(0x80, 0xFFFFFFFF, 0x200), kNonData,
         DataDirection::Out, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        // One reply per phase, in sending order: the header is accepted, then the second command
        // answers.
        rec->replies.push_back(Reply::ok());
        // 100 bytes are fewer than any buffer in the table, which lets the test see what happens
        // to the rest.
        rec->replies.push_back(Reply::data(std::vector<uint8_t>(100, 0xD7)));
        std::vector<uint8_t> buf(static_cast<size_t>(c.length), 0xEE);
        EXPECT_EQ(c.fn(fakeHandle(3), buf.data(), c.length), ST_OK);
        // Fatal, because both calls[0] and calls[1] are read below.
        ASSERT_EQ(rec->calls.size(), 2u);

        const Call &first = rec->calls[0];
        EXPECT_EQ(hex(first.command), kHeaderOut);
        EXPECT_EQ(first.dir, DataDirection::Out);
        EXPECT_EQ(first.length, 512u);
        EXPECT_EQ(first.timeoutSec, 30u);
        // Comparing hex text makes a mismatch readable in the failure message.
        EXPECT_EQ(hex(first.dataOut), hex(c.header));

        const Call &second = rec->calls[1];
        EXPECT_EQ(hex(second.command), c.secondCdb);
        EXPECT_EQ(second.dir, c.secondDir);
        EXPECT_EQ(second.length, c.secondLength);
        EXPECT_EQ(second.bufferGiven, c.secondLength != 0);
        EXPECT_EQ(second.timeoutSec, 30u);

        // Afterwards the buffer holds only what the drive sent: no header bytes remain.
        if (c.secondLength != 0) {
            // The buffer started as 0xEE, so the zeros after the reply must come from the export
            // clearing it. For identify that is 4096 - 100 = 3996 bytes.
            EXPECT_EQ(std::count(buf.begin(), buf.begin() + 100, 0xD7), 100);
            EXPECT_EQ(std::count(buf.begin() + 100, buf.end(), 0), c.length - 100);
        } else {
            // Without a data phase nothing overwrites the buffer, so the export has to leave it
            // zeroed itself.
            EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), c.length);
        }
    }
}

TEST_F(BridgeExports, IdentifyNeedsAFullPageBuffer)
{
    // One byte short of the 4096-byte identify page. The refusal has to come before the buffer is
    // cleared, so all 0xEE bytes survive.
    std::vector<uint8_t> buf(4095, 0xEE);
    EXPECT_EQ(ostra_scsi_nvme_translation_identify_device(fakeHandle(), buf.data(), 4095), ERR_BUFFER_SIZE);
    EXPECT_TRUE(rec->calls.empty());
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0xEE), 4095);
    EXPECT_EQ(ostra_scsi_nvme_translation_identify_device(fakeHandle(), nullptr, 4096), ERR_NULL_ARG);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(BridgeExports, AFailingHeaderEndsTheCommand)
{
    // SCSI status 0x02 is CHECK CONDITION. A single recorded call shows that the second phase is
    // not sent after a rejected header.
    rec->replies.push_back(Reply::scsi(0x02));
    std::vector<uint8_t> buf(512, 0);
    EXPECT_EQ(ostra_scsi_nvme_translation_get_log_page(fakeHandle(), buf.data(), 512), ERR_DEVICE);
    EXPECT_EQ(rec->calls.size(), 1u);

    // Clears the record so that the count of one below refers to the format command alone.
    rec->calls.clear();
    rec->replies.push_back(Reply::fail(5));
    // Length 0 does not keep format from sending its header; the error comes from the failed
    // request.
    EXPECT_EQ(ostra_scsi_nvme_translation_format_nvm(fakeHandle(), buf.data(), 0), ERR_IOCTL);
    EXPECT_EQ(rec->calls.size(), 1u);
}

TEST_F(BridgeExports, FlushIsSynchronizeCacheWithoutData)
{
    // The buffer is passed to show that it is ignored: the recorded call has length 0 and no
    // buffer.
    uint8_t buf[16] = {};
    rec->expectOk();
    EXPECT_EQ(ostra_scsi_nvme_translation_flush(fakeHandle(), buf, 16), ST_OK);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(hex(rec->calls[0].command), "35 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(rec->calls[0].dir, DataDirection::Out);
    EXPECT_EQ(rec->calls[0].length, 0u);
    EXPECT_FALSE(rec->calls[0].bufferGiven);
    EXPECT_EQ(rec->calls[0].timeoutSec, 30u);
}

TEST_F(BridgeExports, UnmapCarriesTheParameterListLength)
{
    // CDB bytes 7 and 8 hold 8 + 16 * descriptors in big-endian order: 3 gives 56 = 0x38, 0 leaves
    // the 8-byte list header, and 4095 gives 65528 = 0xFFF8.
    const struct {
        int descriptors;
        const char *cdb;
    } cases[] = {
        {3, "42 00 00 00 00 00 00 00 38 00"},
        {0, "42 00 00 00 00 00 00 00 08 00"},
        {4095, "42 00 00 00 00 00 00 FF F8 00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.descriptors);
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> list(64, 0x5C);
        EXPECT_EQ(ostra_scsi_nvme_translation_dateset_management(fakeHandle(), list.data(), 64, c.descriptors), ST_OK);
        ASSERT_EQ(rec->calls.size(), 1u);
        EXPECT_EQ(hex(rec->calls[0].command), c.cdb);
        EXPECT_EQ(rec->calls[0].dir, DataDirection::Out);
        // The transfer length is the buffer length given by the caller, independent of the
        // descriptor count in the CDB.
        EXPECT_EQ(rec->calls[0].length, 64u);
        EXPECT_EQ(rec->calls[0].dataOut, list);
    }
    // Beyond 4095 the 16-bit length would wrap and the bridge would unmap fewer ranges than asked.
    rec->calls.clear();
    // 4096 descriptors would need 8 + 65536 = 65544 bytes, which is 8 in 16 bits, the length of an
    // empty list.
    std::vector<uint8_t> list(64, 0);
    EXPECT_EQ(ostra_scsi_nvme_translation_dateset_management(fakeHandle(), list.data(), 64, 4096), ERR_RANGE);
    EXPECT_EQ(ostra_scsi_nvme_translation_dateset_management(fakeHandle(), list.data(), 64, -1), ERR_RANGE);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(BridgeExports, DescriptorFillerAcceptsIndexesUpTo63)
{
    // 8 header bytes plus 64 descriptors of 16 bytes make 1032; the last 8 bytes are a guard.
    // Index 63 starts at 8 + 63 * 16 = 1016.
    std::vector<uint8_t> list(1040, 0xEE);
    EXPECT_EQ(ostra_scsi_nvme_translation_dataset_managment_buf(63, list.data(), 0x0102030405060708ull, 0x0A0B0C0D),
              ST_OK);
    // Big-endian, as SCSI requires: 8 bytes of LBA, 4 of block count, then 4 reserved bytes that
    // the filler must zero.
    EXPECT_EQ(hex(list.data() + 1016, 16), "01 02 03 04 05 06 07 08 0A 0B 0C 0D 00 00 00 00");
    EXPECT_EQ(std::count(list.begin(), list.begin() + 1016, 0xEE), 1016);
    EXPECT_EQ(std::count(list.begin() + 1032, list.end(), 0xEE), 8);

    EXPECT_EQ(ostra_scsi_nvme_translation_dataset_managment_buf(0, list.data(), 0x10, 8), ST_OK);
    EXPECT_EQ(hex(list.data() + 8, 16), "00 00 00 00 00 00 00 10 00 00 00 08 00 00 00 00");

    // Snapshot to prove that refused indexes write nothing. Index 64 would start at 1032, past the
    // last descriptor, and -1 at 8 - 16 = -8, before the buffer.
    const std::vector<uint8_t> before = list;
    EXPECT_EQ(ostra_scsi_nvme_translation_dataset_managment_buf(64, list.data(), 1, 1), ERR_RANGE);
    EXPECT_EQ(ostra_scsi_nvme_translation_dataset_managment_buf(-1, list.data(), 1, 1), ERR_RANGE);
    EXPECT_EQ(list, before);
    EXPECT_EQ(ostra_scsi_nvme_translation_dataset_managment_buf(0, nullptr, 1, 1), ERR_NULL_ARG);
}
