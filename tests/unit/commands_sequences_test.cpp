// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware channel's ATA sequences: microcode chunking, vendor mode and the vendor transfer.
#include <memory>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "commands/ata_sequences.h"
#include "commands/vendor_channel.h"
#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Checks the multi-step ATA sequences: firmware download in chunks, switching on vendor mode, and
// a vendor transfer made of a command phase and a data phase. The recording backend installed by
// the fixture answers each step from a queue, so the tests supply one reply per expected call, in
// order. They then compare the registers, direction and data of each recorded call. The number of
// calls matters as much as their content, because a failed step must end its sequence.
class AtaSequences : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    RecordingBackend *rec = nullptr;
};

// Builds a test image whose values run from 1 to 251 and then repeat. As 251 does not divide 4096,
// chunks start on different values, 1 at offset 0 and 81 at offset 4096, so data taken from the
// wrong offset is noticed.
std::vector<uint8_t> image(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = static_cast<uint8_t>(1 + i % 251); // never 0, so padding shows
    }
    return v;
}

// Expected registers as hex text, in the order features, count, LBA low, mid, high, device,
// command and one last zero byte. For the download, LBA mid and high carry the chunk's offset in
// 512-byte blocks.
struct Chunk {
    const char *registers;
    size_t imageOffset; // bytes of the image this chunk starts at
};

} // namespace

TEST_F(AtaSequences, MicrocodeGoesOutInChunksOfEightBlocksWithAZeroPaddedTail)
{
    // A chunk is at most 8 blocks, or 4096 bytes. For 9000 bytes, two full chunks leave 808, which
    // round up to 2 blocks, and the third chunk starts at block 16, hence 10 in LBA mid. The
    // length 4097 leaves a single byte that still takes a whole block.
    const struct {
        uint32_t length;
        std::vector<Chunk> chunks;
    } cases[] = {
        {512, {{"03 01 00 00 00 E0 92 00", 0}}},
        {4097, {{"03 08 00 00 00 E0 92 00", 0}, {"03 01 00 08 00 E0 92 00", 4096}}},
        {8192, {{"03 08 00 00 00 E0 92 00", 0}, {"03 08 00 08 00 E0 92 00", 4096}}},
        {9000, {{"03 08 00 00 00 E0 92 00", 0}, {"03 08 00 08 00 E0 92 00", 4096}, {"03 02 00 10 00 E0 92 00", 8192}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        rec->calls.clear();
        rec->expectOk(c.chunks.size());
        // Exactly the image's bytes are allocated: a read past them is a heap overflow that ASan reports.
        const std::vector<uint8_t> bytes = image(c.length);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.length]);
        std::copy(bytes.begin(), bytes.end(), exact.get());

        EXPECT_EQ(download_microcode(fakeHandle(), exact.get(), c.length), ST_OK);
        ASSERT_EQ(rec->calls.size(), c.chunks.size());
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            SCOPED_TRACE(i);
            const Call &call = rec->calls[i];
            EXPECT_EQ(hex(call.command), c.chunks[i].registers);
            EXPECT_EQ(call.dir, DataDirection::Out);
            EXPECT_EQ(call.timeoutSec, 30u);
            // Taken from the recorded count register, so the check below ties the transfer length
            // to what the drive was told.
            const size_t blocks = call.command[1];
            ASSERT_EQ(call.length, blocks * 512);
            std::vector<uint8_t> expected(blocks * 512, 0);
            const size_t from = c.chunks[i].imageOffset;
            // Limits the copy to the bytes the image still has. In the last chunk of 9000 bytes,
            // 808 are copied and the other 216 stay zero.
            const size_t available = std::min(expected.size(), bytes.size() - from);
            std::copy(bytes.begin() + from, bytes.begin() + from + available, expected.begin());
            EXPECT_EQ(call.dataOut, expected);
        }
    }
}

TEST_F(AtaSequences, MicrocodeStopsAtTheFirstFailingChunk)
{
    rec->replies.push_back(Reply::ok());
    // The second of three chunks is refused with status 51h and error 04h, so the third must not
    // be sent.
    rec->replies.push_back(Reply::ataStatus(0x51, 0x04));
    const std::vector<uint8_t> bytes = image(3 * 4096);
    EXPECT_EQ(download_microcode(fakeHandle(), bytes.data(), static_cast<uint32_t>(bytes.size())), ERR_DEVICE);
    EXPECT_EQ(rec->calls.size(), 2u);
}

TEST_F(AtaSequences, MicrocodeEdgeInputs)
{
    // An empty image succeeds without sending anything, and its pointer may be null.
    EXPECT_EQ(download_microcode(fakeHandle(), nullptr, 0), ST_OK);
    EXPECT_EQ(download_microcode(fakeHandle(), nullptr, 512), ERR_NULL_ARG);
    // The last chunk's block offset must fit 16 bits, or the drive would take it as the image's start.
    const uint32_t largest = 65536 * 512u; // last chunk at block offset FFF8h
    // Refused before any byte is read, so a stand-in pointer will do.
    EXPECT_EQ(download_microcode(fakeHandle(), reinterpret_cast<const uint8_t *>(1), largest + 1), ERR_RANGE);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(AtaSequences, VendorModeIsSetFeaturesWithTheUnlockValueAndNoData)
{
    rec->expectOk();
    EXPECT_EQ(vendor_mode_on(fakeHandle()), ST_OK);
    ASSERT_EQ(rec->calls.size(), 1u);
    const AtaCmd sent = rec->calls[0].ata();
    EXPECT_EQ(sent.features, vendor::kSubcommand);
    EXPECT_EQ(sent.sectorCount, vendor::kUnlockValue);
    // The OR is zero only if all three LBA registers are zero.
    EXPECT_EQ(sent.lbaLow | sent.lbaMid | sent.lbaHigh, 0);
    EXPECT_EQ(sent.device, 0xE0);
    EXPECT_EQ(sent.command, 0xEF);
    EXPECT_EQ(rec->calls[0].dir, DataDirection::Out);
    EXPECT_EQ(rec->calls[0].length, 0u);
    EXPECT_FALSE(rec->calls[0].bufferGiven);
    EXPECT_EQ(rec->calls[0].timeoutSec, 30u);
}

TEST_F(AtaSequences, VendorTransferPhases)
{
    std::vector<uint8_t> block(512, 0);
    block[0] = 0x11;
    // The transfer reads this byte out of the command block and uses it as LBA low when it moves
    // the data.
    block[2] = 0x37; // LBA low of the data phase
    // The first phase always writes the one-sector command block to a fixed LBA low, whichever way
    // the data goes afterwards.
    const uint8_t commandPhase[8] = {
        0x00, 0x01, vendor::kCommandBlockLbaLow, vendor::kSignatureMid, vendor::kSignatureHigh, 0xE0, 0x88, 0x00};

    // From the drive: 2 sectors by the read transport with 86h.
    rec->replies.push_back(Reply::ok());
    rec->replies.push_back(Reply::data(std::vector<uint8_t>(1024, 0x6C)));
    std::vector<uint8_t> data(1024, 0);
    EXPECT_EQ(vendor_transfer(fakeHandle(), 1, block.data(), data.data(), 2), ST_OK);
    ASSERT_EQ(rec->calls.size(), 2u);
    EXPECT_EQ(hex(rec->calls[0].command), hex(commandPhase, 8));
    EXPECT_EQ(rec->calls[0].dir, DataDirection::Out);
    EXPECT_EQ(rec->calls[0].dataOut, block);
    // Compared with the command phase, the count is now the caller's 2 sectors, LBA low comes from
    // the block and the command is 86h. The signature in LBA mid and high stays the same.
    const uint8_t readPhase[8] = {0x00, 0x02, 0x37, vendor::kSignatureMid, vendor::kSignatureHigh, 0xE0, 0x86, 0x00};
    EXPECT_EQ(hex(rec->calls[1].command), hex(readPhase, 8));
    EXPECT_EQ(rec->calls[1].dir, DataDirection::In);
    EXPECT_EQ(rec->calls[1].length, 1024u);
    EXPECT_EQ(data[1023], 0x6C);

    // To the drive: 1 sector by the write transport with 88h.
    rec->calls.clear();
    rec->expectOk(2);
    std::vector<uint8_t> out(512, 0x42);
    // The 0 selects the direction to the drive. The data phase then uses 88h like the command
    // phase, so the two differ in count, LBA low and data.
    EXPECT_EQ(vendor_transfer(fakeHandle(), 0, block.data(), out.data(), 1), ST_OK);
    ASSERT_EQ(rec->calls.size(), 2u);
    EXPECT_EQ(rec->calls[1].command[6], 0x88);
    EXPECT_EQ(rec->calls[1].command[1], 0x01);
    EXPECT_EQ(rec->calls[1].dir, DataDirection::Out);
    EXPECT_EQ(rec->calls[1].dataOut, out);
}

TEST_F(AtaSequences, VendorTransferSendsOnlyTheCommandBlockWhenNoSectorsOrWhenItFails)
{
    std::vector<uint8_t> block(512, 0);
    rec->expectOk();
    // With no sectors there is no data phase, so the data pointer may be null.
    EXPECT_EQ(vendor_transfer(fakeHandle(), 1, block.data(), nullptr, 0), ST_OK);
    EXPECT_EQ(rec->calls.size(), 1u);

    rec->calls.clear();
    rec->replies.push_back(Reply::ataStatus(0x51, 0x04));
    std::vector<uint8_t> data(512, 0);
    // The status of the refused command phase is returned and the data phase is skipped.
    EXPECT_EQ(vendor_transfer(fakeHandle(), 1, block.data(), data.data(), 1), ERR_DEVICE);
    EXPECT_EQ(rec->calls.size(), 1u);

    rec->calls.clear();
    EXPECT_EQ(vendor_transfer(fakeHandle(), 1, nullptr, data.data(), 1), ERR_NULL_ARG);
    // A missing data buffer is noticed before the command block goes out, so the drive is not left
    // with half a transfer.
    EXPECT_EQ(vendor_transfer(fakeHandle(), 1, block.data(), nullptr, 1), ERR_NULL_ARG);
    EXPECT_TRUE(rec->calls.empty());
}
