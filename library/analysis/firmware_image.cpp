// SPDX-License-Identifier: LGPL-2.1-or-later
#include "analysis/firmware_image.h"

#include <cstring>
#include <initializer_list>

#include "commands/vendor_channel.h"

namespace ostra::firmware {

namespace {

// Checks, compares and patches a firmware image held in memory, without talking to the drive. The
// update first tests the checksum and revision, then reduces the drive's information block and the
// image's to Compatibility records that must match, and only then writes the drive's identity into
// the image's template. That patch changes bytes the checksum covers, so fixChecksum has to run
// after patchTemplate and before the download. The fixed offsets are not bounds-checked here:
// callers must supply a full block or an image of at least kMinImageLength bytes.
uint8_t sumOf(const uint8_t *bytes, std::size_t n)
{
    uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    return sum;
}

uint16_t word16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int32_t int32le(const uint8_t *p)
{
    // Each byte is widened to unsigned before the shift, because moving a byte of 0x80 or more up
    // by 24 would overflow a signed int.
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

// Up to 8 characters of a revision text, zero-padded, so that a short text is never read past.
void revisionCopy(const char *text, char out[kFirmwareLength])
{
    std::memset(out, 0, kFirmwareLength);
    for (std::size_t i = 0; i < kFirmwareLength && text[i] != '\0'; ++i) {
        out[i] = text[i];
    }
}

// Blank-fills an ATA string area and copies text into it, up to its NUL and at most length
// characters, in ATA order: character 2k at byte 2k + 1, character 2k + 1 at byte 2k.
void putAtaString(uint8_t *area, std::size_t length, const char *text)
{
    // The index swap needs an even length, as the 20, 8 and 40 used here are; an odd one could
    // write one byte past the area. "ABC" in a 4-byte area is stored as B, A, blank, C.
    std::memset(area, ' ', length);
    for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
        area[i ^ 1u] = static_cast<uint8_t>(text[i]);
    }
}

// Returns -1 for a character that is no hex digit, including the NUL of a short text, so callers
// must test before shifting.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

bool checksumHolds(const uint8_t *image, std::size_t len)
{
    if (len < 2) {
        return false; // no checksum byte to hold
    }
    // The byte at len - 2 belongs to neither part of the sum. With bytes 10 20 55 D0 (hex), 0x10 +
    // 0x20 + 0xD0 is 0x100, which is 0 in 8 bits, so the rule holds whatever the third byte is.
    return static_cast<uint8_t>(sumOf(image, len - 2) + image[len - 1]) == 0;
}

void fixChecksum(uint8_t *image, std::size_t len)
{
    if (len < 2) {
        return;
    }
    image[len - 1] = static_cast<uint8_t>(-sumOf(image, len - 2));
}

bool revisionFits(const char *current, const char *update)
{
    char cur[kFirmwareLength];
    char upd[kFirmwareLength];
    revisionCopy(current, cur);
    revisionCopy(update, upd);
    // Equal revisions pass, so the same firmware can be written again. From "ABCDEFG2", "ABCDEFG3"
    // fits, while "ABCDEFG1" and "ABCDEFH3" do not. A text shorter than 8 characters takes part
    // with zeros in the missing places.
    return std::memcmp(cur, upd, 7) == 0 && static_cast<signed char>(upd[7]) >= static_cast<signed char>(cur[7]);
}

bool hasKnownFamilyTag(const uint8_t *block)
{
    for (const char *tag : {"RUVOK", "TEPAL", "BINOR"}) {
        if (std::memcmp(block + kFamilyTagOffset, tag, kFamilyTagLength) == 0) {
            return true;
        }
    }
    return false;
}

Compatibility compatibilityOf(const uint8_t *block)
{
    Compatibility c;
    const uint8_t *name = block + kControllerNameOffset;
    const std::size_t prefixLength = sizeof(vendor::kFamily1ControllerName) - 1;
    // The name is compared by prefix without a terminator, so characters after it don't affect the
    // family. The family decides which offset the value is read from; for any other controller
    // both stay 0.
    if (std::memcmp(name, vendor::kFamily1ControllerName, prefixLength) == 0 || std::memcmp(name, "RQ5530", 6) == 0 ||
        std::memcmp(name, "RQ5538", 6) == 0) {
        c.family = 1;
    } else if (std::memcmp(name, "VZ2046", 6) == 0) {
        c.family = 2;
    }
    if (c.family == 1) {
        // Family-1 firmware reports some hardware values under older numbers.
        c.value = int32le(block + kFamily1ValueOffset);
        // The drive's block and the image's both pass through this mapping, so 0x43 on one side
        // and 0x2B on the other still compare equal. Without it, such a pair would be refused as
        // incompatible.
        switch (c.value) {
        case 0x43:
            c.value = 0x2B;
            break;
        case 0x11:
            c.value = 0x0B;
            break;
        case 0x44:
            c.value = 0x2C;
            break;
        default:
            break;
        }
    } else if (c.family == 2) {
        c.value = int32le(block + kFamily2ValueOffset);
    }
    std::memcpy(c.identifier, block + kIdentifierOffset, kIdentifierLength);
    c.comparedByte = block[kComparedByteOffset];
    c.comparedWord1 = word16(block + kComparedWord1Offset);
    c.comparedWord2 = word16(block + kComparedWord2Offset);
    return c;
}

bool compatible(const Compatibility &drive, const Compatibility &image)
{
    return std::memcmp(drive.identifier, image.identifier, kIdentifierLength) == 0 &&
           drive.comparedByte == image.comparedByte && drive.comparedWord1 == image.comparedWord1 &&
           drive.comparedWord2 == image.comparedWord2 && drive.value == image.value;
}

void revisionFromTemplate(const uint8_t *image, char out[kFirmwareLength + 1])
{
    // The same index swap as putAtaString undoes it. Blanks that pad the stored revision are kept,
    // so they count in revisionFits.
    for (std::size_t i = 0; i < kFirmwareLength; ++i) {
        out[i] = static_cast<char>(image[kTemplateFirmware + (i ^ 1u)]);
    }
    out[kFirmwareLength] = '\0';
}

int patchTemplate(uint8_t *image, const IdentifyInfo *drive, const char *revision)
{
    if (image == nullptr || drive == nullptr || revision == nullptr) {
        return ERR_NULL_ARG;
    }
    // The identity record's texts are fields: read them no further than their size.
    char serial[sizeof(drive->sn) + 1] = {};
    // The extra zero byte ends the text even when the field is filled completely, so putAtaString
    // finds a NUL.
    char model[sizeof(drive->mn) + 1] = {};
    std::memcpy(serial, drive->sn, sizeof(drive->sn));
    std::memcpy(model, drive->mn, sizeof(drive->mn));
    char fw[kFirmwareLength + 1] = {};
    revisionCopy(revision, fw);

    putAtaString(image + kTemplateSerial, kSerialLength, serial);
    putAtaString(image + kTemplateFirmware, kFirmwareLength, fw);
    putAtaString(image + kTemplateModel, kModelLength, model);

    // 16 hex digits: words 108 to 111, each high byte first in the text, stored little-endian.
    for (std::size_t i = 0; i < 8; ++i) {
        // An invalid first digit makes the whole byte 0, and an invalid second one clears just the
        // low half: "5G" gives 0x50. For the text "5002", 0x50 goes to offset 1 and 0x02 to offset
        // 0, which reads back as word 0x5002.
        const int high = hexValue(drive->wwn[2 * i]);
        const int low = high < 0 ? -1 : hexValue(drive->wwn[2 * i + 1]);
        const uint8_t byte = static_cast<uint8_t>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
        image[kTemplateWwn + (i ^ 1u)] = byte;
    }
    return 0;
}

} // namespace ostra::firmware
