// SPDX-License-Identifier: GPL-3.0-or-later
// The pure pieces of the firmware update: checksum rule, revision rule, compatibility record and
// the identify-template patch.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/firmware_image.h"
#include "commands/vendor_channel.h"

using namespace ostra::firmware;

namespace {

// Byte i is 7i + 3 modulo 256: 3, 10, 17 and so on, with 255 at index 36 and 6 at index 37. Since
// 7 is odd, the values repeat only after 256 bytes, so a byte that was moved or overwritten is
// easy to notice.
std::vector<uint8_t> patternImage(std::size_t len)
{
    std::vector<uint8_t> image(len);
    for (std::size_t i = 0; i < len; ++i) {
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return image;
}

// Reads an ATA string area back into text order.
std::string ataString(const uint8_t *area, std::size_t length)
{
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        // ATA strings have the two characters of each 16-bit word swapped. Index XOR 1 swaps them
        // back: character 0 is read from byte 1, character 1 from byte 0. The length must be even,
        // or the last step would read one byte past the area.
        s.push_back(static_cast<char>(area[i ^ 1u]));
    }
    return s;
}

IdentifyInfo driveIdentity()
{
    IdentifyInfo id{};
    std::strcpy(id.sn, "SN0123456789ABCDEFGH");
    std::strcpy(id.mn, "VT-SSD 256G                             ");
    // Differs on purpose from the revision "Q482A014" that the patch test passes separately, so
    // the test can tell which of the two ends up in the image.
    std::strcpy(id.fw, "Q482A013");
    std::strcpy(id.wwn, "5002538E40A1B2C3");
    return id;
}

} // namespace

TEST(FirmwareChecksum, SumOfAllButTheSecondLastByteIsZero)
{
    std::vector<uint8_t> image = patternImage(6000);
    fixChecksum(image.data(), image.size());
    EXPECT_TRUE(checksumHolds(image.data(), image.size()));

    std::vector<uint8_t> offByOne = image;
    // The sum wraps at 256. It was 0 after fixChecksum(), so raising the last byte by one makes it
    // 1.
    offByOne.back() = static_cast<uint8_t>(offByOne.back() + 1);
    EXPECT_FALSE(checksumHolds(offByOne.data(), offByOne.size()));

    std::vector<uint8_t> secondLast = image;
    secondLast[secondLast.size() - 2] ^= 0xFF; // not covered
    EXPECT_TRUE(checksumHolds(secondLast.data(), secondLast.size()));

    std::vector<uint8_t> first = image;
    first[0] ^= 0x01;
    EXPECT_FALSE(checksumHolds(first.data(), first.size()));

    // An image too short to carry a checksum byte never holds and is never written to.
    uint8_t one[1] = {0};
    // The byte is zero, so its sum would pass; the length is the reason for the refusal.
    EXPECT_FALSE(checksumHolds(one, 0));
    EXPECT_FALSE(checksumHolds(one, 1));
    fixChecksum(one, 1);
    EXPECT_EQ(one[0], 0);
}

TEST(FirmwareRevision, FirstSevenEqualAndLastNotSmaller)
{
    struct Case {
        const char *current;
        const char *update;
        bool fits;
    };
    // The last character decides once the first seven agree: '4' is above '3', while the zero that
    // ends a short text is below it. As a signed byte, \x80 is -128 and 'A' is 65, so going from A
    // to \x80 is refused and the way back is allowed.
    const Case cases[] = {
        {"Q482A013", "Q482A013", true},  // re-flash
        {"Q482A013", "Q482A014", true},  // newer
        {"Q482A013", "Q482A012", false}, // older
        {"Q482A013", "Q482B013", false}, // another line
        {"Q482A013", "Q482A01", false},  // short text: its missing 8th character is smaller
        {"Q482A013", "", false},           {"Q482A01A", "Q482A01\x80", false}, // compared as signed bytes
        {"Q482A01\x80", "Q482A01A", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.current) + " -> " + c.update);
        EXPECT_EQ(revisionFits(c.current, c.update), c.fits);
    }
}

TEST(FirmwareCompatibility, FamilyTagAndRecordFromTheBlock)
{
    std::vector<uint8_t> block(kInfoBlockSize, 0);
    for (const char *tag : {"RUVOK", "TEPAL", "BINOR"}) {
        std::memcpy(block.data() + 720, tag, 5);
        EXPECT_TRUE(hasKnownFamilyTag(block.data())) << tag;
    }
    // One letter off, the wrong case and an empty area: the tag has to match in all five bytes.
    for (const char *tag : {"RUVOX", "ruvok", "\0\0\0\0\0"}) {
        std::memcpy(block.data() + 720, tag, 5);
        EXPECT_FALSE(hasKnownFamilyTag(block.data())) << tag;
    }

    struct Case {
        const char *controller;
        int32_t value1040;
        int32_t value1076;
        int family;
        int32_t value;
    };
    // Has to outlive the table below, which keeps the pointer from c_str() and no copy of the
    // text.
    const std::string family1 = std::string(ostra::vendor::kFamily1ControllerName) + "XYZ";
    // For family 1 the two hex digits of the value at 1040 are read as a decimal number: 0x43
    // becomes 43, which is 0x2B, and 0x11 becomes 11, which is 0x0B. 0x50 and -3 come through
    // unchanged. Family 2 takes the value at 1076 as it is, and an unknown controller gives 0 for
    // both fields.
    const Case cases[] = {
        {family1.c_str(), 0x43, 7, 1, 0x2B}, {"RQ5530", 0x11, 7, 1, 0x0B}, {"RQ5538", 0x44, 7, 1, 0x2C},
        {"RQ5530", 0x50, 7, 1, 0x50},        {"RQ5530", -3, 7, 1, -3},     {"VZ2046", 0x43, 0x1234, 2, 0x1234},
        {"VZ2047", 0x43, 0x1234, 0, 0},      {"\0\0\0\0\0\0", 1, 2, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.controller);
        // Six bytes without a terminator, so longer names are cut. The family tag at 720 is still
        // all zeros from the loop above and plays no part in the result.
        std::memcpy(block.data() + 766, c.controller, 6);
        std::memcpy(block.data() + 1040, &c.value1040, 4);
        std::memcpy(block.data() + 1076, &c.value1076, 4);
        const Compatibility rec = compatibilityOf(block.data());
        EXPECT_EQ(rec.family, c.family);
        EXPECT_EQ(rec.value, c.value);
    }

    std::memcpy(block.data() + 773, "ID-12345", 8);
    block[726] = 0x5C;
    // The compared words are little-endian: 0x34 at 740 and 0x12 at 741 make 0x1234. The
    // controller name is still the empty one of the last case, so these fields are filled in for
    // an unknown family too.
    block[740] = 0x34;
    block[741] = 0x12;
    block[742] = 0x78;
    block[743] = 0x56;
    const Compatibility rec = compatibilityOf(block.data());
    EXPECT_EQ(std::memcmp(rec.identifier, "ID-12345", 8), 0);
    EXPECT_EQ(rec.comparedByte, 0x5C);
    EXPECT_EQ(rec.comparedWord1, 0x1234);
    EXPECT_EQ(rec.comparedWord2, 0x5678);
}

TEST(FirmwareCompatibility, EveryComparedFieldMattersButNotTheFamily)
{
    Compatibility drive;
    drive.family = 1;
    drive.value = 0x2B;
    std::memcpy(drive.identifier, "ID-12345", 8);
    drive.comparedByte = 1;
    drive.comparedWord1 = 2;
    drive.comparedWord2 = 3;
    EXPECT_TRUE(compatible(drive, drive));

    Compatibility otherFamily = drive;
    otherFamily.family = 2;
    EXPECT_TRUE(compatible(drive, otherFamily));

    // Each entry flips a single bit of one field, so a refusal can be put down to that field. The
    // 0x100 for word 740 lies in the upper byte, which shows that more than the lower byte is
    // compared.
    const std::vector<std::pair<const char *, void (*)(Compatibility &)>> changes = {
        {"identifier", [](Compatibility &c) { c.identifier[7] ^= 1; }},
        {"byte", [](Compatibility &c) { c.comparedByte ^= 1; }},
        {"word 740", [](Compatibility &c) { c.comparedWord1 ^= 0x100; }},
        {"word 742", [](Compatibility &c) { c.comparedWord2 ^= 1; }},
        {"value", [](Compatibility &c) { c.value ^= 1; }},
    };
    for (const auto &change : changes) {
        // A fresh copy each time keeps the changes from adding up.
        Compatibility image = drive;
        change.second(image);
        EXPECT_FALSE(compatible(drive, image)) << change.first;
    }
}

TEST(FirmwareTemplate, PatchWritesTheDriveIdentityInAtaOrder)
{
    std::vector<uint8_t> image = patternImage(kMinImageLength);
    const std::vector<uint8_t> before = image;
    const IdentifyInfo id = driveIdentity();
    ASSERT_EQ(patchTemplate(image.data(), &id, "Q482A014"), 0);

    EXPECT_EQ(image[4212], 'N'); // character 0 at the odd byte
    EXPECT_EQ(image[4213], 'S');
    // The offsets fit an IDENTIFY block that starts at 4192: the serial number is at word 10 (4192
    // + 20), the revision at word 23 (4238), the model at word 27 (4246) and the WWN at word 108
    // (4408).
    EXPECT_EQ(ataString(image.data() + 4212, 20), "SN0123456789ABCDEFGH");
    EXPECT_EQ(ataString(image.data() + 4238, 8), "Q482A014");
    EXPECT_EQ(ataString(image.data() + 4246, 40), "VT-SSD 256G                             ");
    // Words 108-111 = 5002 538E 40A1 B2C3, little-endian.
    const uint8_t wwn[8] = {0x02, 0x50, 0x8E, 0x53, 0xA1, 0x40, 0xC3, 0xB2};
    EXPECT_EQ(std::memcmp(image.data() + 4408, wwn, 8), 0);

    // Eight characters and the terminating zero.
    char revision[9];
    revisionFromTemplate(image.data(), revision);
    EXPECT_STREQ(revision, "Q482A014");

    // Nothing outside the four areas changed.
    for (std::size_t i = 0; i < image.size(); ++i) {
        // The revision ends at 4246, where the model begins, so one range covers both. The six
        // bytes from 4232 to 4237 lie between the serial number and the revision and must keep
        // their old values.
        const bool inArea = (i >= 4212 && i < 4232) || (i >= 4238 && i < 4286) || (i >= 4408 && i < 4416);
        if (!inArea) {
            ASSERT_EQ(image[i], before[i]) << "offset " << i;
        }
    }
}

TEST(FirmwareTemplate, ShortTextsAreBlankPaddedAndLowerCaseWwnAccepted)
{
    std::vector<uint8_t> image = patternImage(kMinImageLength);
    IdentifyInfo id{};
    std::strcpy(id.sn, "ABC");
    std::strcpy(id.mn, "M");
    std::strcpy(id.wwn, "5002538e40a1b2c3");
    ASSERT_EQ(patchTemplate(image.data(), &id, "R1"), 0);
    // The padding is swapped along with the text: 'B' and 'A' come first, then a blank and 'C'.
    // The pattern was there before, so the blanks must really have been written.
    EXPECT_EQ(ataString(image.data() + 4212, 20), "ABC" + std::string(17, ' '));
    EXPECT_EQ(ataString(image.data() + 4238, 8), "R1      ");
    EXPECT_EQ(ataString(image.data() + 4246, 40), "M" + std::string(39, ' '));
    const uint8_t wwn[8] = {0x02, 0x50, 0x8E, 0x53, 0xA1, 0x40, 0xC3, 0xB2};
    EXPECT_EQ(std::memcmp(image.data() + 4408, wwn, 8), 0);
}

TEST(FirmwareTemplate, MissingArgumentPatchesNothing)
{
    std::vector<uint8_t> image = patternImage(kMinImageLength);
    const std::vector<uint8_t> before = image;
    const IdentifyInfo id = driveIdentity();
    EXPECT_EQ(patchTemplate(image.data(), &id, nullptr), ERR_NULL_ARG);
    EXPECT_EQ(patchTemplate(image.data(), nullptr, "Q482A014"), ERR_NULL_ARG);
    EXPECT_EQ(patchTemplate(nullptr, &id, "Q482A014"), ERR_NULL_ARG);
    // The arguments have to be checked before the first write; otherwise a call that fails could
    // leave an image with only part of the identity in it.
    EXPECT_EQ(image, before);
}
