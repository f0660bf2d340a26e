// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware update, firmware log and log size through the recording backend: the drive's identify,
// S.M.A.R.T. and vendor answers are scripted, and every command that reaches the platform is checked.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/firmware_image.h"
#include "commands/vendor_channel.h"
#include "ostraAPI.h"
#include "support/recording_backend.h"

using namespace ostra::testing;
namespace fw = ostra::firmware;

namespace {

// Lets downloads() pick the image pieces out of the recorded ATA commands, so a check command
// before them is not counted as a transfer.
constexpr uint8_t kDownloadMicrocode = 0x92;

// ATA strings hold two characters per 16-bit word with the first one in the high byte, so i ^ 1
// swaps each pair: "DR" at offset 20 puts 'D' in byte 21 and 'R' in byte 20. The text needs an
// even length, because the last character of an odd one would land one byte past its end.
void putAta(std::vector<uint8_t> &buf, std::size_t at, const std::string &text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        buf[at + (i ^ 1u)] = static_cast<uint8_t>(text[i]);
    }
}

// IDENTIFY DEVICE data of a drive with the given model and revision.
std::vector<uint8_t> identifyData(const std::string &model, const std::string &revision)
{
    // Words that are not set below stay zero, so the update sees only the serial number, revision,
    // model and world wide name.
    std::vector<uint8_t> id(512, 0);
    putAta(id, 20, "DRV0000000000000042 ");
    putAta(id, 46, revision);
    // The model field is 40 characters padded with spaces. A longer model would make the unsigned
    // subtraction wrap, so callers must stay within 40.
    putAta(id, 54, model + std::string(40 - model.size(), ' '));
    const uint16_t wwn[4] = {0x5002, 0x538E, 0x40A1, 0xB2C3};
    for (int i = 0; i < 4; ++i) {
        // Each word is stored low byte first: 0x5002 becomes 02 50, the order in which the
        // good-image test expects it in the patched image.
        id[216 + 2 * i] = static_cast<uint8_t>(wwn[i]);
        id[217 + 2 * i] = static_cast<uint8_t>(wwn[i] >> 8);
    }
    return id;
}

// A drive information block of a family-1 controller with a known family tag.
std::vector<uint8_t> infoBlock(const char *identifier = "ID-77001", const char *tag = "TEPAL")
{
    std::vector<uint8_t> block(4096, 0);
    // The copy lengths leave out the string terminators: a tag must supply 5 characters and an
    // identifier 8, as shorter arguments would be read past their end.
    std::memcpy(block.data() + 720, tag, 5);
    block[726] = 0x21;
    block[740] = 0x02;
    block[742] = 0x04;
    std::memcpy(block.data() + 766, "RQ5530", 6);
    std::memcpy(block.data() + 773, identifier, 8);
    block[1040] = 0x43;
    return block;
}

// An image whose information block matches infoBlock() (the image's family value is the mapped one)
// and whose checksum rule holds.
std::vector<uint8_t> goodImage(std::size_t len = 12288, const std::string &templateRevision = "Q482A014")
{
    // The filler i * 13 + 1 wraps at 256 and gives neighbouring bytes different values, so a piece
    // sent from the wrong place or out of order shows up in the comparison with the image.
    std::vector<uint8_t> image(len);
    for (std::size_t i = 0; i < len; ++i) {
        image[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    const std::vector<uint8_t> block = infoBlock();
    // The first 1080 bytes of the block land at 4096, so the image must be at least 5176 bytes
    // long. Block offset n is image offset 4096 + n, which puts the template revision at 4238 at
    // block offset 142.
    std::memcpy(image.data() + 4096, block.data(), 1080);
    image[4096 + 1040] = 0x2B;
    putAta(image, 4238, templateRevision);
    // This has to stay the last edit, since changing a byte afterwards would leave a checksum that
    // no longer fits the content.
    fw::fixChecksum(image.data(), image.size());
    return image;
}

// The inverse of putAta(): it reads n characters back through the same pair swap, so n must be
// even to stay inside the field.
std::string ataText(const uint8_t *p, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(static_cast<char>(p[i ^ 1u]));
    }
    return s;
}

// Each test gets a fresh recording backend. Replies are queued before the call in the order the
// commands will ask for them, and the recorded calls are examined afterwards. A test that runs
// several scenarios uninstalls and installs again, and has to renew rec when it does.
class FirmwareUpdate : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    // The answers of the checks, in the order the update asks: identify, S.M.A.R.T., vendor mode,
    // command block of the information read, the information block.
    void scriptDrive(const std::vector<uint8_t> &identify, const std::vector<uint8_t> &smart,
                     const std::vector<uint8_t> &block)
    {
        rec->replies.push_back(Reply::data(identify));
        rec->replies.push_back(Reply::data(smart));
        rec->replies.push_back(Reply::ok());
        rec->replies.push_back(Reply::ok());
        rec->replies.push_back(Reply::data(block));
    }
    // The usual starting point: a drive that passes the maker check, with an all-zero S.M.A.R.T.
    // sector. By default its revision is one step below the template revision of goodImage().
    void scriptMakerDrive(const std::string &revision = "Q482A013", const std::vector<uint8_t> &block = infoBlock())
    {
        scriptDrive(identifyData("VT-SSD 256G", revision), std::vector<uint8_t>(512, 0), block);
    }

    // Keeps the recorded order, so joining the dataOut of the results rebuilds the byte stream the
    // drive received.
    std::vector<Call> downloads() const
    {
        std::vector<Call> out;
        for (const Call &c : rec->callsOf(Op::Ata)) {
            if (c.ata().command == kDownloadMicrocode) {
                out.push_back(c);
            }
        }
        return out;
    }

    // Not owned: it points at the installed backend and is stale once uninstall() has run.
    RecordingBackend *rec = nullptr;
};

} // namespace

TEST_F(FirmwareUpdate, GoodImageGoesOutPatchedInPiecesAfterTheChecks)
{
    scriptMakerDrive();
    std::vector<uint8_t> image = goodImage();
    // Rounds up to whole 4096-byte pieces: (12288 + 4095) / 4096 = 3. These answers queue behind
    // the five of the checks.
    rec->expectOk((image.size() + 4095) / 4096); // the download's pieces
    ASSERT_EQ(ostra_update(fakeHandle(), image.data(), static_cast<int>(image.size()), "Q482A014"), 0);

    // The caller's image carries the drive's identity and the new revision, and its checksum holds.
    EXPECT_EQ(ataText(image.data() + 4212, 20), "DRV0000000000000042 ");
    EXPECT_EQ(ataText(image.data() + 4238, 8), "Q482A014");
    EXPECT_EQ(ataText(image.data() + 4246, 40), "VT-SSD 256G" + std::string(29, ' '));
    const uint8_t wwn[8] = {0x02, 0x50, 0x8E, 0x53, 0xA1, 0x40, 0xC3, 0xB2};
    EXPECT_EQ(std::memcmp(image.data() + 4408, wwn, 8), 0);
    EXPECT_TRUE(fw::checksumHolds(image.data(), image.size()));

    // Checks first (identify, S.M.A.R.T., vendor mode, the information read), then the download.
    const std::vector<Call> ata = rec->callsOf(Op::Ata);
    // Five commands for the checks and three pieces of the 12288-byte image. The indexes below
    // rely on this count, hence the ASSERT.
    ASSERT_EQ(ata.size(), 5u + 3u);
    EXPECT_EQ(ata[0].ata().command, 0xEC);
    EXPECT_EQ(ata[1].ata().command, 0xB0);
    EXPECT_EQ(ata[2].ata().command, 0xEF);
    EXPECT_EQ(ata[3].ata().command, 0x88);
    EXPECT_EQ(hex(ata[3].dataOut.data(), 8), "FF E5 86 03 00 00 00 00");
    EXPECT_EQ(ata[4].ata().command, 0x86);
    EXPECT_EQ(ata[4].length, 4096u);

    std::vector<uint8_t> sent;
    for (const Call &c : downloads()) {
        EXPECT_EQ(c.ata().features, 0x03);
        EXPECT_EQ(c.dir, ostra::DataDirection::Out);
        sent.insert(sent.end(), c.dataOut.begin(), c.dataOut.end());
    }
    // The update patches the caller's buffer in place, so image now holds the patched bytes, and
    // equality shows that the patching came before the first piece. 12288 is a multiple of 512, so
    // no padding is involved.
    EXPECT_EQ(sent, image);
}

// The revision asked for equals the one the drive already runs, so this also shows that an equal
// revision is accepted and only an older one is refused.
TEST_F(FirmwareUpdate, PartialLastBlockIsSentZeroPadded)
{
    scriptMakerDrive();
    std::vector<uint8_t> image = goodImage(9000);
    rec->expectOk(3);
    ASSERT_EQ(ostra_update(fakeHandle(), image.data(), static_cast<int>(image.size()), "Q482A013"), 0);

    const std::vector<Call> pieces = downloads();
    ASSERT_EQ(pieces.size(), 3u);
    // 9000 bytes round up to 18 blocks of 512, split as 8 + 8 + 2. The last piece carries the
    // remaining 808 bytes of the image and 216 zeros.
    const unsigned blocks[3] = {8, 8, 2};
    const unsigned offsets[3] = {0, 8, 16};
    std::vector<uint8_t> sent;
    for (int i = 0; i < 3; ++i) {
        const AtaCmd cmd = pieces[i].ata();
        // The block count is split over two registers, low byte in the sector count and high byte
        // in LBA low. The offset, also in blocks of 512 bytes, sits in LBA mid and LBA high.
        EXPECT_EQ(cmd.sectorCount | (cmd.lbaLow << 8), static_cast<int>(blocks[i])) << i;
        EXPECT_EQ(cmd.lbaMid | (cmd.lbaHigh << 8), static_cast<int>(offsets[i])) << i;
        EXPECT_EQ(pieces[i].length, blocks[i] * 512) << i;
        sent.insert(sent.end(), pieces[i].dataOut.begin(), pieces[i].dataOut.end());
    }
    // Copied after the call because the expected stream is the patched image, filled up to 18 *
    // 512 = 9216 bytes.
    std::vector<uint8_t> expected = image;
    expected.resize(9216, 0);
    EXPECT_EQ(sent, expected);
}

// This entry point takes no revision argument. The one stored in the image at 4238 serves both as
// the revision to install and as the value compared with the drive's.
TEST_F(FirmwareUpdate, RevisionFromTheTemplateForTheBackendCall)
{
    scriptMakerDrive("Q482A013");
    std::vector<uint8_t> image = goodImage(12288, "Q482A015");
    rec->expectOk(3);
    ASSERT_EQ(ostra_opsata_update_for_backend(fakeHandle(), image.data(), static_cast<unsigned>(image.size())), 0);
    EXPECT_EQ(ataText(image.data() + 4238, 8), "Q482A015");
    EXPECT_EQ(downloads().size(), 3u);

    // A new backend drops the calls and replies of the first run, otherwise its three downloads
    // would still be counted below.
    RecordingBackend::uninstall();
    rec = &RecordingBackend::install();
    scriptMakerDrive("Q482A013");
    rec->replies.resize(1); // the identify; the revision is refused after it
    std::vector<uint8_t> older = goodImage(12288, "Q482A012");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ostra_opsata_update_for_backend(fakeHandle(), older.data(), static_cast<unsigned>(older.size())),
              ERR_FW_VERSION);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[--ZELERR--] fwVer error(curFw:Q482A013 updateFw:Q482A012)\n");
    EXPECT_TRUE(downloads().empty());
}

// Every refusal gives its own code, sends nothing of the image and leaves the caller's image as it was.
TEST_F(FirmwareUpdate, RefusalsSendNothing)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> identify;
        std::vector<uint8_t> block;
        bool badChecksum;
        const char *revision;
        int expected;
        // Also fixes the order of the checks: the checksum needs no command, the revision follows
        // identify, the maker follows S.M.A.R.T., and the family tag and identifier follow the
        // information block. A missing revision is reported only after all five.
        std::size_t ataCalls; // commands that reached the drive before the refusal
    };
    const std::vector<uint8_t> maker = identifyData("VT-SSD 256G", "Q482A013");
    const Case cases[] = {
        {"wrong checksum", maker, infoBlock(), true, "Q482A014", ERR_FW_IMAGE, 0},
        {"older revision", maker, infoBlock(), false, "Q482A012", ERR_FW_VERSION, 1},
        {"another maker's drive", identifyData("OTHER SSD 512", "Q482A013"), infoBlock(), false, "Q482A014",
         ERR_FW_DRIVE, 2},
        {"no family tag", maker, infoBlock("ID-77001", "XXXXX"), false, "Q482A014", ERR_FW_DRIVE, 5},
        {"different identifier", maker, infoBlock("ID-99999"), false, "Q482A014", ERR_FW_IMAGE, 5},
        {"no revision given", maker, infoBlock(), false, nullptr, ERR_NULL_ARG, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBackend::uninstall();
        rec = &RecordingBackend::install();
        scriptDrive(c.identify, std::vector<uint8_t>(512, 0), c.block);
        // Shortening the queue must follow scriptDrive(), which adds all five answers.
        rec->replies.resize(c.ataCalls); // answers for what reaches the drive, and no more
        std::vector<uint8_t> image = goodImage();
        if (c.badChecksum) {
            // Changing one byte after goodImage() fixed the checksum is enough to break the rule;
            // everything else in the image stays valid.
            image.back() = static_cast<uint8_t>(image.back() + 1);
        }
        // Taken after the deliberate damage, so the last comparison is with exactly what was
        // passed in.
        const std::vector<uint8_t> before = image;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ostra_update(fakeHandle(), image.data(), static_cast<int>(image.size()), c.revision), c.expected);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rec->callsOf(Op::Ata).size(), c.ataCalls);
        EXPECT_TRUE(downloads().empty());
        EXPECT_EQ(image, before);
    }
}

TEST_F(FirmwareUpdate, ImagesTooShortOrMissingAreRefusedBeforeTheDrive)
{
    std::vector<uint8_t> shortImage = goodImage(fw::kMinImageLength);
    shortImage.pop_back();
    // The checksum is made valid again for the shortened data, so the length, one byte under the
    // minimum, is the only ground for refusal.
    fw::fixChecksum(shortImage.data(), shortImage.size());
    EXPECT_EQ(ostra_update(fakeHandle(), shortImage.data(), static_cast<int>(shortImage.size()), "Q482A014"),
              ERR_FW_IMAGE);
    // The length argument decides, not the size of the buffer behind it.
    EXPECT_EQ(ostra_opsata_update_for_backend(fakeHandle(), shortImage.data(), 100), ERR_FW_IMAGE);
    // Zero and negative lengths count as a missing argument, unlike a positive length that is too
    // short, which is an image error.
    EXPECT_EQ(ostra_update(fakeHandle(), shortImage.data(), 0, "Q482A014"), ERR_NULL_ARG);
    EXPECT_EQ(ostra_update(fakeHandle(), shortImage.data(), -5, "Q482A014"), ERR_NULL_ARG);
    EXPECT_EQ(ostra_update(fakeHandle(), nullptr, 9000, "Q482A014"), ERR_NULL_ARG);
    EXPECT_EQ(ostra_opsata_update_for_backend(fakeHandle(), nullptr, 9000), ERR_NULL_ARG);
    // Looks at every recorded call, not just ATA commands, so even a query of another kind would
    // fail here.
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(FirmwareUpdate, FailingCheckCommandIsPassedThrough)
{
    rec->replies.push_back(Reply::fail(5)); // identify request fails
    std::vector<uint8_t> image = goodImage();
    // The number given to the failing reply does not come back; the caller gets the library's own
    // code for a failed request.
    EXPECT_EQ(ostra_update(fakeHandle(), image.data(), static_cast<int>(image.size()), "Q482A014"), ERR_IOCTL);
    EXPECT_EQ(rec->callsOf(Op::Ata).size(), 1u);
}

TEST_F(FirmwareUpdate, FirmwareLogReadsTheAskedSectorsFromTheOffset)
{
    std::vector<uint8_t> log(1024);
    for (std::size_t i = 0; i < log.size(); ++i) {
        log[i] = static_cast<uint8_t>(i);
    }
    rec->replies.push_back(Reply::ok());
    rec->replies.push_back(Reply::ok());
    rec->replies.push_back(Reply::data(log));
    // The filler differs from the start of the log, so a buffer left untouched cannot pass as a
    // successful read.
    std::vector<uint8_t> buf(1024, 0xEE);
    ASSERT_EQ(ostra_opsata_get_firmware_log(fakeHandle(), 0x102, 0x01020304, buf.data()), 0); // low 8 bits: 2
    EXPECT_EQ(buf, log);
    const std::vector<Call> ata = rec->callsOf(Op::Ata);
    ASSERT_EQ(ata.size(), 3u);
    EXPECT_EQ(ata[0].ata().command, 0xEF);
    EXPECT_EQ(ata[1].ata().command, 0x88);
    // The offset goes out with its highest byte first: 0x01020304 appears as 01 02 03 04 after the
    // third byte.
    EXPECT_EQ(hex(ata[1].dataOut.data(), 12), "FF E5 22 01 02 03 04 00 00 00 00 00");
    EXPECT_EQ(ata[2].ata().command, 0x86);
    EXPECT_EQ(ata[2].ata().sectorCount, 2);
    EXPECT_EQ(ata[2].length, 1024u);

    // A refused vendor mode ends the transfer.
    rec->calls.clear();
    // Here the request itself completes but the ATA status has its error bit set, so the result is
    // ERR_DEVICE rather than the ERR_IOCTL of a failed request.
    rec->replies.push_back(Reply::ataStatus(0x51, 0x04));
    EXPECT_EQ(ostra_opsata_get_firmware_log(fakeHandle(), 1, 0, buf.data()), ERR_DEVICE);
    EXPECT_EQ(rec->callsOf(Op::Ata).size(), 1u);

    rec->calls.clear();
    EXPECT_EQ(ostra_opsata_get_firmware_log(fakeHandle(), 1, 0, nullptr), ERR_NULL_ARG);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(FirmwareUpdate, LogSizeCountsUnitsOfEightBytes)
{
    rec->replies.push_back(Reply::ok());
    rec->replies.push_back(Reply::ok());
    // The first four bytes are a count with the highest byte first: 00 00 01 00 is 256 units, and
    // 256 * 8 = 2048 bytes. The fifth byte is the flag.
    rec->replies.push_back(Reply::data({0x00, 0x00, 0x01, 0x00, 0x01}));
    int size = -1;
    unsigned char flag = 0xEE;
    ASSERT_EQ(ostra_opsata_get_firmware_logsize(fakeHandle(), &size, &flag), 0);
    EXPECT_EQ(size, 2048);
    EXPECT_EQ(flag, 1);
    const std::vector<Call> ata = rec->callsOf(Op::Ata);
    ASSERT_EQ(ata.size(), 3u);
    EXPECT_EQ(hex(ata[1].dataOut.data(), 4), "FF E5 23 00");
    EXPECT_EQ(ata[2].length, 512u);

    // A failed read reports 0 and 0 with the read's status.
    rec->replies.push_back(Reply::ok());
    rec->replies.push_back(Reply::ok());
    rec->replies.push_back(Reply::fail(5));
    // Both outputs are set to values other than zero again, so the zeros below must have been
    // written by the failing call.
    size = -1;
    flag = 0xEE;
    EXPECT_EQ(ostra_opsata_get_firmware_logsize(fakeHandle(), &size, &flag), ERR_IOCTL);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(flag, 0);
}

TEST(FirmwareInSmart, VersionBytesOnlyBehindTheVendorTag)
{
    std::vector<uint8_t> smart(512, 0);
    // The two version characters are stored swapped, '7' before 'A', and come out as "A7" with a
    // terminator. The tag fills bytes 403 to 408.
    smart[400] = '7';
    smart[401] = 'A';
    std::memcpy(smart.data() + 403, "TEVLAR", 6);
    char out[3] = {'x', 'x', 'x'};
    EXPECT_EQ(ostra_analyse_firmware_in_smart_data(BUS_SATA, smart.data(), out), 0);
    EXPECT_EQ(std::string(out, 3), std::string("A7\0", 3));

    // Damages only the last letter of the tag. The call still returns 0, but clears all three
    // output bytes instead of giving a version.
    smart[408] = 'X';
    std::memset(out, 'x', 3);
    EXPECT_EQ(ostra_opsata_analyse_firmware_in_smart_data(smart.data(), out), 0);
    EXPECT_EQ(std::string(out, 3), std::string(3, '\0'));

    for (int type :
         {static_cast<int>(BUS_USB2SATA), static_cast<int>(BUS_NVME), static_cast<int>(BUS_USB2NVME), 0, 9}) {
        std::memset(out, 'x', 3);
        // The known bus types without this data return -2, while the unknown values 0 and 9 return
        // 0. In both cases the output is untouched, so a 0 alone does not mean that it was filled.
        EXPECT_EQ(ostra_analyse_firmware_in_smart_data(type, smart.data(), out), type == 0 || type == 9 ? 0 : -2);
        EXPECT_EQ(std::string(out, 3), "xxx") << type;
    }
}
