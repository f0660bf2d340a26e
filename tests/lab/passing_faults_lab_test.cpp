// SPDX-License-Identifier: GPL-3.0-or-later
// Passing faults of the lab: a sector, a command, a flush or a partition-table reload that fails a
// given number of times and then succeeds, while the lasting faults beside them keep failing.
#include <functional>

#include "lab/lab_drives.h"
#include "platform/sim/lab.h"

using namespace ostra;
using namespace ostra::testing;

namespace {

// Checks that a lab fault with a count fails exactly that many calls and then lets the operation
// through. The fixture writes a lab of two drives, one SATA and one NVMe, and opens both. A table
// of calls is then repeated by failuresBeforeSuccess until each succeeds. The counters live in the
// lab and are shared by all cases, so one case can use up a fault that a later one would otherwise
// meet, and the order of the table matters.
constexpr uint64_t kDriveBytes = 1u << 20;

// The lab file as JSON, with the drive size spliced in; 1 MiB is 2048 sectors of 512 bytes. Sector
// 100 of drive 0 is a lasting fault, set beside the counted ones for contrast.
std::string passingFaultsLab()
{
    const std::string size = std::to_string(kDriveBytes);
    return R"({"systemDisk":0,"drives":[
        {"number":0,"bus":"sata","image":"d0.img","sizeBytes":)" +
           size + R"(,"faults":{
            "readErrorSectors":[100],
            "passingReadErrors":[{"sector":8,"times":2}],
            "passingWriteErrors":[{"sector":16,"times":1}],
            "passingFailCommands":[{"command":"ata:EC","times":3},{"command":"scsi:A1","times":1}],
            "flushFailures":2,"reloadFailures":1}},
        {"number":1,"bus":"nvme","image":"d1.img","sizeBytes":)" +
           size + R"(,"faults":{
            "passingReadErrors":[{"sector":4,"times":1}],
            "passingFailCommands":[{"command":"nvme-admin:06","times":2},{"command":"nvme-io:01","times":1}]}}]})";
}

class PassingFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string file = lab.write("lab.json", passingFaultsLab());
        setBackendForTesting(makeLabBackend(file.c_str()));
        // A mistake in the JSON is reported here with its message, before it can show up as a
        // puzzling failure to open a drive.
        ASSERT_EQ(lab::loadError(), "");
        ASSERT_EQ(os_openhandle("\\\\.\\PHYSICALDRIVE0", &sata, &slot), ST_OK);
        ASSERT_EQ(os_openhandle("\\\\.\\PHYSICALDRIVE1", &nvme, &slot), ST_OK);
    }
    void TearDown() override
    {
        // The handles belong to the lab backend, so they are closed before it is taken away.
        os_closehandle(sata, nullptr);
        os_closehandle(nvme, nullptr);
        setBackendForTesting(nullptr);
    }

    // Returns the status alone and drops the data. On failure the system's error number is left in
    // slot.
    int readRaw(DEVICE_HANDLE h, uint64_t sector, uint32_t len = 512)
    {
        AlignedBuffer buf(len);
        uint32_t got = 0;
        return os_readdiskfile(h, &slot, sector, buf.get(), len, &got);
    }
    int writeRaw(DEVICE_HANDLE h, uint64_t sector, uint32_t len = 512)
    {
        AlignedBuffer buf(len);
        uint32_t written = 0;
        return os_writediskfile(h, &slot, sector, buf.get(), len, &written);
    }

    TempLab lab;
    DEVICE_HANDLE sata = OSTRA_INVALID_HANDLE;
    DEVICE_HANDLE nvme = OSTRA_INVALID_HANDLE;
    uint32_t slot = 0;
};

// The number of failed calls before the first success; -1 when ten calls all fail.
int failuresBeforeSuccess(const std::function<int()> &call)
{
    // The loop stops at the first success, so a fault of 2 takes three calls and returns 2. A
    // lasting fault, or one with a count of 10 or more, gives -1.
    for (int failures = 0; failures < 10; ++failures) {
        if (call() == ST_OK) {
            return failures;
        }
    }
    return -1;
}

} // namespace

TEST_F(PassingFaults, EachFailsItsCountThenSucceeds)
{
    std::vector<uint8_t> identify(512);
    std::vector<uint8_t> nvmeIdentify(4096);
    struct Case {
        const char *name;
        std::function<int()> call;
        int failures;
    };
    const Case cases[] = {
        {"raw read over the faulty sector", [&] { return readRaw(sata, 0, 8 * 512 + 512); }, 2},
        {"raw read of the faulty sector", [&] { return readRaw(sata, 8); }, 0}, // used up above
        {"raw write of the faulty sector", [&] { return writeRaw(sata, 16); }, 1},
        {"raw read of another sector", [&] { return readRaw(sata, 9); }, 0},
        {"ATA IDENTIFY DEVICE",
         [&] {
             // Built inside the call because the registers are overwritten by the answer, and each
             // repeat needs a fresh command.
             AtaCmd cmd = ataCommand(0xEC);
             return os_readatacommand(sata, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), identify.data(), 512);
         },
         3},
        {"SCSI ATA PASS-THROUGH (12) of IDENTIFY DEVICE", // the ATA command's failures are used up above
         [&] {
             ScsiCommand cmd{};
             // The outer opcode A1h has a fault of its own, while byte 9 carries the ATA command
             // ECh. With the three ECh failures already spent, the one failure left is that of
             // A1h. Moved ahead of the ATA case, this case would count differently.
             const uint8_t cdb[12] = {0xA1, 0x08, 0x0E, 0, 1, 0, 0, 0, 0xE0, 0xEC, 0, 0};
             std::memcpy(cmd.cdb, cdb, sizeof(cdb));
             return os_readscsicommand(sata, &slot, kCommandTimeoutSec, &cmd, 12, identify.data(), 512);
         },
         1},
        {"cache flush", [&] { return ostra_flush_disk(sata); }, 2},
        {"partition-table reload", [&] { return ostra_reload_partition_table(sata); }, 1},
        {"NVMe identify",
         [&] {
             const NvmeCmd cmd = nvmeCommand(0x06, 0, 1);
             return os_adminnvmecommand(nvme, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), nvmeIdentify.data(), 4096,
                                        0, 0);
         },
         2},
        {"NVMe write",
         [&] {
             AlignedBuffer buf(512);
             // Block 40 has no fault of its own, so the one failure comes from the write command's
             // code.
             const NvmeCmd cmd = nvmeCommand(0x01, 1, 40);
             return os_ionvmecommand(nvme, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), buf.get(), 512);
         },
         1},
        {"NVMe read of the faulty sector",
         [&] {
             AlignedBuffer buf(512);
             // Here it is the other way round: no fault names the read command, and the failure
             // belongs to sector 4.
             const NvmeCmd cmd = nvmeCommand(0x02, 1, 4);
             return os_ionvmecommand(nvme, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), buf.get(), 512);
         },
         1},
    };
    ::testing::internal::CaptureStderr(); // the library's error lines
    for (const auto &c : cases) {
        EXPECT_EQ(failuresBeforeSuccess(c.call), c.failures) << c.name;
    }
    // Used up, each passing fault stays passed; the lasting fault beside them still fails.
    EXPECT_EQ(readRaw(sata, 8), ST_OK);
    EXPECT_EQ(ostra_flush_disk(sata), ST_OK);
    // slot is checked next, so this must stay the last call that writes to it.
    EXPECT_EQ(readRaw(sata, 100), ERR_READ);
    EXPECT_EQ(slot, static_cast<uint32_t>(EIO));
    ::testing::internal::GetCapturedStderr();
}
