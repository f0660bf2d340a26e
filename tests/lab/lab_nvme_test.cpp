// SPDX-License-Identifier: GPL-3.0-or-later
// The NVMe model through the device layer: admin commands and I/O on the image.
#include <algorithm>
#include <chrono>
#include <thread>

#include "lab/lab_drives.h"
#include "platform/sim/lab_bytes.h"

using namespace ostra;
using namespace ostra::testing;
using ostra::lab::getLe;
using ostra::lab::putLe;

namespace {

// The namespace id that commands to the fixture's drive carry. IdentifyControllerAndNamespace
// checks that its LBA format 0 has 512-byte data, so block counts times kBlock give buffer lengths
// throughout.
constexpr uint32_t kNsid = 1;
constexpr uint32_t kBlock = 512;

// Serves more than reads: write, compare, write zeroes and write uncorrectable take the same
// dwords, so callers pass their opcode. The LBA is split over two dwords, so 1ull << 32 becomes 0
// and 1. The count is 0-based: 8 blocks are sent as 7, and blocks must be at least 1, since 0
// would wrap to 0xFFFFFFFF.
NvmeCmd readCmd(uint8_t opcode, uint64_t slba, uint32_t blocks)
{
    return nvmeCommand(opcode, kNsid, static_cast<uint32_t>(slba), static_cast<uint32_t>(slba >> 32), blocks - 1);
}

// GoogleTest builds a new fixture for each TEST_F, so each test starts with its own open handle on
// the kNvme drive.
class NvmeLab : public LabTest {
protected:
    void SetUp() override
    {
        LabTest::SetUp();
        h = open(kNvme);
    }
    // The 0xEE fill keeps a read that succeeds without delivering data from passing as zeros.
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    std::vector<uint8_t> readBlocks(uint64_t slba, uint32_t blocks)
    {
        std::vector<uint8_t> data(blocks * kBlock, 0xEE);
        EXPECT_EQ(io(h, readCmd(0x02, slba, blocks), data.data(), static_cast<uint32_t>(data.size())), ST_OK);
        return data;
    }
    // The length of data must be a whole number of blocks, as the count is rounded down while the
    // full length is passed on. A failed ASSERT leaves only this helper; the calling test runs on.
    void writeBlocks(uint64_t slba, std::vector<uint8_t> data)
    {
        const uint32_t blocks = static_cast<uint32_t>(data.size() / kBlock);
        ASSERT_EQ(io(h, readCmd(0x01, slba, blocks), data.data(), static_cast<uint32_t>(data.size())), ST_OK);
    }
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
};

} // namespace

TEST_F(NvmeLab, IdentifyControllerAndNamespace)
{
    std::vector<uint8_t> id(4096, 0xEE);
    ASSERT_EQ(admin(h, nvmeCommand(0x06, 0, 1), id.data(), 4096), ST_OK);
    EXPECT_NE(getLe(id.data(), 2), 0u) << "vendor id";
    // Identify strings have a fixed width and are padded with spaces, not ended by a zero: 6
    // characters and 14 spaces fill the 20-byte serial number.
    EXPECT_EQ(std::string(id.begin() + 4, id.begin() + 24), "NV0002" + std::string(14, ' '));
    EXPECT_EQ(std::string(id.begin() + 24, id.begin() + 64), "Lab NVMe" + std::string(32, ' '));
    EXPECT_EQ(std::string(id.begin() + 64, id.begin() + 72), "LN2     ");
    // The masks check only the bits named, so the model may offer more: 0x000D is bits 0, 2 and 3,
    // and 0x0016 below is bits 1, 2 and 4.
    EXPECT_EQ(getLe(id.data() + 520, 2) & 0x000D, 0x000Du) << "ONCS: compare, DSM, write zeroes";
    EXPECT_EQ(getLe(id.data() + 256, 2) & 0x0016, 0x0016u) << "OACS: format, firmware, self-test";
    EXPECT_EQ(getLe(id.data() + 328, 4) & 0x2, 0x2u) << "SANICAP: block erase";

    std::vector<uint8_t> ns(4096, 0xEE);
    ASSERT_EQ(admin(h, nvmeCommand(0x06, kNsid, 0), ns.data(), 4096), ST_OK);
    EXPECT_EQ(getLe(ns.data(), 8), kLabDriveBytes / kBlock);
    EXPECT_EQ(getLe(ns.data() + 8, 8), kLabDriveBytes / kBlock);
    // The LBA format table starts at byte 128 and the data size is the third byte of an entry,
    // given as a power of two: 2^9 = 512.
    EXPECT_EQ(ns[130], 9) << "LBA format 0: 512-byte data";

    // Statuses hold the status code type in the high byte and the code in the low one. 0x0002 is
    // thus the generic "invalid field", and 0x0109 in the next test is code 09 of the
    // command-specific type.
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x06, 0, 0x55), id.data(), 4096), 0x0002) << "unknown CNS";
}

TEST_F(NvmeLab, HealthLogIsConsistent)
{
    writeBlocks(0, pattern(4 * kBlock, 1));
    std::vector<uint8_t> log(512, 0xEE);
    // The low byte of the dword is the log page, 2, and the upper half the 0-based dword count:
    // 0x7F is 127, so 128 dwords or 512 bytes are returned.
    ASSERT_EQ(admin(h, nvmeCommand(0x02, 0xFFFFFFFF, 0x007F0002), log.data(), 512), ST_OK);
    EXPECT_EQ(log[0], 0) << "critical warning";
    EXPECT_EQ(getLe(log.data() + 1, 2), 308u) << "35 degrees Celsius in kelvin";
    EXPECT_EQ(log[3], 100);
    EXPECT_EQ(log[4], 10);
    EXPECT_EQ(log[5], 2);
    EXPECT_GT(getLe(log.data() + 48, 8), 0u) << "data units written";
    EXPECT_GT(getLe(log.data() + 112, 8), 0u) << "power cycles";
    EXPECT_GT(getLe(log.data() + 128, 8), 0u) << "power-on hours";

    // Writing 1000 sectors more adds one data unit.
    const uint64_t unitsBefore = getLe(log.data() + 48, 8);
    const uint64_t writesBefore = getLe(log.data() + 80, 8);
    // One call sends one command, so the write command counter at byte 80 grows by exactly 1,
    // whatever the number of blocks. Data units count thousands of 512-byte sectors, so 1000
    // sectors add exactly 1 at byte 48.
    writeBlocks(100, pattern(1000 * kBlock, 2));
    ASSERT_EQ(admin(h, nvmeCommand(0x02, 0xFFFFFFFF, 0x007F0002), log.data(), 512), ST_OK);
    EXPECT_EQ(getLe(log.data() + 48, 8), unitsBefore + 1);
    EXPECT_EQ(getLe(log.data() + 80, 8), writesBefore + 1);

    // NUMDL counts dwords: 0-based 1 reads 8 bytes and leaves the rest of the buffer alone.
    std::vector<uint8_t> small(16, 0xEE);
    ASSERT_EQ(admin(h, nvmeCommand(0x02, 0xFFFFFFFF, 0x00010002), small.data(), 16), ST_OK);
    EXPECT_EQ(getLe(small.data() + 1, 2), 308u);
    EXPECT_EQ(small[8], 0xEE);

    EXPECT_EQ(adminStatus(h, nvmeCommand(0x02, 0xFFFFFFFF, 0x007F00C7), log.data(), 512), 0x0109);
}

TEST_F(NvmeLab, FormatAndSanitizeZeroTheImage)
{
    struct Case {
        const char *name;
        NvmeCmd cmd;
        uint16_t status;
    };
    // In format's dword the low four bits choose the LBA format and bits 9 to 11 the erase: 0x200
    // is format 0 with a user data erase, and 3 is format 3 without one. Sanitize takes its action
    // in the low bits, 2 for block erase and 4 for crypto erase.
    const Case cases[] = {
        {"format NVM", nvmeCommand(0x80, 0xFFFFFFFF, 0x200), 0},
        {"sanitize block erase", nvmeCommand(0x84, 0, 2), 0},
        {"format with an unknown LBA format", nvmeCommand(0x80, 0xFFFFFFFF, 3), 0x010A},
        {"sanitize crypto erase, not offered", nvmeCommand(0x84, 0, 4), 0x0002},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both ends of the drive are filled anew for each case, so that zeros left by an earlier
        // erase cannot pass for this one, and an erase that stops short of the last blocks is
        // noticed.
        writeBlocks(0, pattern(8 * kBlock, 7));
        writeBlocks(kLabDriveBytes / kBlock - 8, pattern(8 * kBlock, 8));
        EXPECT_EQ(adminStatus(h, c.cmd, nullptr, 0), c.status);
        // Checks both directions: an accepted command must leave zeros, and a refused one must
        // leave the pattern. The read also has to succeed at once, so the sanitize must be over
        // when its command returns on this drive.
        EXPECT_EQ(allZero(readBlocks(0, 8)), c.status == 0);
        EXPECT_EQ(allZero(readBlocks(kLabDriveBytes / kBlock - 8, 8)), c.status == 0);
    }
}

TEST_F(NvmeLab, AdminCommandsKeepState)
{
    uint32_t result = 0;
    // Features: a set value is remembered, the default stays available.
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x0A, 0, 0x04), nullptr, 0, &result), 0);
    // Feature 4 is the temperature threshold in kelvin: 0x0157 is 343, or 70 degrees Celsius. The
    // value set next, 0x0150, is 336, or 63 degrees.
    EXPECT_EQ(result, 0x0157u);
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x09, 0, 0x04, 0x0150), nullptr, 0), 0);
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x0A, 0, 0x04), nullptr, 0, &result), 0);
    EXPECT_EQ(result, 0x0150u);
    // The feature id is the low byte and the select field starts at bit 8, so 0x104 asks for the
    // default of feature 4. It must still be the first value, although the current one was
    // changed.
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x0A, 0, 0x104), nullptr, 0, &result), 0);
    EXPECT_EQ(result, 0x0157u) << "select 1: default";
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x0A, 0, 0x7E), nullptr, 0), 0x0002) << "unknown feature";

    // A short self-test shows in the self-test log as completed without error.
    std::vector<uint8_t> log(564, 0xEE);
    ASSERT_EQ(admin(h, nvmeCommand(0x14, 0xFFFFFFFF, 1), nullptr, 0), ST_OK);
    // The log is a 4-byte header and 20 entries of 28 bytes, 564 in all. The 0-based dword count
    // is 564 / 4 - 1 = 140.
    ASSERT_EQ(admin(h, nvmeCommand(0x02, 0xFFFFFFFF, (564 / 4 - 1) << 16 | 0x06), log.data(), 564), ST_OK);
    // The high half of the byte is the kind of test, 1 for short, and the low half its result, 0
    // for no error. A low half of 0xF marks an entry that was never filled.
    EXPECT_EQ(log[4], 0x10);
    EXPECT_EQ(log[4 + 28], 0x0F) << "second entry unused";

    // The slot is in the low three bits and the action above them: 2 << 3 | 1 activates what slot
    // 1 already holds, while 1 << 3 | 1 would first store a downloaded image there, which this
    // test never sends.
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x10, 0, 2 << 3 | 1), nullptr, 0), 0) << "activate slot 1";
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x10, 0, 1 << 3 | 1), nullptr, 0), 0x0107) << "no image downloaded";
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x10, 0, 2 << 3 | 7), nullptr, 0), 0x0106) << "no slot 7";
    EXPECT_EQ(adminStatus(h, nvmeCommand(0x0D, 0, 0), nullptr, 0), 0x0002) << "namespace management";
    EXPECT_EQ(adminStatus(h, nvmeCommand(0xC5, 0, 0), nullptr, 0), 0x0001) << "unknown opcode";
    // The same command through admin shows what ordinary callers get: the NVMe status is folded
    // into ERR_DEVICE.
    EXPECT_EQ(admin(h, nvmeCommand(0xC5, 0, 0), nullptr, 0), ERR_DEVICE);
}

TEST_F(NvmeLab, ReadWriteCompareAndWriteZeroes)
{
    const std::vector<uint8_t> data = pattern(8 * kBlock, 21);
    writeBlocks(1000, data);
    EXPECT_EQ(readBlocks(1000, 8), data);

    std::vector<uint8_t> same = data;
    EXPECT_EQ(ioStatus(h, readCmd(0x05, 1000, 8), same.data(), static_cast<uint32_t>(same.size())), 0);
    // One flipped bit in the second of the eight blocks (777 - 512 = 265) must be enough to fail
    // the whole compare.
    same[777] ^= 1;
    EXPECT_EQ(ioStatus(h, readCmd(0x05, 1000, 8), same.data(), static_cast<uint32_t>(same.size())), 0x0285);

    EXPECT_EQ(io(h, readCmd(0x08, 1002, 2), nullptr, 0), ST_OK);
    std::vector<uint8_t> expected = data;
    // Zeroing 2 blocks from LBA 1002 in data that starts at 1000 touches bytes 1024 to 2047; the
    // blocks on either side must keep their pattern.
    std::fill(expected.begin() + 2 * kBlock, expected.begin() + 4 * kBlock, 0);
    EXPECT_EQ(readBlocks(1000, 8), expected);

    // Raw sectors see what NVMe wrote: both reach the same image.
    EXPECT_EQ(readRaw(h, 1000, 8 * kBlock), expected);
    EXPECT_EQ(io(h, nvmeCommand(0x00, kNsid), nullptr, 0), ST_OK) << "flush";
}

TEST_F(NvmeLab, IoErrorsCarryNvmeStatus)
{
    const uint64_t blocks = kLabDriveBytes / kBlock;
    std::vector<uint8_t> buf(16 * kBlock);
    struct Case {
        const char *name;
        NvmeCmd cmd;
        uint32_t len;
        uint16_t status;
    };
    // The limits are taken from both sides: the first read starts on the last valid block and runs
    // one over, while the write starts just past the end. With its upper dword dropped, the LBA
    // above 32 bits would read block 0 and succeed.
    const Case cases[] = {
        {"read past the end", readCmd(0x02, blocks - 1, 2), 2 * kBlock, 0x0080},
        {"write past the end", readCmd(0x01, blocks, 1), kBlock, 0x0080},
        {"LBA above 32 bits", readCmd(0x02, 1ull << 32, 1), kBlock, 0x0080},
        {"buffer too small", readCmd(0x02, 0, 4), 3 * kBlock, 0x0002},
        {"wrong namespace", nvmeCommand(0x02, 2, 0, 0, 0), kBlock, 0x000B},
        {"unknown opcode", nvmeCommand(0x7C, kNsid), 0, 0x0001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ioStatus(h, c.cmd, buf.data(), c.len), c.status);
        // Each command is sent a second time, since ioStatus gives the NVMe status and io the
        // library's error code.
        EXPECT_EQ(io(h, c.cmd, buf.data(), c.len), ERR_DEVICE);
    }
}

TEST_F(NvmeLab, WriteUncorrectableBlocksFailUntilRewritten)
{
    writeBlocks(50, pattern(4 * kBlock, 3));
    // Marks blocks 51 and 52 only. A read that touches either fails as a whole, while their
    // neighbour 53 stays readable.
    ASSERT_EQ(io(h, readCmd(0x04, 51, 2), nullptr, 0), ST_OK);
    std::vector<uint8_t> buf(4 * kBlock);
    EXPECT_EQ(ioStatus(h, readCmd(0x02, 50, 4), buf.data(), 4 * kBlock), 0x0281);
    EXPECT_EQ(ioStatus(h, readCmd(0x02, 52, 1), buf.data(), kBlock), 0x0281);
    EXPECT_EQ(ioStatus(h, readCmd(0x02, 53, 1), buf.data(), kBlock), 0);
    // A write clears the mark for the blocks it covers and no others, so 52 goes on failing after
    // 51 is rewritten.
    writeBlocks(51, pattern(kBlock, 4));
    EXPECT_EQ(ioStatus(h, readCmd(0x02, 51, 1), buf.data(), kBlock), 0);
    EXPECT_EQ(ioStatus(h, readCmd(0x02, 52, 1), buf.data(), kBlock), 0x0281);
}

TEST_F(NvmeLab, DeallocatedRangesReadBackAsZeros)
{
    writeBlocks(0, pattern(64 * kBlock, 5));
    // Each range takes 16 bytes: 4 of attributes, left zero here, 4 of length in blocks and 8 of
    // starting LBA. Unlike the range count in the command, the length is not 0-based.
    std::vector<uint8_t> ranges(2 * 16, 0);
    putLe(ranges.data() + 4, 8, 4);  // range 0: 8 blocks
    putLe(ranges.data() + 8, 4, 8);  //          from LBA 4
    putLe(ranges.data() + 20, 1, 4); // range 1: 1 block
    putLe(ranges.data() + 24, 60, 8);
    // The count 1 is 0-based and stands for two ranges, hence 32 bytes; bit 2 of the next dword
    // (0x4) is the deallocate attribute.
    ASSERT_EQ(io(h, nvmeCommand(0x09, kNsid, 1, 0x4), ranges.data(), 32), ST_OK);

    const std::vector<uint8_t> before = pattern(64 * kBlock, 5);
    const std::vector<uint8_t> after = readBlocks(0, 64);
    const std::vector<uint8_t> zeros(kBlock, 0);
    for (uint32_t b = 0; b < 64; ++b) {
        // Range 0 covers LBA 4 to 11 and range 1 LBA 60. All 64 blocks are compared, so an
        // off-by-one at either edge names its block.
        const bool gone = (b >= 4 && b < 12) || b == 60;
        const auto expected = gone ? zeros.begin() : before.begin() + b * kBlock;
        EXPECT_TRUE(std::equal(after.begin() + b * kBlock, after.begin() + (b + 1) * kBlock, expected))
            << "block " << b;
    }

    // Without the deallocate attribute the ranges are hints only; a range past the end is refused.
    writeBlocks(4, pattern(kBlock, 6));
    ASSERT_EQ(io(h, nvmeCommand(0x09, kNsid, 1, 0), ranges.data(), 32), ST_OK);
    EXPECT_EQ(readBlocks(4, 1), pattern(kBlock, 6));
    // Only the second range becomes invalid. The first still covers block 4, so the pattern there
    // shows that all ranges are checked before one is applied.
    putLe(ranges.data() + 24, kLabDriveBytes / kBlock, 8);
    EXPECT_EQ(ioStatus(h, nvmeCommand(0x09, kNsid, 1, 0x4), ranges.data(), 32), 0x0080);
    EXPECT_EQ(readBlocks(4, 1), pattern(kBlock, 6)) << "nothing deallocated";
}

TEST_F(NvmeLab, FailCommandsEndWithInternalError)
{
    // Failures are tied to both the queue and the opcode: admin 0x02 fails while I/O 0x02 works,
    // and other admin commands such as identify are unaffected.
    DEVICE_HANDLE faulty = open(kFaultyNvme); // "nvme-admin:02", "nvme-io:01"
    std::vector<uint8_t> buf(4096);
    EXPECT_EQ(adminStatus(faulty, nvmeCommand(0x02, 0xFFFFFFFF, 0x007F0002), buf.data(), 512), 0x0006);
    EXPECT_EQ(adminStatus(faulty, nvmeCommand(0x06, 0, 1), buf.data(), 4096), 0);
    EXPECT_EQ(ioStatus(faulty, readCmd(0x01, 0, 1), buf.data(), kBlock), 0x0006);
    EXPECT_EQ(ioStatus(faulty, readCmd(0x02, 0, 1), buf.data(), kBlock), 0);
}

// Two drives with one "controller" are its namespaces 1 and 2: each tells its own namespace id, the
// controller counts and lists both, each namespace's I/O is its own, and one sanitize state (and
// erase) is the whole controller's.
TEST(NvmeLabController, DrivesOfOneControllerAreItsNamespaces)
{
    TempLab lab;
    const std::string drive = R"("bus":"nvme","sizeBytes":1048576,"controller":"c")";
    const std::string file = lab.write(
        "lab.json", R"({"drives":[{"number":0,)" + drive +
                        R"(,"image":"a.img","nvmeErase":{"sanicap":2,"sanitizeMs":200}},)" + R"({"number":1,)" + drive +
                        R"(,"image":"b.img"},)" + R"({"number":2,"bus":"nvme","sizeBytes":1048576,"image":"c.img"}]})");
    // The image is put in place before the backend is made, so namespace 2 has known data that is
    // not zero, both for the read below and for the erase at the end.
    lab.write("b.img", pattern(1048576, 7));
    setBackendForTesting(makeLabBackend(file.c_str()));
    // These two return the raw NVMe status, so 0 means success here, not ST_OK.
    const auto admin = [](DEVICE_HANDLE h, const NvmeCmd &cmd, uint8_t *buf, uint32_t len) {
        return backend().nvmeAdmin(h, cmd, buf, len, 30, 0, 0).nvmeStatus;
    };
    const auto io = [](DEVICE_HANDLE h, const NvmeCmd &cmd, uint8_t *buf, uint32_t len) {
        return backend().nvmeIo(h, cmd, buf, len, 30).nvmeStatus;
    };
    DEVICE_HANDLE first = OSTRA_INVALID_HANDLE;
    DEVICE_HANDLE second = OSTRA_INVALID_HANDLE;
    ASSERT_EQ(ostra_open_file("\\\\.\\PHYSICALDRIVE0", &first), ST_OK);
    ASSERT_EQ(ostra_open_file("\\\\.\\PHYSICALDRIVE1", &second), ST_OK);

    uint32_t nsid = 0;
    ASSERT_EQ(ostra_nvme_namespace_id(second, BUS_NVME, &nsid), ST_OK);
    EXPECT_EQ(nsid, 2u);
    std::vector<uint8_t> id(4096, 0);
    ASSERT_EQ(admin(first, nvmeCommand(0x06, 0, 1), id.data(), 4096), 0);
    // Drive 2 names no controller and must not be counted. The list below holds ids in rising
    // order and ends at the first zero.
    EXPECT_EQ(getLe(id.data() + 516, 4), 2u) << "number of namespaces";
    ASSERT_EQ(admin(first, nvmeCommand(0x06, 0, 2), id.data(), 4096), 0);
    EXPECT_EQ(getLe(id.data(), 4), 1u) << "active namespaces";
    EXPECT_EQ(getLe(id.data() + 4, 4), 2u);
    EXPECT_EQ(getLe(id.data() + 8, 4), 0u);
    EXPECT_EQ(ostra_nvme_identify_namespace(first, BUS_NVME, 2, id.data(), 4096), ST_OK);
    EXPECT_NE(ostra_nvme_identify_namespace(first, BUS_NVME, 3, id.data(), 4096), ST_OK);

    std::vector<uint8_t> block(kBlock, 0);
    EXPECT_EQ(io(second, nvmeCommand(0x02, 2, 0, 0, 0), block.data(), kBlock), 0);
    // The pattern is made at the image's full length and then cut, so the comparison does not rely
    // on a shorter pattern having the same start.
    std::vector<uint8_t> start = pattern(1048576, 7);
    start.resize(kBlock);
    EXPECT_EQ(block, start) << "namespace 2 reads its own image";
    EXPECT_EQ(io(second, nvmeCommand(0x02, 1, 0, 0, 0), block.data(), kBlock), 0x000B)
        << "a namespace's block device carries its own I/O only";

    const struct {
        const char *a;
        const char *b;
        int same;
    } pairs[] = {{"\\\\.\\PHYSICALDRIVE0", "\\\\.\\PHYSICALDRIVE1", 1},
                 {"\\\\.\\PHYSICALDRIVE1", "\\\\.\\PHYSICALDRIVE0", 1},
                 {"\\\\.\\PHYSICALDRIVE2", "\\\\.\\PHYSICALDRIVE2", 1},
                 {"\\\\.\\PHYSICALDRIVE0", "\\\\.\\PHYSICALDRIVE2", 0}};
    for (const auto &p : pairs) {
        // Starts at -1, which is neither answer, so a call that succeeds without setting it is
        // noticed.
        int same = -1;
        ASSERT_EQ(ostra_same_controller(p.a, p.b, &same), ST_OK);
        EXPECT_EQ(same, p.same) << p.a << " " << p.b;
    }
    int same = 0;
    EXPECT_EQ(ostra_same_controller("\\\\.\\PHYSICALDRIVE0", "\\\\.\\PHYSICALDRIVE9", &same), ERR_OPEN);
    EXPECT_EQ(ostra_same_controller(nullptr, "\\\\.\\PHYSICALDRIVE0", &same), ERR_NULL_ARG);

    // A sanitize through namespace 1 runs in the controller: namespace 2 sees it and is erased by it.
    ASSERT_EQ(ostra_nvme_sanitize(first, BUS_NVME, 2, 0), ST_OK);
    std::vector<uint8_t> log(512, 0);
    ASSERT_EQ(ostra_nvme_sanitize_status(second, BUS_NVME, log.data(), 512), ST_OK);
    // The low three bits of the status are 2 while a sanitize runs and 1 once it has completed.
    EXPECT_EQ(getLe(log.data() + 2, 2) & 0x7, 2u) << "in progress, seen through namespace 2";
    EXPECT_EQ(io(second, nvmeCommand(0x02, 2, 0, 0, 0), block.data(), kBlock), 0x001D) << "sanitize in progress";
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_EQ(ostra_nvme_sanitize_status(second, BUS_NVME, log.data(), 512), ST_OK);
    EXPECT_EQ(getLe(log.data() + 2, 2) & 0x7, 1u);
    // Reads the file itself instead of going through the drive, which proves that the erase
    // reached namespace 2's whole image although the command came in through namespace 1.
    const std::vector<uint8_t> image = lab.read("b.img");
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0; }));

    // The handles came from the lab backend, so they are closed while it is still installed.
    ostra_close_file(first);
    ostra_close_file(second);
    setBackendForTesting(nullptr);
}
