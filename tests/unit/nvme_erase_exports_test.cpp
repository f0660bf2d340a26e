// SPDX-License-Identifier: GPL-3.0-or-later
// The secure-erase exports for NVMe drives: the entry each sends, directly as an admin command or
// through the USB bridge's tunnel, the host's wait, and the values refused before anything is sent.
#include <vector>

#include <gtest/gtest.h>

#include "support/recording_backend.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

std::vector<uint8_t> entry(uint8_t opcode, uint32_t nsid, uint32_t cdw10, uint32_t cdw11 = 0)
{
    std::vector<uint8_t> e(64, 0);
    e[0] = opcode;
    auto put = [&e](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            e[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    put(4, nsid);
    put(40, cdw10);
    put(44, cdw11);
    return e;
}

DEVICE_HANDLE h()
{
    return fakeHandle(7);
}

class NvmeEraseExports : public ::testing::Test {
protected:
    void SetUp() override { rec = &RecordingBackend::install(); }
    void TearDown() override { RecordingBackend::uninstall(); }

    RecordingBackend *rec = nullptr;
};

struct Case {
    const char *name;
    int (*send)(int busType, unsigned char *buf);
    std::vector<uint8_t> expectedEntry;
    uint32_t length;  // data the command reads
    uint32_t timeout; // the host's wait
};

const Case kCases[] = {
    // LBA format 2 with its metadata at the end of each block, protection type 1 first: the format
    // asks for exactly that again, with a cryptographic erase.
    {"format keeping FLBAS 12h, DPS 09h, crypto erase",
     [](int bus, unsigned char *) { return ostra_nvme_format(h(), bus, 1, 0x12, 0x09, 2, 900); },
     entry(0x80, 1, 2 | 1 << 4 | 1 << 5 | 1 << 8 | 2 << 9), 0, 900},
    // Formats from 17 on: FLBAS bits 6:5 are the upper two bits of the index (CDW10 bits 13:12).
    {"format keeping FLBAS 61h, user data erase",
     [](int bus, unsigned char *) { return ostra_nvme_format(h(), bus, 0xFFFFFFFF, 0x61, 0, 1, 30); },
     entry(0x80, 0xFFFFFFFF, 1 | 3 << 12 | 1 << 9), 0, 30},
    {"sanitize, crypto erase", [](int bus, unsigned char *) { return ostra_nvme_sanitize(h(), bus, 4, 0); },
     entry(0x84, 0, 4), 0, 30},
    {"sanitize, block erase, AUSE and no-deallocate",
     [](int bus, unsigned char *) { return ostra_nvme_sanitize(h(), bus, 2, 3); }, entry(0x84, 0, 2 | 1 << 3 | 1 << 9),
     0, 30},
    {"sanitize status log", [](int bus, unsigned char *b) { return ostra_nvme_sanitize_status(h(), bus, b, 4096); },
     entry(0x02, 0xFFFFFFFF, 0x007F0081), 512, 30},
    {"identify namespace 3",
     [](int bus, unsigned char *b) { return ostra_nvme_identify_namespace(h(), bus, 3, b, 4096); }, entry(0x06, 3, 0),
     4096, 30},
};

} // namespace

TEST_F(NvmeEraseExports, AdminCommandsGoAsTheyAreThroughThePassThrough)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->expectOk();
        std::vector<uint8_t> buf(4096, 0x21);
        EXPECT_EQ(c.send(BUS_NVME, buf.data()), ST_OK);
        ASSERT_EQ(rec->calls.size(), 1u);
        const Call &call = rec->calls[0];
        EXPECT_EQ(call.op, Op::NvmeAdmin);
        EXPECT_EQ(hex(call.command), hex(c.expectedEntry));
        EXPECT_EQ(call.length, c.length);
        EXPECT_EQ(call.timeoutSec, c.timeout);
        // No protocol query stands for these: a platform with only that refuses them.
        EXPECT_EQ(call.dataType, 0xFFFFFFFFu);
    }
}

TEST_F(NvmeEraseExports, TheBridgeCarriesTheSameEntryInItsTunnel)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->expectOk(2);
        std::vector<uint8_t> buf(4096, 0x21);
        EXPECT_EQ(c.send(BUS_USB2NVME, buf.data()), ST_OK);
        ASSERT_EQ(rec->calls.size(), 2u);
        const Call &header = rec->calls[0];
        EXPECT_EQ(header.op, Op::Scsi);
        EXPECT_EQ(header.command[1], 0x80);
        ASSERT_EQ(header.dataOut.size(), 512u);
        EXPECT_EQ(hex(header.dataOut.data(), 4), hex(reinterpret_cast<const uint8_t *>("NVME"), 4));
        EXPECT_EQ(hex(header.dataOut.data() + 8, 64), hex(c.expectedEntry));
        const Call &phase = rec->calls[1];
        EXPECT_EQ(phase.command[1], c.length == 0 ? 0x81 : 0x82);
        EXPECT_EQ(phase.length, c.length);
        EXPECT_EQ(phase.timeoutSec, c.timeout) << "the format's wait is on the phase that runs it";
    }
}

TEST_F(NvmeEraseExports, BadValuesAndOtherBusesAreRefusedBeforeAnythingIsSent)
{
    std::vector<uint8_t> buf(4096, 0);
    uint32_t nsid = 0;
    EXPECT_EQ(ostra_nvme_format(h(), BUS_NVME, 1, 0, 0, 3, 30), ERR_RANGE) << "secure erase setting 3";
    EXPECT_EQ(ostra_nvme_format(h(), BUS_NVME, 1, 0, 0, 1, 0), ERR_RANGE) << "no wait";
    EXPECT_EQ(ostra_nvme_format(h(), BUS_NVME, 1, 0x100, 0, 1, 30), ERR_RANGE) << "FLBAS is a byte";
    EXPECT_EQ(ostra_nvme_sanitize(h(), BUS_NVME, 0, 0), ERR_RANGE);
    EXPECT_EQ(ostra_nvme_sanitize(h(), BUS_NVME, 5, 0), ERR_RANGE);
    EXPECT_EQ(ostra_nvme_sanitize(h(), BUS_NVME, 2, 4), ERR_RANGE) << "unknown flag";
    EXPECT_EQ(ostra_nvme_sanitize_status(h(), BUS_NVME, buf.data(), 511), ERR_BUFFER_SIZE);
    EXPECT_EQ(ostra_nvme_sanitize_status(h(), BUS_NVME, nullptr, 512), ERR_NULL_ARG);
    EXPECT_EQ(ostra_nvme_identify_namespace(h(), BUS_NVME, 1, buf.data(), 4095), ERR_BUFFER_SIZE);
    EXPECT_EQ(ostra_nvme_namespace_id(h(), BUS_NVME, nullptr), ERR_NULL_ARG);
    EXPECT_EQ(ostra_nvme_format(h(), BUS_SATA, 1, 0, 0, 1, 30), ERR_NOT_SUPPORTED);
    EXPECT_EQ(ostra_nvme_sanitize(h(), BUS_USB2SATA, 2, 0), ERR_NOT_SUPPORTED);
    EXPECT_EQ(ostra_nvme_namespace_id(h(), BUS_SATA, &nsid), ERR_NOT_SUPPORTED);
    EXPECT_TRUE(rec->calls.empty());
    // Behind a bridge the namespace is the one the bridge shows, asked of nobody.
    EXPECT_EQ(ostra_nvme_namespace_id(h(), BUS_USB2NVME, &nsid), ST_OK);
    EXPECT_EQ(nsid, 1u);
    EXPECT_TRUE(rec->calls.empty());
}
