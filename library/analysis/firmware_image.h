/* SPDX-License-Identifier: LGPL-2.1-or-later */
// Pure pieces of the firmware update: the image layout, its checksum rule, the revision rule, the
// compatibility record of an information block and the identify-template patch. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ostraAPI.h"

namespace ostra::firmware {

// Image layout.
constexpr std::size_t kInfoBlockOffset = 4096; // the image's information block
constexpr std::size_t kInfoBlockSize = 4096;
constexpr std::size_t kTemplateOffset = 96; // identify template, inside the information block
constexpr std::size_t kTemplateSerial = kInfoBlockOffset + kTemplateOffset + 20;   // words 10-19
constexpr std::size_t kTemplateFirmware = kInfoBlockOffset + kTemplateOffset + 46; // words 23-26
constexpr std::size_t kTemplateModel = kInfoBlockOffset + kTemplateOffset + 54;    // words 27-46
constexpr std::size_t kTemplateWwn = kInfoBlockOffset + kTemplateOffset + 216;     // words 108-111
constexpr std::size_t kSerialLength = 20;
constexpr std::size_t kFirmwareLength = 8;
constexpr std::size_t kModelLength = 40;

// Information block layout (the drive's and the image's).
constexpr std::size_t kFamilyTagOffset = 720;
constexpr std::size_t kFamilyTagLength = 5;
constexpr std::size_t kComparedByteOffset = 726;
constexpr std::size_t kComparedWord1Offset = 740;
constexpr std::size_t kComparedWord2Offset = 742;
constexpr std::size_t kControllerNameOffset = 766;
constexpr std::size_t kIdentifierOffset = 773;
constexpr std::size_t kIdentifierLength = 8;
constexpr std::size_t kFamily1ValueOffset = 1040;
constexpr std::size_t kFamily2ValueOffset = 1076;

// Every area the checks and the patch touch lies below this length (the family 2 value ends at
// information block offset 1080).
constexpr std::size_t kMinImageLength = kInfoBlockOffset + kFamily2ValueOffset + 4;

// The 8-bit sum of bytes 0 to len - 3 plus the byte at len - 1 is 0. len must be at least 3.
bool checksumHolds(const uint8_t *image, std::size_t len);
// Makes the rule hold again by rewriting the byte at len - 1.
void fixChecksum(uint8_t *image, std::size_t len);

// A new revision fits when its first 7 characters equal the current one's and its 8th is not
// smaller (signed bytes). Both texts are read up to a NUL, at most 8 characters.
bool revisionFits(const char *current, const char *update);

// One of the three known family tags at block offset 720.
bool hasKnownFamilyTag(const uint8_t *block);

// What must agree between the drive's information block and the image's.
struct Compatibility {
    int family = 0; // 1, 2, or 0 for any other controller
    int32_t value = 0;
    uint8_t identifier[kIdentifierLength] = {};
    uint8_t comparedByte = 0;
    uint16_t comparedWord1 = 0;
    uint16_t comparedWord2 = 0;
};

// From a 4096-byte information block.
Compatibility compatibilityOf(const uint8_t *block);
// Identifiers, the byte, both words and the values agree; the families are not compared.
bool compatible(const Compatibility &drive, const Compatibility &image);

// The revision in the image's identify template (8 characters in ATA string order, then a NUL).
// The image must hold kMinImageLength bytes.
void revisionFromTemplate(const uint8_t *image, char out[kFirmwareLength + 1]);

// Writes the drive's serial number, model and WWN and the new revision into the image's identify
// template. ERR_NULL_ARG (nothing patched) when an argument is missing; the image must hold
// kMinImageLength bytes.
int patchTemplate(uint8_t *image, const IdentifyInfo *drive, const char *revision);

} // namespace ostra::firmware
