// SPDX-License-Identifier: LGPL-2.1-or-later
// Firmware update of the maker's SATA drives and their firmware log, over the vendor command
// channel and DOWNLOAD MICROCODE. Every check runs before the first byte of the image is sent.
#include <cstring>
#include <vector>

#include "analysis/firmware_image.h"
#include "commands/ata_sequences.h"
#include "core/bytes.h"
#include "core/log.h"
#include "ostraAPI.h"
#include "platform/osdevice.h"

namespace ostra::firmware {

namespace {

constexpr std::size_t kVendorBlockLength = 12;
constexpr uint8_t kVendorDirectionRead = 1;

// Vendor mode on, then the command block and `sectors` sectors from the drive into buf.
int vendorRead(DEVICE_HANDLE handle, const uint8_t (&block)[kVendorBlockLength], uint8_t *buf, uint8_t sectors)
{
    const int st = vendor_mode_on(handle);
    if (st != 0) {
        return st;
    }
    uint8_t commandSector[kSectorSize] = {};
    std::memcpy(commandSector, block, kVendorBlockLength);
    return vendor_transfer(handle, kVendorDirectionRead, commandSector, buf, sectors);
}

int readDriveInformation(DEVICE_HANDLE handle, uint8_t *block)
{
    uint8_t command[kVendorBlockLength] = {0xFF, 0xE5, 0x86, 0x03};
    putBe(command + 4, 0, 4);
    return vendorRead(handle, command, block, kInfoBlockSize / kSectorSize);
}

// The whole update once the image is known to hold every area the checks read. A null revision
// skips the revision check and ends in the patch's ERR_NULL_ARG, with nothing downloaded.
int update(DEVICE_HANDLE handle, uint8_t *image, std::size_t len, const char *revision)
{
    if (!checksumHolds(image, len)) {
        return ERR_FW_IMAGE;
    }

    uint8_t identify[kSectorSize] = {};
    int st = ostra_opsata_ata_identify_device(handle, identify, sizeof(identify));
    if (st != 0) {
        return st;
    }
    IdentifyInfo drive{};
    ostra_opsata_analyse_identify_data(identify, &drive);

    if (revision != nullptr && !revisionFits(drive.fw, revision)) {
        char shown[kFirmwareLength + 1] = {};
        std::strncpy(shown, revision, kFirmwareLength);
        log_error("fwVer error(curFw:%s updateFw:%s)", drive.fw, shown);
        return ERR_FW_VERSION;
    }

    uint8_t smart[kSectorSize] = {};
    st = ostra_opsata_ata_smart(handle, smart, sizeof(smart));
    if (st != 0) {
        return st;
    }
    if (ostra_is_zelssd(drive.mn, smart) == 0) {
        return ERR_FW_DRIVE;
    }

    std::vector<uint8_t> driveBlock(kInfoBlockSize, 0);
    st = readDriveInformation(handle, driveBlock.data());
    if (st != 0) {
        return st;
    }
    if (!hasKnownFamilyTag(driveBlock.data())) {
        return ERR_FW_DRIVE;
    }
    if (!compatible(compatibilityOf(driveBlock.data()), compatibilityOf(image + kInfoBlockOffset))) {
        return ERR_FW_IMAGE;
    }

    st = patchTemplate(image, &drive, revision);
    if (st != 0) {
        return st;
    }
    fixChecksum(image, len);
    return download_microcode(handle, image, static_cast<uint32_t>(len));
}

// Null and empty images report a missing argument; images too short to hold the information block
// are refused before anything is read past their end.
int checkImageArguments(const uint8_t *image, long long len)
{
    if (image == nullptr || len <= 0) {
        return ERR_NULL_ARG;
    }
    if (static_cast<unsigned long long>(len) < kMinImageLength) {
        return ERR_FW_IMAGE;
    }
    return 0;
}

} // namespace

} // namespace ostra::firmware

extern "C" {

OSTRA_API int ostra_update(DEVICE_HANDLE handle, unsigned char *image, int len, const char *updateFw)
{
    const int st = ostra::firmware::checkImageArguments(image, len);
    if (st != 0) {
        return st;
    }
    return ostra::firmware::update(handle, image, static_cast<std::size_t>(len), updateFw);
}

OSTRA_API int ostra_opsata_update_for_backend(DEVICE_HANDLE handle, unsigned char *image, unsigned int len)
{
    const int st = ostra::firmware::checkImageArguments(image, len);
    if (st != 0) {
        return st;
    }
    char revision[ostra::firmware::kFirmwareLength + 1];
    ostra::firmware::revisionFromTemplate(image, revision);
    return ostra::firmware::update(handle, image, len, revision);
}

OSTRA_API int ostra_opsata_analyse_firmware_in_smart_data(const unsigned char *smartData, char *out)
{
    if (smartData == nullptr || out == nullptr) {
        return ERR_NULL_ARG;
    }
    if (std::memcmp(smartData + 403, "TEVLAR", 6) == 0) {
        out[0] = static_cast<char>(smartData[401]);
        out[1] = static_cast<char>(smartData[400]);
    } else {
        out[0] = 0;
        out[1] = 0;
    }
    out[2] = 0;
    return 0;
}

OSTRA_API int ostra_analyse_firmware_in_smart_data(int type, const unsigned char *smartData, char *out)
{
    switch (type) {
    case BUS_SATA:
        return ostra_opsata_analyse_firmware_in_smart_data(smartData, out);
    case BUS_USB2SATA:
    case BUS_NVME:
    case BUS_USB2NVME:
        return ERR_NOT_SUPPORTED;
    default:
        return 0;
    }
}

OSTRA_API int ostra_opsata_get_firmware_log(DEVICE_HANDLE handle, int sectors, unsigned int offset, unsigned char *buf)
{
    const uint8_t count = static_cast<uint8_t>(sectors & 0xFF);
    if (buf == nullptr && count != 0) {
        return ERR_NULL_ARG;
    }
    uint8_t command[12] = {0xFF, 0xE5, 0x22};
    ostra::putBe(command + 3, offset, 4);
    return ostra::firmware::vendorRead(handle, command, buf, count);
}

OSTRA_API int ostra_opsata_get_firmware_logsize(DEVICE_HANDLE handle, int *size, unsigned char *flag)
{
    if (size == nullptr || flag == nullptr) {
        return ERR_NULL_ARG;
    }
    uint8_t answer[ostra::kSectorSize] = {};
    const uint8_t command[12] = {0xFF, 0xE5, 0x23};
    const int st = ostra::firmware::vendorRead(handle, command, answer, 1);
    // The answer counts units of 8 bytes, big-endian.
    const uint32_t units = (static_cast<uint32_t>(answer[0]) << 24) | (static_cast<uint32_t>(answer[1]) << 16) |
                           (static_cast<uint32_t>(answer[2]) << 8) | answer[3];
    // A failed read reports 0, whatever a partial transfer left in the buffer.
    *size = st == 0 ? static_cast<int>(units * 8u) : 0;
    *flag = st == 0 ? answer[4] : 0;
    return st;
}

} // extern "C"
