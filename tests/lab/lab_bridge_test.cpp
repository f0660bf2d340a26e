// SPDX-License-Identifier: GPL-3.0-or-later
// What each bus carries: SCSI/ATA translation on SATA drives and the USB-SATA bridge, the USB-NVMe
// bridge's tunnel and standard commands, and the refusals of every path that lacks a protocol.
#include <cerrno>

#include "lab/lab_drives.h"
#include "platform/sim/lab_bytes.h"

using namespace ostra;
using namespace ostra::testing;
using ostra::lab::getLe;
using ostra::lab::putBe;

namespace {

// Sends raw command blocks to simulated drives and checks which are carried and what they do to
// the stored data. The constants are SCSI command blocks that share opcode 0xA1: the USB-NVMe
// bridge takes it as its tunnel, SATA drives and the USB-SATA bridge as an ATA command. tunnel
// runs an NVMe command in two steps, first the 512-byte header and then a data-in or non-data
// phase, with the command pending in between. Refusals on a SCSI path give ERR_DEVICE, while a
// direct ATA or NVMe request the drive lacks gives ERR_IOCTL and an error number in slot.
const std::vector<uint8_t> kSatIdentify = {0xA1, 0x08, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE0, 0xEC, 0x00, 0x00};
// Byte 1 holds the ATA protocol shifted left by one: 0x08 is 4, PIO data-in, 0x0A is 5, PIO
// data-out, and 0x06 is 3, no data. Byte 4 is the sector count and byte 9 the ATA command.
const std::vector<uint8_t> kSatSetPassword = {0xA1, 0x0A, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE0, 0xF1, 0, 0};
const std::vector<uint8_t> kSatErasePrepare = {0xA1, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0xF3, 0, 0};
const std::vector<uint8_t> kSatEraseUnit = {0xA1, 0x0A, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE0, 0xF4, 0, 0};
// Byte 1 picks the tunnel's phase: 0x80 sends the header, 0x82 reads data and 0x81 runs a command
// without data.
const std::vector<uint8_t> kTunnelHeaderOut = {0xA1, 0x80, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kTunnelDataIn = {0xA1, 0x82, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kTunnelNonData = {0xA1, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// ATA PASS-THROUGH (16), PIO data-in, IDENTIFY DEVICE.
std::vector<uint8_t> sat16Identify()
{
    // The 16-byte form spreads the registers out: sector count at byte 6, device at 13 and command
    // at 14, against 4, 8 and 9 in the 12-byte form.
    std::vector<uint8_t> cdb(16, 0);
    cdb[0] = 0x85;
    cdb[1] = 0x08;
    cdb[2] = 0x0E;
    cdb[6] = 1;
    cdb[13] = 0xE0;
    cdb[14] = 0xEC;
    return cdb;
}

// The NVMe command starts at byte 8, so its own offsets shift by 8: the namespace from 4 to 12 and
// cdw10 from 40 to 48. Fields not set stay zero.
std::vector<uint8_t> tunnelHeader(uint8_t opcode, uint32_t nsid, uint32_t cdw10)
{
    std::vector<uint8_t> header(512, 0);
    std::memcpy(header.data(), "NVME", 4);
    header[8] = opcode;
    lab::putLe(header.data() + 12, nsid, 4);
    lab::putLe(header.data() + 48, cdw10, 4);
    return header;
}

class BridgeLab : public LabTest {
protected:
    // buf and len matter only for the data-in phase; another phase sends no data. A refused header
    // returns its status at once, and the phase is not sent.
    int tunnel(DEVICE_HANDLE h, std::vector<uint8_t> header, const std::vector<uint8_t> &phase, uint8_t *buf,
               uint32_t len)
    {
        if (const int st = scsiOut(h, kTunnelHeaderOut, header.data(), 512)) {
            return st;
        }
        return phase == kTunnelDataIn ? scsiIn(h, phase, buf, len) : scsiOut(h, phase, nullptr, 0);
    }
};

} // namespace

TEST_F(BridgeLab, IdentifyThroughEveryRoute)
{
    struct Case {
        const char *name;
        int drive;
        std::vector<uint8_t> cdb;
        const char *serial;
    };
    const Case cases[] = {
        {"SATA disk, ATA PASS-THROUGH (12)", kSystemSata, kSatIdentify, "SYS0001"},
        {"SATA disk, ATA PASS-THROUGH (16)", kSystemSata, sat16Identify(), "SYS0001"},
        {"USB-SATA bridge, ATA PASS-THROUGH (12)", kUsbSata, kSatIdentify, "US0003"},
        {"USB-SATA bridge, ATA PASS-THROUGH (16)", kUsbSata, sat16Identify(), "US0003"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DEVICE_HANDLE h = open(c.drive);
        uint8_t id[512] = {};
        ASSERT_EQ(scsiIn(h, c.cdb, id, 512), ST_OK);
        EXPECT_EQ(ataString(id, 10, 10).substr(0, std::strlen(c.serial)), c.serial);
    }

    // The USB-NVMe bridge: header, then the data-in phase with the identify controller data.
    DEVICE_HANDLE h = open(kUsbNvme);
    std::vector<uint8_t> id(4096, 0xEE);
    // Opcode 0x06 with cdw10 1 is Identify for the controller, whose serial number starts at byte
    // 4 and model at byte 24.
    ASSERT_EQ(tunnel(h, tunnelHeader(0x06, 0, 1), kTunnelDataIn, id.data(), 4096), ST_OK);
    EXPECT_EQ(std::string(id.begin() + 4, id.begin() + 10), "UN0004");
    EXPECT_EQ(std::string(id.begin() + 24, id.begin() + 36), "Lab USB NVMe");

    std::vector<uint8_t> health(512, 0xEE);
    // cdw10 packs the log 0x02 with a zero-based dword count: 0x7F is 127, so 128 dwords or 512
    // bytes.
    ASSERT_EQ(tunnel(h, tunnelHeader(0x02, 0xFFFFFFFF, 0x007F0002), kTunnelDataIn, health.data(), 512), ST_OK);
    EXPECT_EQ(getLe(health.data() + 1, 2), 308u);
}

TEST_F(BridgeLab, PathsRefuseWhatTheyDoNotCarry)
{
    struct Case {
        const char *name;
        int drive;
        enum { Ata, Sat, Tunnel, NvmeAdmin, NvmeIo } kind;
        int expected;
        int osError; // for ERR_IOCTL
    };
    const Case cases[] = {
        {"ATA on an NVMe drive", kNvme, Case::Ata, ERR_IOCTL, EIO},
        {"ATA behind a USB-SATA bridge", kUsbSata, Case::Ata, ERR_IOCTL, EIO},
        {"ATA behind a USB-NVMe bridge", kUsbNvme, Case::Ata, ERR_IOCTL, EIO},
        {"ATA on an other drive", kOtherFaulty, Case::Ata, ERR_IOCTL, EIO},
        {"NVMe admin on a SATA drive", kSystemSata, Case::NvmeAdmin, ERR_IOCTL, ENOTTY},
        {"NVMe admin on an other drive", kOtherFaulty, Case::NvmeAdmin, ERR_IOCTL, ENOTTY},
        {"NVMe admin behind a USB-NVMe bridge", kUsbNvme, Case::NvmeAdmin, ERR_IOCTL, ENOTTY},
        {"NVMe I/O on a SATA drive", kSystemSata, Case::NvmeIo, ERR_IOCTL, ENOTTY},
        {"SAT on an NVMe drive", kNvme, Case::Sat, ERR_DEVICE, 0},
        {"SAT behind a USB-NVMe bridge", kUsbNvme, Case::Sat, ERR_DEVICE, 0},
        {"SAT on an other drive", kOtherFaulty, Case::Sat, ERR_DEVICE, 0},
        {"NVMe tunnel behind a USB-SATA bridge", kUsbSata, Case::Tunnel, ERR_DEVICE, 0},
        {"NVMe tunnel on a SATA drive", kSystemSata, Case::Tunnel, ERR_DEVICE, 0},
        {"NVMe tunnel on an NVMe drive", kNvme, Case::Tunnel, ERR_DEVICE, 0},
        {"NVMe tunnel on an other drive", kOtherFaulty, Case::Tunnel, ERR_DEVICE, 0},
        {"SAT with scsi:A1 failing", kFrozenSata, Case::Sat, ERR_DEVICE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DEVICE_HANDLE h = open(c.drive);
        std::vector<uint8_t> buf(4096, 0);
        // Cleared for each case, so an error number left by an earlier one cannot satisfy the
        // check below.
        slot = 0;
        int result = 0;
        switch (c.kind) {
        case Case::Ata: {
            AtaCmd cmd = ataCommand(0xEC);
            result = ataIn(h, cmd, buf.data(), 512);
            break;
        }
        case Case::Sat:
            result = scsiIn(h, kSatIdentify, buf.data(), 512);
            break;
        case Case::Tunnel:
            result = tunnel(h, tunnelHeader(0x06, 0, 1), kTunnelDataIn, buf.data(), 4096);
            break;
        case Case::NvmeAdmin:
            result = admin(h, nvmeCommand(0x06, 0, 1), buf.data(), 4096);
            break;
        case Case::NvmeIo:
            result = io(h, nvmeCommand(0x02, 1), buf.data(), 512);
            break;
        }
        EXPECT_EQ(result, c.expected);
        if (c.expected == ERR_IOCTL) {
            EXPECT_EQ(slot, static_cast<uint32_t>(c.osError));
        }
    }
}

TEST_F(BridgeLab, TunnelNeedsItsHeaderFirst)
{
    DEVICE_HANDLE h = open(kUsbNvme);
    std::vector<uint8_t> buf(4096, 0);
    EXPECT_EQ(scsiIn(h, kTunnelDataIn, buf.data(), 4096), ERR_DEVICE) << "no pending command";

    std::vector<uint8_t> unsigned_ = tunnelHeader(0x06, 0, 1);
    unsigned_[0] = 'X';
    EXPECT_EQ(scsiOut(h, kTunnelHeaderOut, unsigned_.data(), 512), ERR_DEVICE) << "no signature";
    // The refused header must not have become the pending command.
    EXPECT_EQ(scsiIn(h, kTunnelDataIn, buf.data(), 4096), ERR_DEVICE);

    // A data phase consumes the pending command.
    ASSERT_EQ(tunnel(h, tunnelHeader(0x06, 0, 1), kTunnelDataIn, buf.data(), 4096), ST_OK);
    EXPECT_EQ(scsiIn(h, kTunnelDataIn, buf.data(), 4096), ERR_DEVICE);

    // An NVMe error in the tunnel shows as CHECK CONDITION.
    EXPECT_EQ(tunnel(h, tunnelHeader(0x0D, 0, 0), kTunnelNonData, nullptr, 0), ERR_DEVICE);
}

TEST_F(BridgeLab, UsbNvmeFormatSynchronizeAndUnmap)
{
    DEVICE_HANDLE h = open(kUsbNvme);
    ASSERT_EQ(writeRaw(h, 0, pattern(64 * 512, 9)), ST_OK);

    const std::vector<uint8_t> syncCache = {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(scsiOut(h, syncCache, nullptr, 0), ST_OK);

    // UNMAP sectors 2-5 and 30: parameter list with two descriptors (8 + 2 * 16 = 40 bytes).
    std::vector<uint8_t> list(40, 0);
    // Descriptors follow the 8-byte header, 16 bytes each: an 8-byte start sector, then a 4-byte
    // count, high byte first. The second one therefore begins at 24.
    putBe(list.data() + 8, 2, 8);
    putBe(list.data() + 16, 4, 4);
    putBe(list.data() + 24, 30, 8);
    putBe(list.data() + 32, 1, 4);
    const std::vector<uint8_t> unmap = {0x42, 0, 0, 0, 0, 0, 0, 0x00, 40, 0};
    ASSERT_EQ(scsiOut(h, unmap, list.data(), 40), ST_OK);
    const std::vector<uint8_t> before = pattern(64 * 512, 9);
    const std::vector<uint8_t> after = readRaw(h, 0, 64 * 512);
    for (uint32_t s = 0; s < 64; ++s) {
        // Start 2 with count 4 covers sectors 2 to 5, so the upper bound is exclusive.
        const bool gone = (s >= 2 && s < 6) || s == 30;
        const std::vector<uint8_t> got(after.begin() + s * 512, after.begin() + (s + 1) * 512);
        EXPECT_EQ(got, gone ? std::vector<uint8_t>(512, 0)
                            : std::vector<uint8_t>(before.begin() + s * 512, before.begin() + (s + 1) * 512))
            << "sector " << s;
    }
    // Sectors count from 0, so this number is the first one past the drive; the first descriptor
    // is still in range.
    putBe(list.data() + 24, kLabDriveBytes / 512, 8);
    EXPECT_EQ(scsiOut(h, unmap, list.data(), 40), ERR_DEVICE) << "past the end";

    // Opcode 0x80 is Format NVM. 0x200 sets bits 9-11 of cdw10 to 1, a user data erase, and the
    // namespace value addresses all namespaces.
    ASSERT_EQ(tunnel(h, tunnelHeader(0x80, 0xFFFFFFFF, 0x200), kTunnelNonData, nullptr, 0), ST_OK);
    EXPECT_TRUE(allZero(readRaw(h, 0, 64 * 512)));
}

// The program's sequence: the empty user password (which enables security), prepare, erase. The
// master password alone would leave security disabled and the erase refused.
TEST_F(BridgeLab, SecureEraseOverSatAsTheProgramRunsIt)
{
    DEVICE_HANDLE h = open(kUsbSata);
    ASSERT_EQ(writeRaw(h, 100, pattern(4096, 13)), ST_OK);
    std::vector<uint8_t> block(512, 0);
    // Bit 0 of the first byte picks the password: 1 for the master, 0 for the user. The rest stays
    // zero, an empty password.
    block[0] = 0x01;
    ASSERT_EQ(scsiOut(h, kSatSetPassword, block.data(), 512), ST_OK);
    ASSERT_EQ(scsiOut(h, kSatErasePrepare, nullptr, 0), ST_OK);
    EXPECT_EQ(scsiOut(h, kSatEraseUnit, block.data(), 512), ERR_DEVICE) << "master password alone";
    EXPECT_FALSE(allZero(readRaw(h, 100, 4096)));
    block[0] = 0x00;
    ASSERT_EQ(scsiOut(h, kSatSetPassword, block.data(), 512), ST_OK);
    ASSERT_EQ(scsiOut(h, kSatErasePrepare, nullptr, 0), ST_OK);
    ASSERT_EQ(scsiOut(h, kSatEraseUnit, block.data(), 512), ST_OK);
    EXPECT_TRUE(allZero(readRaw(h, 100, 4096)));
    // Without a new password and prepare the erase is refused.
    EXPECT_EQ(scsiOut(h, kSatEraseUnit, block.data(), 512), ERR_DEVICE);
}

TEST_F(BridgeLab, SatDataSetManagementTrims)
{
    DEVICE_HANDLE h = open(kUsbSata);
    const std::vector<uint8_t> before = pattern(16 * 512, 14);
    ASSERT_EQ(writeRaw(h, 0, before), ST_OK);
    std::vector<uint8_t> ranges(512, 0);
    // Each entry is 8 bytes, low byte first: a 48-bit start sector, then a 16-bit count at byte 6.
    // This one covers sectors 4, 5 and 6; the zero entries after it have no sectors.
    ranges[0] = 4;
    ranges[6] = 3;
    // Feature 0x01 at byte 3 selects TRIM for command 0x06. Protocol byte 0x16 is 11 shifted left
    // by one, UDMA data-out.
    const std::vector<uint8_t> dsm = {0xA1, 0x16, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0xE0, 0x06, 0x00, 0x00};
    ASSERT_EQ(scsiOut(h, dsm, ranges.data(), 512), ST_OK);
    const std::vector<uint8_t> after = readRaw(h, 0, 16 * 512);
    EXPECT_TRUE(allZero(std::vector<uint8_t>(after.begin() + 4 * 512, after.begin() + 7 * 512)));
    // The neighbours on both sides must survive, which catches a range that is too long or
    // misplaced.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 4 * 512, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 7 * 512, after.end(), before.begin() + 7 * 512));
}
