// SPDX-License-Identifier: GPL-3.0-or-later
// The SATA model through the device layer: identify, S.M.A.R.T., TRIM, security, microcode and the
// maker's vendor channel.
#include <algorithm>
#include <numeric>

#include "commands/vendor_channel.h"
#include "lab/lab_drives.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Sends raw ATA commands to the lab's simulated SATA drives and checks status codes, returned
// registers, data and what stays stored. A test opens a drive, builds a register block with
// ataCommand and passes it to ataIn or ataOut, which write the answering status and error
// registers back into the same AtaCmd. A block must therefore be rebuilt before it is sent again.
// Drive state such as the erase prepare, the vendor mode or a microcode download carries over from
// one command to the next, so the order of calls within a test is part of what it checks.
constexpr uint8_t kAbortStatus = 0x51;
constexpr uint8_t kAbortError = 0x04;

// The sum is taken in unsigned int and cut to its low byte, so it is the total modulo 256. A block
// whose last byte completes the checksum gives 0: bytes adding up to 0x1F0 need a last byte of
// 0x10, which makes 0x200.
uint8_t byteSum(const uint8_t *data, size_t n)
{
    return static_cast<uint8_t>(std::accumulate(data, data + n, 0u));
}

// Builds the sector that the security commands send. Bit 0 of byte 0 selects the master password,
// and the password lies in bytes 2 to 33. A longer one is cut at 32 characters and a shorter one
// is padded with zeros.
std::vector<uint8_t> securityBlock(bool master, const char *password)
{
    std::vector<uint8_t> block(512, 0);
    block[0] = master ? 0x01 : 0x00;
    std::memcpy(block.data() + 2, password, std::min<size_t>(std::strlen(password), 32));
    return block;
}

// The helpers return the status code and keep the AtaCmd local, so the returned registers are
// lost. Tests that check registers call ataIn or ataOut themselves.
class SataLab : public LabTest {
protected:
    int identify(DEVICE_HANDLE h, uint8_t *buf)
    {
        AtaCmd cmd = ataCommand(0xEC);
        return ataIn(h, cmd, buf, 512);
    }
    // Serves the security commands that carry a password sector (F1h, F2h, F4h, F6h). F3h and F5h
    // carry no data and go straight through ataOut. The block is taken by value because ataOut
    // needs a writable buffer, and resize makes sure that 512 bytes can be read from it.
    int security(DEVICE_HANDLE h, uint8_t command, std::vector<uint8_t> block)
    {
        AtaCmd cmd = ataCommand(command);
        block.resize(512);
        return ataOut(h, cmd, block.data(), 512);
    }
    // Switches the vendor channel on with a SET FEATURES command without data. The mode belongs to
    // the drive and lasts across later commands until a device reset.
    int vendorModeOn(DEVICE_HANDLE h)
    {
        AtaCmd cmd = ataCommand(0xEF, vendor::kSubcommand, vendor::kUnlockValue);
        return ataOut(h, cmd, nullptr, 0);
    }
    // One vendor request takes two ATA commands: 88h writes a sector with the command block at its
    // start, then 86h reads the answer. commandBlock needs at least 3 and at most 512 bytes, and
    // data must have room for sectors * 512 bytes.
    int vendorRead(DEVICE_HANDLE h, const std::vector<uint8_t> &commandBlock, uint8_t *data, uint8_t sectors)
    {
        std::vector<uint8_t> sector(512, 0);
        std::copy(commandBlock.begin(), commandBlock.end(), sector.begin());
        AtaCmd block =
            ataCommand(0x88, 0, 1, vendor::kCommandBlockLbaLow, vendor::kSignatureMid, vendor::kSignatureHigh);
        // When the drive refuses the command block there is no answer to fetch, so the data phase
        // is skipped and the first status is returned.
        if (const int st = ataOut(h, block, sector.data(), 512)) {
            return st;
        }
        // LBA low repeats the third byte of the command block: the request FFh E5h 23h is read
        // back with 23h there. A count of 2 sectors asks for 1024 bytes.
        AtaCmd dataIn = ataCommand(0x86, 0, sectors, commandBlock[2], vendor::kSignatureMid, vendor::kSignatureHigh);
        return ataIn(h, dataIn, data, sectors * 512u);
    }
    // Sends one chunk of a download in mode 03h. Length and offset are counted in 512-byte blocks
    // and split over the registers: the block count goes to count and LBA low, the offset to LBA
    // mid and high. 8 blocks at offset 16 give count 8, LBA low 0, mid 16, high 0. The chunk must
    // be a whole number of blocks, as the division drops a remainder.
    int microcode(DEVICE_HANDLE h, uint32_t offsetBlocks, const std::vector<uint8_t> &chunk)
    {
        const uint32_t blocks = static_cast<uint32_t>(chunk.size() / 512);
        AtaCmd cmd = ataCommand(0x92, 0x03, blocks & 0xFF, blocks >> 8, offsetBlocks & 0xFF, offsetBlocks >> 8);
        std::vector<uint8_t> data = chunk;
        return ataOut(h, cmd, data.data(), static_cast<uint32_t>(data.size()));
    }
};

} // namespace

TEST_F(SataLab, IdentifyIsBuiltFromTheLabFields)
{
    DEVICE_HANDLE h = open(kSystemSata);
    uint8_t id[512] = {};
    AtaCmd cmd = ataCommand(0xEC);
    ASSERT_EQ(ataIn(h, cmd, id, sizeof(id)), ST_OK);
    EXPECT_EQ(cmd.command, 0x50) << "returned status register";
    EXPECT_EQ(cmd.features, 0x00) << "returned error register";

    // ataString takes a first word and a number of words, two characters each. The serial number
    // in words 10 to 19 is thus 20 characters, padded with spaces on the right; the model below is
    // 14 characters and 26 spaces, 40 in all.
    EXPECT_EQ(ataString(id, 10, 10), "SYS0001             ");
    EXPECT_EQ(ataString(id, 23, 4), "LS100A01");
    EXPECT_EQ(ataString(id, 27, 20), "Lab System SSD" + std::string(26, ' '));
    EXPECT_EQ(word(id, 108), 0x5002);
    EXPECT_EQ(word(id, 111), 0xB2C3);
    const uint64_t sectors = kLabDriveBytes / 512;
    // Both capacity fields hold the low word first. The sum of the two words covers 32 bits,
    // enough for the size of the lab drives.
    EXPECT_EQ(word(id, 60) | word(id, 61) << 16, sectors);
    EXPECT_EQ(word(id, 100) | word(id, 101) << 16, sectors);
    EXPECT_EQ(word(id, 76) & 0x000E, 0x000E);
    EXPECT_EQ(word(id, 82) & 0x0001, 0x0001);
    EXPECT_EQ(word(id, 169) & 0x0001, 0x0001);
    EXPECT_EQ(word(id, 105), 8);
    // Bits 14 and 5 promise that trimmed sectors read back the same each time, and as zeros.
    // TrimmedRangesReadBackAsZeros holds the model to that promise.
    EXPECT_EQ(word(id, 69) & 0x4020, 0x4020);
    // The low four bits of word 128 are supported (1), enabled (2), locked (4) and frozen (8). The
    // security tests below read them the same way: 0x0003 is enabled but open, 0x0007 is enabled
    // and locked.
    EXPECT_EQ(word(id, 128) & 0x000F, 0x0001) << "security supported, not enabled, not frozen";
    // The signature A5h in the low byte of word 255 says that the high byte is a checksum, which
    // must bring the sum of all 512 bytes to 0.
    EXPECT_EQ(id[510], 0xA5);
    EXPECT_EQ(byteSum(id, 512), 0) << "checksum word 255";

    // A 4096-byte logical sector shows in words 106 and 117-118 and in the capacity.
    DEVICE_HANDLE h4k = open(kSata4k);
    // The first call left status 50h in cmd.command, so the register block has to be built anew.
    cmd = ataCommand(0xEC);
    ASSERT_EQ(ataIn(h4k, cmd, id, sizeof(id)), ST_OK);
    EXPECT_EQ(word(id, 106) & 0x1000, 0x1000);
    // Words 117 and 118 give the logical sector size in 16-bit words, so 2048 stands for 4096
    // bytes.
    EXPECT_EQ(word(id, 117) | word(id, 118) << 16, 2048u);
    EXPECT_EQ(word(id, 100) | word(id, 101) << 16, kLabDriveBytes / 4096);
}

TEST_F(SataLab, RawIdentifyAndSmartFilesAreAnsweredAsGiven)
{
    std::vector<uint8_t> rawId(512), rawSmart(512);
    // The byte values wrap after 255 and the two files start 100 apart, so they differ at every
    // offset and cannot be mistaken for each other. Byte 510 of the identify file is 254 and not
    // A5h, so a sector built from lab fields would show as well.
    std::iota(rawId.begin(), rawId.end(), 0);
    std::iota(rawSmart.begin(), rawSmart.end(), 100);
    lab.write("raw.identify", rawId);
    lab.write("raw.smart", rawSmart);
    const std::string file = lab.write(
        "raw.json",
        R"({"drives":[{"bus":"sata","image":"r.img","sizeBytes":1048576,"identify":"raw.identify","smart":"raw.smart"}]})");
    // The new backend takes the place of the fixture's lab, and the handle list is emptied so that
    // it holds only handles of this one. open(0) then means the single drive in raw.json.
    setBackendForTesting(makeLabBackend(file.c_str()));
    opened.clear();
    DEVICE_HANDLE h = open(0);
    uint8_t buf[512];
    ASSERT_EQ(identify(h, buf), ST_OK);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 512), rawId);
    AtaCmd smart = ataCommand(0xB0, 0xD0, 1, 0, 0x4F, 0xC2);
    ASSERT_EQ(ataIn(h, smart, buf, 512), ST_OK);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 512), rawSmart);
}

TEST_F(SataLab, SmartReadDataIsAPlausibleTable)
{
    // The table has 30 entries of 12 bytes from byte 2 on, with the attribute id first; entry 3
    // starts at byte 38. The result points into the caller's buffer, so it follows the next
    // command's data, and is null when the id is missing. The raw value starts at offset 5 of an
    // entry.
    const auto attribute = [](const uint8_t *smart, uint8_t id) -> const uint8_t * {
        for (int i = 0; i < 30; ++i) {
            if (smart[2 + 12 * i] == id) {
                return smart + 2 + 12 * i;
            }
        }
        return nullptr;
    };
    for (int drive : {kSystemSata, kMakerSata}) {
        SCOPED_TRACE(drive);
        DEVICE_HANDLE h = open(drive);
        uint8_t smart[512] = {};
        AtaCmd cmd = ataCommand(0xB0, 0xD0, 1, 0, 0x4F, 0xC2);
        ASSERT_EQ(ataIn(h, cmd, smart, sizeof(smart)), ST_OK);
        EXPECT_EQ(byteSum(smart, 512), 0);
        for (uint8_t id : {5, 9, 12, 171, 172, 173, 174, 177, 194, 202, 241, 242}) {
            EXPECT_NE(attribute(smart, id), nullptr) << int(id);
        }
        // ASSERT ends the test here when the entry is missing, before the next line reads through
        // the pointer.
        ASSERT_NE(attribute(smart, 194), nullptr);
        EXPECT_EQ(attribute(smart, 194)[5], 35) << "temperature, raw byte 0";
        EXPECT_EQ(attribute(smart, 202)[5], 3) << "percent of life used, raw byte 0";
        const bool maker = drive == kMakerSata;
        // Checked both ways: the maker's drive must carry the mark and the system drive must not.
        EXPECT_EQ(std::memcmp(smart + 403, "TEVLAR", 6) == 0, maker);
        if (maker) {
            EXPECT_EQ(smart[401], '1');
            EXPECT_EQ(smart[400], '3');
        }
        // The wrong signature is not S.M.A.R.T.
        cmd = ataCommand(0xB0, 0xD0, 1, 0, 0x00, 0x00);
        EXPECT_EQ(ataIn(h, cmd, smart, sizeof(smart)), ERR_DEVICE);
    }
}

TEST_F(SataLab, CommandsAnswerLikeADrive)
{
    DEVICE_HANDLE h = open(kSystemSata);
    // write picks ataOut or ataIn; with a length of 0 no data moves in either direction. The cases
    // run in the listed order on one handle.
    struct Case {
        const char *name;
        AtaCmd cmd;
        bool write;
        int expected;
    };
    const Case cases[] = {
        {"flush cache", ataCommand(0xE7), false, ST_OK},
        {"idle immediate", ataCommand(0xE1), false, ST_OK},
        {"standby immediate", ataCommand(0xE0), false, ST_OK},
        {"sleep", ataCommand(0xE6), true, ST_OK},
        {"device reset", ataCommand(0x08), true, ST_OK},
        {"CFA erase sectors", ataCommand(0xC0), false, ERR_DEVICE},
        {"CFA request extended error", ataCommand(0x03), false, ERR_DEVICE},
        {"unknown command", ataCommand(0x7A), false, ERR_DEVICE},
        {"vendor unlock on a drive without the vendor channel",
         ataCommand(0xEF, vendor::kSubcommand, vendor::kUnlockValue), true, ERR_DEVICE},
        {"download microcode without a place to keep it", ataCommand(0x92, 0x03, 1), true, ERR_DEVICE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The call overwrites the registers, so it works on a copy and leaves the const table as
        // it is.
        AtaCmd cmd = c.cmd;
        uint8_t buf[512] = {};
        EXPECT_EQ(c.write ? ataOut(h, cmd, buf, 0) : ataIn(h, cmd, buf, 0), c.expected);
        if (c.expected == ERR_DEVICE) {
            // An abort shows in both registers: status 51h is the good status 50h plus the error
            // bit, and 04h in the error register is the abort bit.
            EXPECT_EQ(cmd.command, kAbortStatus);
            EXPECT_EQ(cmd.features, kAbortError);
        }
    }
}

TEST_F(SataLab, TrimmedRangesReadBackAsZeros)
{
    DEVICE_HANDLE h = open(kSystemSata);
    ASSERT_EQ(writeRaw(h, 0, pattern(64 * 512, 1)), ST_OK);

    // Two ranges: sectors 8-15 and 40-41.
    std::vector<uint8_t> ranges(512, 0);
    // Each range takes 8 bytes, low byte first: six bytes of starting sector, then two of sector
    // count. Bytes 0 and 6 give 8 sectors from 8 on, bytes 8 and 14 give 2 sectors from 40 on. The
    // remaining entries have a count of 0 and trim nothing.
    ranges[0] = 8;
    ranges[6] = 8;
    ranges[8] = 40;
    ranges[14] = 2;
    AtaCmd cmd = ataCommand(0x06, 0x01, 1);
    ASSERT_EQ(ataOut(h, cmd, ranges.data(), 512), ST_OK);

    const std::vector<uint8_t> after = readRaw(h, 0, 64 * 512);
    const std::vector<uint8_t> before = pattern(64 * 512, 1);
    for (uint32_t sector = 0; sector < 64; ++sector) {
        const bool trimmed = (sector >= 8 && sector < 16) || sector == 40 || sector == 41;
        const std::vector<uint8_t> got(after.begin() + sector * 512, after.begin() + (sector + 1) * 512);
        const std::vector<uint8_t> old(before.begin() + sector * 512, before.begin() + (sector + 1) * 512);
        EXPECT_EQ(got, trimmed ? std::vector<uint8_t>(512, 0) : old) << "sector " << sector;
    }

    // A range past the end aborts and trims nothing, not even the good range before it.
    ASSERT_EQ(writeRaw(h, 8, pattern(512, 9)), ST_OK);
    std::vector<uint8_t> bad(512, 0);
    bad[0] = 8;
    bad[6] = 1;
    // The second range starts at the last sector and is 2 long, so it runs one sector past the
    // end. The loop stores its 48-bit start low byte first.
    const uint64_t last = kLabDriveBytes / 512 - 1;
    for (int i = 0; i < 6; ++i) {
        bad[8 + i] = static_cast<uint8_t>(last >> (8 * i));
    }
    bad[14] = 2;
    cmd = ataCommand(0x06, 0x01, 1);
    EXPECT_EQ(ataOut(h, cmd, bad.data(), 512), ERR_DEVICE);
    // The first range is valid by itself, so its data survives only if the whole list is checked
    // before anything is trimmed.
    EXPECT_EQ(readRaw(h, 8, 512), pattern(512, 9));
}

// The ATA security rules: only a user password enables security; the master password alone
// leaves it disabled, and SECURITY ERASE UNIT is refused while security is disabled.
TEST_F(SataLab, MasterPasswordAloneLeavesSecurityDisabledAndTheEraseRefused)
{
    DEVICE_HANDLE h = open(kSystemSata);
    ASSERT_EQ(writeRaw(h, 0, pattern(8192, 3)), ST_OK);
    const std::vector<uint8_t> master = securityBlock(true, "");
    uint8_t id[512];
    ASSERT_EQ(security(h, 0xF1, master), ST_OK);
    ASSERT_EQ(identify(h, id), ST_OK);
    EXPECT_EQ(word(id, 128) & 0x000F, 0x0001) << "supported, still disabled";
    EXPECT_EQ(word(id, 85) & 0x0002, 0);
    // With the prepare accepted, the refusal of the erase below comes from security being disabled
    // and not from a missing prepare.
    AtaCmd prepare = ataCommand(0xF3);
    ASSERT_EQ(ataOut(h, prepare, nullptr, 0), ST_OK);
    EXPECT_EQ(security(h, 0xF4, master), ERR_DEVICE);
    EXPECT_EQ(readRaw(h, 0, 8192), pattern(8192, 3));
}

TEST_F(SataLab, SecurityEraseWithTheUserPasswordZeroesTheImageAndDisablesSecurity)
{
    DEVICE_HANDLE h = open(kSystemSata);
    ASSERT_EQ(writeRaw(h, 0, pattern(8192, 3)), ST_OK);
    // 16 sectors of 512 bytes are the last 8192 bytes of the drive. With data at both ends, the
    // later checks show that the erase reaches from the first sector to the last.
    ASSERT_EQ(writeRaw(h, kLabDriveBytes / 512 - 16, pattern(8192, 4)), ST_OK);
    const std::vector<uint8_t> user = securityBlock(false, "");
    uint8_t id[512];

    ASSERT_EQ(security(h, 0xF1, user), ST_OK);
    ASSERT_EQ(identify(h, id), ST_OK);
    EXPECT_EQ(word(id, 128) & 0x000F, 0x0003) << "enabled, not locked, after the user password";
    EXPECT_EQ(word(id, 85) & 0x0002, 0x0002);

    // Wrong password, then erase without prepare: both abort and nothing is erased.
    AtaCmd prepare = ataCommand(0xF3);
    ASSERT_EQ(ataOut(h, prepare, nullptr, 0), ST_OK);
    EXPECT_EQ(security(h, 0xF4, securityBlock(false, "wrong")), ERR_DEVICE);
    // The password is right this time, so the refusal can only come from the missing prepare.
    EXPECT_EQ(security(h, 0xF4, user), ERR_DEVICE) << "the failed erase used up the prepare";
    prepare = ataCommand(0xF3);
    ASSERT_EQ(ataOut(h, prepare, nullptr, 0), ST_OK);
    AtaCmd flush = ataCommand(0xE7);
    ASSERT_EQ(ataIn(h, flush, nullptr, 0), ST_OK);
    EXPECT_EQ(security(h, 0xF4, user), ERR_DEVICE) << "a command between prepare and erase cancels it";
    EXPECT_EQ(readRaw(h, 0, 8192), pattern(8192, 3));

    prepare = ataCommand(0xF3);
    ASSERT_EQ(ataOut(h, prepare, nullptr, 0), ST_OK);
    // The prepare comes directly before this erase and the password matches. Success both zeroes
    // the data and removes the user password, which is why the last erase in this test is refused.
    ASSERT_EQ(security(h, 0xF4, user), ST_OK);
    EXPECT_TRUE(allZero(readRaw(h, 0, 8192)));
    EXPECT_TRUE(allZero(readRaw(h, kLabDriveBytes / 512 - 16, 8192)));
    ASSERT_EQ(identify(h, id), ST_OK);
    EXPECT_EQ(word(id, 128) & 0x000F, 0x0001) << "disabled after the erase";

    // Security is off: a second erase has no password to match.
    prepare = ataCommand(0xF3);
    ASSERT_EQ(ataOut(h, prepare, nullptr, 0), ST_OK);
    EXPECT_EQ(security(h, 0xF4, user), ERR_DEVICE);
}

// The passwords outlast the process, as they outlast a power cycle: a drive whose user password is
// set comes up locked; an erase leaves none set for the next start.
TEST_F(SataLab, SecurityStateSurvivesARestart)
{
    // Stands in for a power cycle. Handles are closed before their backend is replaced, and the
    // new backend starts from the same lab file, so the security state it shows must come from
    // storage. Handles from before are no longer valid; the caller has to open the drive again.
    const auto restart = [this]() {
        // The range is evaluated before the loop variable exists, so it means the fixture's list;
        // the variable hides that name only inside the body.
        for (DEVICE_HANDLE opened : opened) {
            os_closehandle(opened, nullptr);
        }
        opened.clear();
        setBackendForTesting(makeLabBackend(labFile.c_str()));
    };
    DEVICE_HANDLE h = open(kMakerSata);
    ASSERT_EQ(writeRaw(h, 0, pattern(512, 6)), ST_OK);
    const std::vector<uint8_t> user = securityBlock(false, "secret");
    ASSERT_EQ(security(h, 0xF1, user), ST_OK);
    restart();
    h = open(kMakerSata);
    uint8_t id[512];
    ASSERT_EQ(identify(h, id), ST_OK);
    EXPECT_EQ(word(id, 128) & 0x000F, 0x0007) << "enabled and locked after the restart";
    EXPECT_EQ(security(h, 0xF1, securityBlock(false, "new")), ERR_DEVICE) << "locked";
    // Even the right password does not disable security while the drive is locked.
    EXPECT_EQ(security(h, 0xF6, user), ERR_DEVICE) << "locked";

    // A locked drive may still be erased with its password.
    AtaCmd prepare = ataCommand(0xF3);
    ASSERT_EQ(ataOut(h, prepare, nullptr, 0), ST_OK);
    ASSERT_EQ(security(h, 0xF4, user), ST_OK);
    EXPECT_TRUE(allZero(readRaw(h, 0, 512)));
    restart();
    h = open(kMakerSata);
    ASSERT_EQ(identify(h, id), ST_OK);
    EXPECT_EQ(word(id, 128) & 0x000F, 0x0001) << "no password left after the erase";
}

TEST_F(SataLab, SecurityUnlockAndDisableCheckThePassword)
{
    DEVICE_HANDLE h = open(kMakerSata);
    const std::vector<uint8_t> user = securityBlock(false, "secret");
    EXPECT_EQ(security(h, 0xF2, user), ERR_DEVICE) << "nothing to unlock before a password is set";
    ASSERT_EQ(security(h, 0xF1, user), ST_OK);
    EXPECT_EQ(security(h, 0xF2, securityBlock(false, "other")), ERR_DEVICE);
    // Bit 0 of the block decides which stored password is compared, so the user password's text is
    // no help when sent as the master password.
    EXPECT_EQ(security(h, 0xF2, securityBlock(true, "secret")), ERR_DEVICE) << "no master password was set";
    // The drive is enabled but not locked in the session that set the password, and an unlock with
    // the right password is still accepted.
    EXPECT_EQ(security(h, 0xF2, user), ST_OK);
    EXPECT_EQ(security(h, 0xF6, securityBlock(false, "other")), ERR_DEVICE);
    EXPECT_EQ(security(h, 0xF6, user), ST_OK);
    uint8_t id[512];
    ASSERT_EQ(identify(h, id), ST_OK);
    EXPECT_EQ(word(id, 128) & 0x0002, 0);
}

TEST_F(SataLab, FrozenSecurityAbortsEverySecurityCommand)
{
    DEVICE_HANDLE h = open(kFrozenSata);
    ASSERT_EQ(writeRaw(h, 0, pattern(512, 5)), ST_OK);
    uint8_t id[512];
    ASSERT_EQ(identify(h, id), ST_OK);
    EXPECT_EQ(word(id, 128) & 0x0008, 0x0008);
    const std::vector<uint8_t> master = securityBlock(true, "");
    EXPECT_EQ(security(h, 0xF1, master), ERR_DEVICE);
    EXPECT_EQ(security(h, 0xF2, master), ERR_DEVICE);
    AtaCmd prepare = ataCommand(0xF3);
    // Freezing covers the prepare too, although it carries no password and changes no data.
    EXPECT_EQ(ataOut(h, prepare, nullptr, 0), ERR_DEVICE);
    EXPECT_EQ(security(h, 0xF4, master), ERR_DEVICE);
    EXPECT_EQ(readRaw(h, 0, 512), pattern(512, 5));

    // SECURITY FREEZE LOCK freezes a drive that was not.
    DEVICE_HANDLE other = open(kMakerSata);
    // The same F1h block is accepted on a drive that is not frozen, as the master password test
    // shows, so the refusal after this command is the work of the freeze.
    AtaCmd freeze = ataCommand(0xF5);
    ASSERT_EQ(ataOut(other, freeze, nullptr, 0), ST_OK);
    EXPECT_EQ(security(other, 0xF1, master), ERR_DEVICE);
}

TEST_F(SataLab, MicrocodeChunksInOrderAreStored)
{
    DEVICE_HANDLE h = open(kMakerSata);
    const std::vector<uint8_t> image = pattern(18 * 512, 11);
    const auto chunk = [&](uint32_t first, uint32_t blocks) {
        return std::vector<uint8_t>(image.begin() + first * 512, image.begin() + (first + blocks) * 512);
    };
    // Each offset is the number of blocks already sent: 0, then 8, then 16, with the last 2 blocks
    // completing the 18.
    ASSERT_EQ(microcode(h, 0, chunk(0, 8)), ST_OK);
    ASSERT_EQ(microcode(h, 8, chunk(8, 8)), ST_OK);
    ASSERT_EQ(microcode(h, 16, chunk(16, 2)), ST_OK);
    EXPECT_EQ(lab.read("d1.microcode"), image);

    // A new download starts over: the file holds exactly the blocks of the latest one.
    ASSERT_EQ(microcode(h, 0, chunk(0, 1)), ST_OK);
    EXPECT_EQ(lab.read("d1.microcode"), chunk(0, 1));
}

TEST_F(SataLab, MicrocodeOutOfOrderAbortsAndDiscards)
{
    DEVICE_HANDLE h = open(kMakerSata);
    const std::vector<uint8_t> block = pattern(512, 12);
    EXPECT_EQ(microcode(h, 8, pattern(4096, 1)), ERR_DEVICE) << "a download starts at offset 0";

    ASSERT_EQ(microcode(h, 0, pattern(4096, 1)), ST_OK);
    // 4096 bytes are 8 blocks, so the next chunk has to start at 8, and 9 leaves one block out.
    EXPECT_EQ(microcode(h, 9, block), ERR_DEVICE) << "a gap";
    EXPECT_TRUE(lab.read("d1.microcode").empty()) << "the broken download is discarded";
    // Offset 8 would have continued the download before the gap; now that it is discarded, offset
    // 0 is the one way to go on.
    EXPECT_EQ(microcode(h, 8, block), ERR_DEVICE) << "and not continued";

    ASSERT_EQ(microcode(h, 0, pattern(4096, 1)), ST_OK);
    // One block at offset 8 is the right continuation, which leaves mode 07h as the reason for the
    // refusal.
    AtaCmd otherMode = ataCommand(0x92, 0x07, 1, 0, 8, 0);
    std::vector<uint8_t> data = block;
    EXPECT_EQ(ataOut(h, otherMode, data.data(), 512), ERR_DEVICE) << "only mode 03h is offered";
    AtaCmd shortData = ataCommand(0x92, 0x03, 2, 0, 8, 0);
    EXPECT_EQ(ataOut(h, shortData, data.data(), 512), ERR_DEVICE) << "two blocks announced, one sent";
}

TEST_F(SataLab, VendorChannelAnswersLogSizeLogAndInformationBlock)
{
    DEVICE_HANDLE h = open(kMakerSata);
    // The EEh filler is neither zero nor part of an expected answer prefix, so zeros found later
    // were written by the drive.
    std::vector<uint8_t> answer(4096, 0xEE);
    const std::vector<uint8_t> sizeRequest = {0xFF, 0xE5, 0x23};
    EXPECT_EQ(vendorRead(h, sizeRequest, answer.data(), 1), ERR_DEVICE) << "vendor mode is off";

    ASSERT_EQ(vendorModeOn(h), ST_OK);
    ASSERT_EQ(vendorRead(h, sizeRequest, answer.data(), 1), ST_OK);
    const std::vector<uint8_t> sizeAnswer = {0x00, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + 8), sizeAnswer);
    EXPECT_TRUE(allZero(std::vector<uint8_t>(answer.begin() + 8, answer.begin() + 512)));

    // The log from byte offset 16000: 384 bytes of log, then zeros past its end.
    const std::vector<uint8_t> logRequest = {0xFF, 0xE5, 0x22, 0x00, 0x00, 0x3E, 0x80};
    ASSERT_EQ(vendorRead(h, logRequest, answer.data(), 2), ST_OK);
    const std::vector<uint8_t> log = makerLog();
    EXPECT_TRUE(std::equal(log.begin() + 16000, log.end(), answer.begin()));
    // Two sectors are 1024 bytes, so after the 384 bytes of log the other 640 must be zeros.
    EXPECT_TRUE(allZero(std::vector<uint8_t>(answer.begin() + 384, answer.begin() + 1024)));

    const std::vector<uint8_t> infoRequest = {0xFF, 0xE5, 0x86, 0x03, 0, 0, 0, 0};
    // 8 sectors fill the whole 4096-byte buffer, so the next line can compare it as one piece.
    ASSERT_EQ(vendorRead(h, infoRequest, answer.data(), 8), ST_OK);
    EXPECT_EQ(answer, makerInfoBlock());

    // Wrong signature, a data phase without a command block, an unknown vendor command.
    AtaCmd wrongSignature = ataCommand(0x86, 0, 1, 0x23, 0x00, 0x00);
    EXPECT_EQ(ataIn(h, wrongSignature, answer.data(), 512), ERR_DEVICE);
    // The signature is right, but no command block was written since the last answered request, so
    // there is nothing to answer.
    AtaCmd noBlock = ataCommand(0x86, 0, 1, 0x23, vendor::kSignatureMid, vendor::kSignatureHigh);
    EXPECT_EQ(ataIn(h, noBlock, answer.data(), 512), ERR_DEVICE);
    EXPECT_EQ(vendorRead(h, {0xFF, 0xE5, 0x99}, answer.data(), 1), ERR_DEVICE);

    // A device reset leaves vendor mode.
    AtaCmd reset = ataCommand(0x08);
    ASSERT_EQ(ataOut(h, reset, nullptr, 0), ST_OK);
    // The same request was answered before the reset, so the refusal shows that the mode is gone.
    EXPECT_EQ(vendorRead(h, sizeRequest, answer.data(), 1), ERR_DEVICE);
}

TEST_F(SataLab, FailCommandsAbortTheNamedCommand)
{
    DEVICE_HANDLE h = open(kFrozenSata); // fails "ata:B0"
    uint8_t buf[512];
    AtaCmd smart = ataCommand(0xB0, 0xD0, 1, 0, 0x4F, 0xC2);
    EXPECT_EQ(ataIn(h, smart, buf, 512), ERR_DEVICE);
    EXPECT_EQ(smart.command, kAbortStatus);
    // The fault is tied to one command code, so IDENTIFY (ECh) still works on the same handle.
    EXPECT_EQ(identify(h, buf), ST_OK);
}
