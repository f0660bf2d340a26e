// SPDX-License-Identifier: LGPL-2.1-or-later
// Identify data into the identity record, the feature word and the transfer-mode code.
#include <cstring>

#include "ostraAPI.h"
#include "platform/backend.h"

namespace {

// Turns raw identify data into an identity record, a feature mask and a transfer-mode code. Each
// of the three results has a dispatcher that picks the SATA or NVMe routine by bus type. USB
// bridges get an identity from the routine of the drive behind them, but the other two dispatchers
// answer ERR_NOT_SUPPORTED for them. An unknown bus type yields ST_OK with the output untouched,
// so callers should initialise it first. The SATA routines address the data as 16-bit words up to
// word 169, so raw must hold at least 340 bytes.
constexpr int kNvmeFeatures = FEATURE_SMART | FEATURE_TRIM;

uint16_t identifyWord(const unsigned char *raw, int n)
{
    // Built from single bytes, so neither host byte order nor the alignment of raw matters: bytes
    // 0x02, 0x50 at 216 and 217 give word 108 as 0x5002.
    return static_cast<uint16_t>(raw[2 * n] | (raw[2 * n + 1] << 8));
}

bool bit(uint16_t word, int n)
{
    return ((word >> n) & 1u) != 0;
}

// ATA strings hold two characters per word, the first in the high byte.
void ataString(const unsigned char *raw, int firstWord, int lastWord, char *out)
{
    // out needs two characters per word plus the NUL: words 10 to 19 take 21 bytes. Padding blanks
    // are kept.
    int k = 0;
    for (int w = firstWord; w <= lastWord; ++w) {
        out[k++] = static_cast<char>(raw[2 * w + 1]);
        out[k++] = static_cast<char>(raw[2 * w]);
    }
    out[k] = '\0';
}

// Word 169 bit 0 announces TRIM, but an all-ones word means the field is not implemented.
bool trimSupported(uint16_t word169)
{
    return bit(word169, 0) && word169 != 0xFFFF;
}

// A width outside the list, such as 0, becomes TRANSFER_UNKNOWN rather than an error.
int transferCodeOfLinkWidth(int width)
{
    switch (width) {
    case 1:
        return TRANSFER_PCIE_X1;
    case 2:
        return TRANSFER_PCIE_X2;
    case 4:
        return TRANSFER_PCIE_X4;
    case 8:
        return TRANSFER_PCIE_X8;
    case 12:
        return TRANSFER_PCIE_X12;
    case 16:
        return TRANSFER_PCIE_X16;
    case 32:
        return TRANSFER_PCIE_X32;
    default:
        return TRANSFER_UNKNOWN;
    }
}

} // namespace

extern "C" {

OSTRA_API int ostra_opsata_analyse_identify_data(const unsigned char *raw, IdentifyInfo *out)
{
    if (raw == nullptr || out == nullptr) {
        return ERR_NULL_ARG;
    }
    // Clearing first means that fields skipped below read as 0: a drive without TRIM keeps
    // trimFlags and dsmMaxBlocks at 0.
    std::memset(out, 0, sizeof(*out));
    ataString(raw, 10, 19, out->sn);
    ataString(raw, 27, 46, out->mn);
    ataString(raw, 23, 26, out->fw);

    const uint16_t w169 = identifyWord(raw, 169);
    const uint16_t w105 = identifyWord(raw, 105);
    const uint16_t w69 = identifyWord(raw, 69);
    if (trimSupported(w169)) {
        out->trimFlags = TRIM_FLAG_SUPPORTED;
        // All ones is treated as no value here as well, which leaves the limit at 0 although TRIM
        // is reported.
        if (w105 != 0xFFFF) {
            out->dsmMaxBlocks = w105;
        }
        // Zeroes are reported only together with deterministic reads; bit 5 on its own is ignored.
        if (bit(w69, 14)) {
            out->trimFlags |= TRIM_FLAG_DETERMINISTIC;
            if (bit(w69, 5)) {
                out->trimFlags |= TRIM_FLAG_ZEROES;
            }
        }
    }

    static const char digits[] = "0123456789ABCDEF";
    int k = 0;
    for (int w = 108; w <= 111; ++w) {
        const uint16_t word = identifyWord(raw, w);
        // The highest nibble comes first, so word 0x5002 becomes "5002" and the four words fill 16
        // characters. patchTemplate parses this same order back into bytes.
        for (int shift = 12; shift >= 0; shift -= 4) {
            out->wwn[k++] = digits[(word >> shift) & 0xF];
        }
    }
    out->reserved = 0.0f;
    return ST_OK;
}

OSTRA_API int ostra_opnvme_analyse_identify_data(const unsigned char *raw, IdentifyInfo *out)
{
    if (raw == nullptr || out == nullptr) {
        return ERR_NULL_ARG;
    }
    std::memset(out, 0, sizeof(*out));
    // NVMe strings are stored in plain byte order, so no swap is needed. The copies add no NUL;
    // what ends a full-length text is the zero fill above.
    std::memcpy(out->sn, raw + 4, 20);
    std::memcpy(out->mn, raw + 24, 40);
    std::memcpy(out->fw, raw + 64, 8);
    out->reserved = 0.0f;
    // NVMe always has deallocate, which reads back zeroes deterministically.
    out->trimFlags = TRIM_FLAG_DETERMINISTIC | TRIM_FLAG_ZEROES | TRIM_FLAG_SUPPORTED;
    out->dsmMaxBlocks = 8;
    return ST_OK;
}

OSTRA_API int ostra_analyse_identify_data(int type, const unsigned char *raw, IdentifyInfo *out)
{
    switch (type) {
    case BUS_SATA:
    case BUS_USB2SATA:
        return ostra_opsata_analyse_identify_data(raw, out);
    case BUS_NVME:
    case BUS_USB2NVME:
        return ostra_opnvme_analyse_identify_data(raw, out);
    default:
        return ST_OK;
    }
}

OSTRA_API int ostra_opsata_analyse_feature_info(const unsigned char *raw, int *featureInfo)
{
    if (raw == nullptr || featureInfo == nullptr) {
        return ERR_NULL_ARG;
    }
    // Words 76 and 78 each supply two of the flags, so they are read once. The mask is collected
    // in a local, and the caller's value is written in a single step at the end.
    const uint16_t w76 = identifyWord(raw, 76);
    const uint16_t w78 = identifyWord(raw, 78);
    int features = 0;
    if (bit(identifyWord(raw, 82), 0)) {
        features |= FEATURE_SMART;
    }
    if (bit(w76, 8)) {
        features |= FEATURE_NCQ;
    }
    if (bit(w78, 8)) {
        features |= FEATURE_DEVSLEEP;
    }
    if (bit(w76, 9)) {
        features |= FEATURE_HIPM;
    }
    if (bit(w78, 3)) {
        features |= FEATURE_DIPM;
    }
    // Uses the same test as the identity record, so FEATURE_TRIM and TRIM_FLAG_SUPPORTED agree for
    // the same data.
    if (trimSupported(identifyWord(raw, 169))) {
        features |= FEATURE_TRIM;
    }
    if ((identifyWord(raw, 108) & 0x5000) != 0) {
        features |= FEATURE_WWN;
    }
    *featureInfo = features;
    return ST_OK;
}

// The mask is fixed and the identify data is not looked at, so a null first argument is accepted.
OSTRA_API int ostra_opnvme_analyse_feature_info(const unsigned char *, int *featureInfo)
{
    if (featureInfo == nullptr) {
        return ERR_NULL_ARG;
    }
    *featureInfo = kNvmeFeatures;
    return ST_OK;
}

OSTRA_API int ostra_analyse_feature_info(int type, const unsigned char *raw, int *featureInfo)
{
    // USB types stop here with an error although their identity was analysed. In
    // ostra_get_basicinfo the bus type and identity are therefore already stored when
    // ERR_NOT_SUPPORTED is returned.
    switch (type) {
    case BUS_SATA:
        return ostra_opsata_analyse_feature_info(raw, featureInfo);
    case BUS_NVME:
        return ostra_opnvme_analyse_feature_info(raw, featureInfo);
    case BUS_USB2SATA:
    case BUS_USB2NVME:
        return ERR_NOT_SUPPORTED;
    default:
        return ST_OK;
    }
}

OSTRA_API int ostra_opsata_analyse_transfer_mode(const unsigned char *raw, int *transferMode)
{
    if (raw == nullptr || transferMode == nullptr) {
        return ERR_NULL_ARG;
    }
    // Word 76 lists the generations the drive supports, not the one negotiated on the link.
    const uint16_t w76 = identifyWord(raw, 76);
    // Tested from fastest to slowest, because a drive sets a bit for every generation it supports:
    // 0x000E has bits 1, 2 and 3 set and must give TRANSFER_SATA_600. The reverse order would
    // report 150 for it.
    if (bit(w76, 3)) {
        *transferMode = TRANSFER_SATA_600;
    } else if (bit(w76, 2)) {
        *transferMode = TRANSFER_SATA_300;
    } else if (bit(w76, 1)) {
        *transferMode = TRANSFER_SATA_150;
    } else {
        *transferMode = TRANSFER_UNKNOWN;
    }
    return ST_OK;
}

// The width comes from the platform backend, not from identify data. driveIndex is passed on
// unchecked and can be -1 when ostra_get_basicinfo found no drive number. A width that can't be
// mapped still returns ST_OK, with TRANSFER_UNKNOWN.
OSTRA_API int ostra_opnvme_transfer_mode(int driveIndex, int *transferMode)
{
    if (transferMode == nullptr) {
        return ERR_NULL_ARG;
    }
    *transferMode = transferCodeOfLinkWidth(ostra::backend().pcieLinkWidth(driveIndex));
    return ST_OK;
}

// SATA uses raw and ignores driveIndex; NVMe does the opposite, so the argument the bus does not
// need may hold anything.
OSTRA_API int ostra_analyse_transfer_mode(int type, const unsigned char *raw, int *transferMode, int driveIndex)
{
    switch (type) {
    case BUS_SATA:
        return ostra_opsata_analyse_transfer_mode(raw, transferMode);
    case BUS_NVME:
        return ostra_opnvme_transfer_mode(driveIndex, transferMode);
    case BUS_USB2SATA:
    case BUS_USB2NVME:
        return ERR_NOT_SUPPORTED;
    default:
        return ST_OK;
    }
}

} // extern "C"
