// SPDX-License-Identifier: GPL-3.0-or-later
// Identify data into IdentifyInfo, the feature word and the transfer mode.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ostraAPI.h"
#include "support/recording_backend.h"

using namespace ostra::testing;

namespace {

// A 512-byte ATA identify block built word by word.
struct AtaIdentify {
    // Zero-filled, so a test sets only the words it is about and all others read as 0.
    unsigned char bytes[512] = {};

    // n counts 16-bit words and must lie in 0..255; it is not checked. The low byte goes first:
    // word(76, 0x0100) writes 0x00 to byte 152 and 0x01 to byte 153.
    AtaIdentify &word(int n, uint16_t value)
    {
        bytes[2 * n] = static_cast<unsigned char>(value & 0xFF);
        bytes[2 * n + 1] = static_cast<unsigned char>(value >> 8);
        return *this;
    }
    // ATA strings: two characters per word, the first in the high byte, blank padded.
    AtaIdentify &text(int firstWord, int words, const char *s)
    {
        std::string padded(s);
        // Both pads and cuts: text longer than the field loses its tail instead of running into
        // the next words.
        padded.resize(static_cast<std::size_t>(words) * 2, ' ');
        for (int i = 0; i < words; ++i) {
            // word() stores the low byte first, so each pair of characters lies swapped in memory:
            // "S1" at word 10 becomes 0x5331, that is '1' in byte 20 and 'S' in byte 21. The casts
            // keep a character above 0x7F from being sign-extended into the other half.
            word(firstWord + i, static_cast<uint16_t>((static_cast<unsigned char>(padded[2 * i]) << 8) |
                                                      static_cast<unsigned char>(padded[2 * i + 1])));
        }
        return *this;
    }
};

IdentifyInfo analyseSata(const AtaIdentify &id)
{
    IdentifyInfo info;
    // Any field the analysis leaves unwritten keeps this pattern, so the tests that expect 0
    // cannot pass on memory that merely happened to be clear.
    std::memset(&info, 0xAA, sizeof(info));
    EXPECT_EQ(ostra_opsata_analyse_identify_data(id.bytes, &info), ST_OK);
    return info;
}

int featuresOf(const AtaIdentify &id)
{
    // Starts with all bits set, so a call that returns ST_OK without writing fails the comparisons
    // that expect a bit to be absent.
    int f = -1;
    EXPECT_EQ(ostra_analyse_feature_info(BUS_SATA, id.bytes, &f), ST_OK);
    return f;
}

} // namespace

TEST(IdentifyAnalysis, SataStringsKeepTheirPaddingAndWwnIsHex)
{
    AtaIdentify id;
    id.text(10, 10, "S1234567").text(27, 20, "VT-SSD 256G").text(23, 4, "Q482A013");
    // The four words are printed in order, four hex digits each with the high digit first, and
    // without the byte swap of the text fields.
    id.word(108, 0x5002).word(109, 0x538E).word(110, 0x40A1).word(111, 0xB2C3);
    const IdentifyInfo info = analyseSata(id);
    EXPECT_STREQ(info.sn, "S1234567            ");
    EXPECT_STREQ(info.mn, "VT-SSD 256G                             ");
    EXPECT_STREQ(info.fw, "Q482A013");
    EXPECT_STREQ(info.wwn, "5002538E40A1B2C3");
    EXPECT_EQ(info.reserved, 0.0f);
    EXPECT_EQ(info.trimFlags, 0);
    EXPECT_EQ(info.dsmMaxBlocks, 0);
}

TEST(IdentifyAnalysis, TrimFromWords169_105_69)
{
    struct Case {
        const char *name;
        uint16_t w169, w105, w69;
        int trimFlags, dsmMaxBlocks;
        bool trimFeature;
    };
    // The flags add up: 4 for TRIM itself, 1 for bit 14 of word 69, and 2 for bit 5, which counts
    // only together with bit 14. So 0x4020 gives 4 + 1 + 2 = 7, while 0x0020 stays at 4. In word
    // 105 the value 0xFFFF means no limit and is reported as 0 blocks.
    const Case cases[] = {
        {"word 169 all ones is not TRIM", 0xFFFF, 8, 0x4020, 0, 0, false},
        {"TRIM without range limit", 0x0001, 0xFFFF, 0x0000, 4, 0, true},
        {"TRIM with 8 blocks", 0x0001, 8, 0x0000, 4, 8, true},
        {"deterministic", 0x0001, 8, 0x4000, 5, 8, true},
        {"deterministic zeroes", 0x0001, 8, 0x4020, 7, 8, true},
        {"zeroes bit alone counts for nothing", 0x0001, 8, 0x0020, 4, 8, true},
        {"no TRIM ignores word 69", 0x0000, 8, 0x4020, 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AtaIdentify id;
        id.word(169, c.w169).word(105, c.w105).word(69, c.w69);
        const IdentifyInfo info = analyseSata(id);
        EXPECT_EQ(info.trimFlags, c.trimFlags);
        EXPECT_EQ(info.dsmMaxBlocks, c.dsmMaxBlocks);
        EXPECT_EQ((featuresOf(id) & FEATURE_TRIM) != 0, c.trimFeature);
    }
}

TEST(IdentifyAnalysis, SataFeatureBits)
{
    struct Case {
        const char *name;
        int word;
        uint16_t value;
        int features;
    };
    // Each row sets a single word and compares the whole feature word, so it also shows that no
    // second feature comes along. For the WWN the top hex digit of word 108 decides: 5 and 1
    // count, 2 does not.
    const Case cases[] = {
        {"S.M.A.R.T.", 82, 0x0001, FEATURE_SMART},
        {"NCQ", 76, 0x0100, FEATURE_NCQ},
        {"HIPM without DIPM", 76, 0x0200, FEATURE_HIPM},
        {"Device Sleep", 78, 0x0100, FEATURE_DEVSLEEP},
        {"DIPM", 78, 0x0008, FEATURE_DIPM},
        {"WWN 5xxx", 108, 0x5002, FEATURE_WWN},
        {"WWN 1xxx", 108, 0x1000, FEATURE_WWN},
        {"no WWN for 2xxx", 108, 0x2FFF, 0},
        {"other bits of word 82", 82, 0xFFFE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AtaIdentify id;
        id.word(c.word, c.value);
        EXPECT_EQ(featuresOf(id), c.features);
    }
}

TEST(IdentifyAnalysis, SataTransferModeIsTheHighestSupportedGeneration)
{
    // Bits 1 to 3 of word 76 stand for generations 1 to 3 and the highest one set wins: 0x0006 has
    // bits 1 and 2 and gives 2. The upper byte, which holds the NCQ and HIPM bits, must not count,
    // hence 0xFF00 gives 0.
    const std::pair<uint16_t, int> cases[] = {{0x000E, 3}, {0x0006, 2}, {0x0002, 1}, {0x0000, 0}, {0xFF00, 0}};
    for (const auto &c : cases) {
        AtaIdentify id;
        id.word(76, c.first);
        int mode = -1;
        EXPECT_EQ(ostra_analyse_transfer_mode(BUS_SATA, id.bytes, &mode, 0), ST_OK);
        EXPECT_EQ(mode, c.second) << std::hex << c.first;
    }
}

TEST(IdentifyAnalysis, NvmeConstantsAndStrings)
{
    unsigned char raw[4096];
    std::memset(raw, 0xFF, sizeof(raw)); // nothing but the three text fields may be taken from it
    // The three fields touch each other (4 + 20 = 24, 24 + 40 = 64) and are copied without a
    // terminator, so the analysis has to end each string by its field length.
    std::memcpy(raw + 4, "NV123456789012345678", 20);
    std::memcpy(raw + 24, "VT-SSD NVMe 1TB                         ", 40);
    std::memcpy(raw + 64, "Q482N001", 8);
    IdentifyInfo info;
    std::memset(&info, 0xAA, sizeof(info));
    EXPECT_EQ(ostra_analyse_identify_data(BUS_NVME, raw, &info), ST_OK);
    EXPECT_STREQ(info.sn, "NV123456789012345678");
    EXPECT_STREQ(info.mn, "VT-SSD NVMe 1TB                         ");
    EXPECT_STREQ(info.fw, "Q482N001");
    EXPECT_STREQ(info.wwn, "");
    // The TRIM values are fixed for NVMe; read from the 0xFF filling they would come out
    // differently.
    EXPECT_EQ(info.trimFlags, 7);
    EXPECT_EQ(info.dsmMaxBlocks, 8);
    int features = 0;
    EXPECT_EQ(ostra_analyse_feature_info(BUS_NVME, raw, &features), ST_OK);
    EXPECT_EQ(features, 0x021);
}

TEST(IdentifyAnalysis, DispatchersByBusType)
{
    AtaIdentify id;
    id.text(27, 20, "MODEL").word(76, 0x000E);
    // A marker that differs from the expected modes and features, to tell an output left alone
    // from one that was set.
    const int untouched = 0x5A5A;
    for (int type : {BUS_USB2SATA, BUS_USB2NVME}) {
        int features = untouched, mode = untouched;
        EXPECT_EQ(ostra_analyse_feature_info(type, id.bytes, &features), ERR_NOT_SUPPORTED);
        EXPECT_EQ(ostra_analyse_transfer_mode(type, id.bytes, &mode, 0), ERR_NOT_SUPPORTED);
        EXPECT_EQ(features, untouched);
        EXPECT_EQ(mode, untouched);
    }
    // A USB-SATA drive's identify data is still analysed.
    IdentifyInfo info{};
    EXPECT_EQ(ostra_analyse_identify_data(BUS_USB2SATA, id.bytes, &info), ST_OK);
    EXPECT_EQ(std::string(info.mn).substr(0, 5), "MODEL");

    // An unknown bus type is answered with ST_OK although nothing is written, so a caller cannot
    // take that status as proof that its outputs are filled.
    for (int type : {0, 5, -1}) {
        IdentifyInfo before;
        std::memset(&before, 0x33, sizeof(before));
        IdentifyInfo after = before;
        int features = untouched, mode = untouched;
        EXPECT_EQ(ostra_analyse_identify_data(type, id.bytes, &after), ST_OK);
        EXPECT_EQ(ostra_analyse_feature_info(type, id.bytes, &features), ST_OK);
        EXPECT_EQ(ostra_analyse_transfer_mode(type, id.bytes, &mode, 0), ST_OK);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
        EXPECT_EQ(features, untouched);
        EXPECT_EQ(mode, untouched);
    }
}

TEST(IdentifyAnalysis, NvmeTransferModeFromTheLinkWidth)
{
    RecordingBackend &rec = RecordingBackend::install();
    // Seven widths map to the modes 10 to 16 in rising order; any other width tried here, such as
    // 3 or 64, gives 0.
    const std::pair<int, int> cases[] = {{1, 10},  {2, 11},  {4, 12}, {8, 13}, {12, 14},
                                         {16, 15}, {32, 16}, {0, 0},  {3, 0},  {64, 0}};
    for (const auto &c : cases) {
        rec.linkWidth = c.first;
        int mode = -1;
        // The mode comes from the backend's link width, so a null data pointer is accepted here,
        // unlike in the SATA analysis.
        EXPECT_EQ(ostra_analyse_transfer_mode(BUS_NVME, nullptr, &mode, 3), ST_OK);
        EXPECT_EQ(mode, c.second) << "width " << c.first;
    }
    // Reached even after a wrong width, because EXPECT, unlike ASSERT, does not leave the test;
    // the recording backend would otherwise stay installed for later tests.
    RecordingBackend::uninstall();
}

TEST(IdentifyAnalysis, NullPointersAreRefused)
{
    IdentifyInfo info{};
    int word = 0;
    unsigned char raw[512] = {};
    // Each call has just one null pointer, so input and output pointers are shown to be checked
    // separately.
    EXPECT_EQ(ostra_opsata_analyse_identify_data(nullptr, &info), ERR_NULL_ARG);
    EXPECT_EQ(ostra_opnvme_analyse_identify_data(raw, nullptr), ERR_NULL_ARG);
    EXPECT_EQ(ostra_opsata_analyse_feature_info(nullptr, &word), ERR_NULL_ARG);
    EXPECT_EQ(ostra_opsata_analyse_transfer_mode(raw, nullptr), ERR_NULL_ARG);
}
