// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's drive list, system disk, volumes, bus types and handles, and the demo lab of make-lab.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "lab/lab_drives.h"
#include "platform/enumeration.h"
#include "platform/sim/lab.h"

using namespace ostra;
using namespace ostra::testing;

using LabEnumeration = LabTest;

// Asks backend() directly, so a failure here lies in the lab's own answers and not in the exports
// that the later tests go through.
TEST_F(LabEnumeration, DrivesSystemDiskVolumesAndBuses)
{
    const std::vector<DiskEntry> disks = backend().listDisks();
    ASSERT_EQ(disks.size(), 12u);
    // The index doubles as the drive number: the lab's drives run from 0 to 11 without a gap,
    // which makes 12 the first number that no drive has.
    for (size_t i = 0; i < disks.size(); ++i) {
        EXPECT_EQ(disks[i].number, static_cast<int>(i));
        EXPECT_EQ(disks[i].path, path(static_cast<int>(i)));
        EXPECT_EQ(disks[i].sizeBytes, kLabDriveBytes);
    }
    // The loop compares with the path() helper only; this literal pins the spelling itself.
    EXPECT_EQ(disks[3].path, "\\\\.\\PHYSICALDRIVE3");

    int system = -1;
    EXPECT_EQ(backend().systemDisk(&system), ST_OK);
    EXPECT_EQ(system, 0);
    EXPECT_EQ(lab::systemPartition(), 2);
    EXPECT_TRUE(lab::isLabBackend());

    std::vector<VolumeEntry> volumes;
    ASSERT_EQ(backend().volumes(kSystemSata, volumes), ST_OK);
    ASSERT_EQ(volumes.size(), 2u);
    // Mount points come back with links resolved, so the expected folder must be canonical too, or
    // a temporary folder reached through a link would differ in text.
    const std::string dir = std::filesystem::canonical(lab.dir()).string();
    EXPECT_EQ(volumes[0].name, "sda1");
    EXPECT_EQ(volumes[0].mountPoint, dir + "/mnt/sda1");
    EXPECT_EQ(volumes[0].totalBytes, 1000000u);
    EXPECT_EQ(volumes[0].freeBytes, 500000u);
    EXPECT_EQ(volumes[0].availableBytes, 500000u);
    EXPECT_EQ(volumes[1].name, "sda2");
    // The vector still holds the system disk's two entries, so an empty result shows that the call
    // clears it. A drive number that isn't listed (25) is answered the same way, with ST_OK and no
    // volumes.
    ASSERT_EQ(backend().volumes(kNvme, volumes), ST_OK);
    EXPECT_TRUE(volumes.empty());
    ASSERT_EQ(backend().volumes(25, volumes), ST_OK);
    EXPECT_TRUE(volumes.empty());

    const struct {
        int drive;
        // Both bridged drives are plain Usb at this level. Telling SATA from NVMe behind a bridge
        // takes a probe, which BusTypeProbeBufferLength covers.
        StorageBus bus;
    } buses[] = {{kSystemSata, StorageBus::Sata},
                 {kUsbSata, StorageBus::Usb},
                 {kUsbNvme, StorageBus::Usb},
                 {kNvme, StorageBus::Nvme},
                 {kOtherFaulty, StorageBus::Other}};
    for (const auto &b : buses) {
        StorageBus bus = StorageBus::Other;
        int osError = 0;
        EXPECT_EQ(backend().storageBus(path(b.drive).c_str(), &bus, &osError), ST_OK);
        EXPECT_EQ(bus, b.bus) << b.drive;
    }
    // Only the lab's own names are accepted: 12 is one past the last drive, and a native path is
    // refused even if the machine running the test has such a disk.
    StorageBus bus = StorageBus::Sata;
    int osError = 0;
    EXPECT_EQ(backend().storageBus("\\\\.\\PHYSICALDRIVE12", &bus, &osError), ERR_OPEN);
    EXPECT_EQ(osError, ENOENT);
    EXPECT_EQ(backend().storageBus("/dev/sda", &bus, &osError), ERR_OPEN);

    // A width of 0 covers both a drive that isn't NVMe and a number that isn't listed, so a caller
    // can't tell the two apart.
    EXPECT_EQ(backend().pcieLinkWidth(kNvme), 4);
    EXPECT_EQ(backend().pcieLinkWidth(kSystemSata), 0);
    EXPECT_EQ(backend().pcieLinkWidth(25), 0);
}

// A lab drive goes by its lab name and has no stable name; the export's arguments are checked
// before anything is written.
TEST_F(LabEnumeration, StableNameExport)
{
    // Filled beforehand, so that the empty string below proves a terminator was written and not
    // merely that the buffer started out empty.
    char name[64] = "unchanged";
    ASSERT_EQ(ostra_get_stable_name(path(kNvme).c_str(), name, sizeof name), ST_OK);
    EXPECT_STREQ(name, "");
    const struct {
        const char *path;
        bool nullName;
        int len;
        int status;
    } cases[] = {
        {nullptr, false, 64, ERR_NULL_ARG},
        {"\\\\.\\PHYSICALDRIVE2", true, 64, ERR_NULL_ARG},
        {"\\\\.\\PHYSICALDRIVE2", false, 0, ERR_BUFFER_SIZE},
        {"\\\\.\\PHYSICALDRIVE2", false, -1, ERR_BUFFER_SIZE},
    };
    for (const auto &c : cases) {
        // Refilled for each row, so a write in one case can't show up as a failure of the next.
        std::strcpy(name, "unchanged");
        EXPECT_EQ(ostra_get_stable_name(c.path, c.nullName ? nullptr : name, c.len), c.status) << c.len;
        EXPECT_STREQ(name, "unchanged");
    }
}

TEST_F(LabEnumeration, SystemDiskAndVolumeMountPoints)
{
    int system = -1;
    EXPECT_EQ(ostra_get_system_disk_number(&system), ST_OK);
    EXPECT_EQ(system, kSystemSata);
    EXPECT_EQ(ostra_get_system_disk_number(nullptr), ERR_NULL_ARG);

    // mountDir resolved against the lab file's folder.
    const std::string sda1 = std::filesystem::canonical(lab.dir()).string() + "/mnt/sda1";
    // The length has to cover the terminating null: a path of 20 characters fits in 21 bytes, and
    // 20 gives ERR_BUFFER_SIZE instead of a cut path.
    const int fits = static_cast<int>(sda1.size()) + 1;
    struct Case {
        int drive;
        const char *volume;
        int len;
        int status;
        std::string path; // written on success only
    };
    // Volume names are matched exactly, case included, and only among the volumes of the given
    // drive. An unknown name and an unknown drive both end in ERR_NOT_SUPPORTED.
    const Case cases[] = {
        {kSystemSata, "sda1", 4096, ST_OK, sda1},
        {kSystemSata, "sda2", 4096, ST_OK, std::filesystem::canonical(lab.dir()).string() + "/mnt/sda2"},
        {kSystemSata, "sda1", fits, ST_OK, sda1},
        {kSystemSata, "sda1", fits - 1, ERR_BUFFER_SIZE, ""},
        {kSystemSata, "sda1", 0, ERR_BUFFER_SIZE, ""},
        {kSystemSata, "sda1", -1, ERR_BUFFER_SIZE, ""},
        {kSystemSata, "sda3", 4096, ERR_NOT_SUPPORTED, ""},
        {kSystemSata, "SDA1", 4096, ERR_NOT_SUPPORTED, ""},
        {kSystemSata, "", 4096, ERR_NOT_SUPPORTED, ""},
        {kNvme, "sda1", 4096, ERR_NOT_SUPPORTED, ""},
        {25, "sda1", 4096, ERR_NOT_SUPPORTED, ""},
        {kSystemSata, nullptr, 4096, ERR_NULL_ARG, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.drive) + " " + (c.volume != nullptr ? c.volume : "(null)") + " " +
                     std::to_string(c.len));
        // The buffer is 16 bytes longer than the largest len passed, so a write past the end lands
        // in bytes that are checked.
        std::vector<char> path(4096 + 16, '#');
        EXPECT_EQ(ostra_get_volume_mountpoint(c.drive, c.volume, path.data(), c.len), c.status);
        if (c.status == ST_OK) {
            EXPECT_EQ(std::string(path.data()), c.path);
        } else {
            EXPECT_EQ(path[0], '#');
        }
        // On success everything after the terminator must still be '#', which rules out padding
        // the rest of the buffer; on failure the count is 0 and the whole buffer is checked.
        const size_t written = c.status == ST_OK ? c.path.size() + 1 : 0;
        EXPECT_TRUE(std::all_of(path.begin() + static_cast<std::ptrdiff_t>(written), path.end(),
                                [](char ch) { return ch == '#'; }));
    }
    EXPECT_EQ(ostra_get_volume_mountpoint(kSystemSata, "sda1", nullptr, 4096), ERR_NULL_ARG);
}

// A lab file without systemDisk is a machine whose root file system lies on no listed drive, as
// the native backend reports it: every drive is listed, with and without the system disk, no
// system disk is named, and nothing is said on the error channel.
TEST(LabSystemDisk, WithoutSystemDiskEveryDriveIsListed)
{
    TempLab lab;
    // The numbers 0 and 3 leave a gap on purpose: all[1] must be drive 3, as the exported list is
    // packed by position and not indexed by drive number.
    const std::string file = lab.write("lab.json", R"({"drives":[
        {"number":0,"bus":"sata","image":"d0.img","sizeBytes":1048576},
        {"number":3,"bus":"nvme","image":"d3.img","sizeBytes":1048576}]})");
    ::testing::internal::CaptureStderr();
    setBackendForTesting(makeLabBackend(file.c_str()));
    // Comes after the new backend is set and before the first query, so that a system disk found
    // in an earlier test can't answer for this lab.
    resetSystemDiskForTesting();
    // 77 is no drive of this lab, so finding it unchanged shows that the failing export wrote
    // nothing.
    int number = 77;
    const int exportStatus = ostra_get_system_disk_number(&number);
    DiskInfo all[OSTRA_MAX_DISKS];
    DiskInfo withoutSys[OSTRA_MAX_DISKS];
    int count = -1;
    int countWithoutSys = -1;
    const int listStatus = ostra_get_alldiskinfo(&count, all);
    const int withoutSysStatus = ostra_get_alldiskinfo_withoutsys(&countWithoutSys, withoutSys);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The results are collected first and checked only after the backend is put back: a failed
    // ASSERT leaves the test at once and would otherwise leave this lab in place for the tests
    // that follow.
    setBackendForTesting(nullptr);

    EXPECT_EQ(exportStatus, ERR_NOT_SUPPORTED);
    EXPECT_EQ(number, 77);
    ASSERT_EQ(listStatus, ST_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(all[0].diskNumber, 0);
    EXPECT_EQ(all[1].diskNumber, 3);
    ASSERT_EQ(withoutSysStatus, ST_OK);
    // With no system disk known there is nothing to leave out, so both lists hold two drives.
    EXPECT_EQ(countWithoutSys, 2);
    EXPECT_EQ(err, "");
}

// The probe buffer's length is checked against what the probe writes before the drive sees a
// command: bytes past len stay as they were.
TEST_F(LabEnumeration, BusTypeProbeBufferLength)
{
    struct Case {
        int drive;
        int len;
        int status;
        int busType; // 0: left untouched
        int written; // bytes the answering probe leaves in the buffer
    };
    // Only drives that the descriptor doesn't settle are probed, and only they need room for the
    // answer. For the SATA bridge the limit is exact: 511 is refused and 512 is filled completely.
    const Case cases[] = {
        {kUsbSata, 100, ERR_BUFFER_SIZE, 0, 0},
        {kUsbSata, 511, ERR_BUFFER_SIZE, 0, 0},
        {kUsbSata, 512, ST_OK, BUS_USB2SATA, 512},
        {kUsbNvme, 100, ERR_BUFFER_SIZE, 0, 0},
        {kUsbNvme, 4096, ST_OK, BUS_USB2NVME, 4096},
        {kOtherFaulty, 100, ERR_BUFFER_SIZE, 0, 0},
        {kSystemSata, 100, ST_OK, BUS_SATA, 0}, // known from the descriptor: no probe, buffer untouched
        {kNvme, 100, ST_OK, BUS_NVME, 0},
    };
    constexpr uint8_t kGuard = 0xA5;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.drive) + " len " + std::to_string(c.len));
        const DEVICE_HANDLE h = open(c.drive);
        // 512 bytes longer than the largest len, so that a probe writing too much changes guard
        // bytes instead of other memory.
        std::vector<uint8_t> buf(4096 + 512, kGuard);
        int busType = 0;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ostra_get_bus_type(path(c.drive).c_str(), h, &busType, buf.data(), c.len), c.status);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(busType, c.busType);
        // Looks for the first byte past the expected answer that has changed. If there is none,
        // find_if returns the end and the distance is the full 4608; otherwise a failure prints
        // the offset of the stray write.
        const auto untouched = std::find_if(buf.begin() + c.written, buf.end(), [](uint8_t b) { return b != kGuard; });
        EXPECT_EQ(untouched - buf.begin(), static_cast<std::ptrdiff_t>(buf.size()));
    }
}

TEST_F(LabEnumeration, HandlesAreLabOwned)
{
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
    // Names are compared strictly: a leading zero or lower case must not be read as drive 1, which
    // does exist.
    for (const char *bad : {"\\\\.\\PHYSICALDRIVE12", "\\\\.\\PHYSICALDRIVE01", "\\\\.\\physicaldrive1", "/dev/sda"}) {
        // Cleared before each open, so the ENOENT below comes from this call and not from the
        // previous name.
        slot = 0;
        EXPECT_EQ(os_openhandle(bad, &h, &slot), ERR_OPEN) << bad;
        EXPECT_EQ(slot, static_cast<uint32_t>(ENOENT));
        EXPECT_EQ(h, OSTRA_INVALID_HANDLE);
    }

    // Two opens of one drive give two handles; a closed or made-up handle is refused everywhere.
    DEVICE_HANDLE a = OSTRA_INVALID_HANDLE, b = OSTRA_INVALID_HANDLE;
    ASSERT_EQ(os_openhandle(path(kSystemSata).c_str(), &a, &slot), ST_OK);
    ASSERT_EQ(os_openhandle(path(kSystemSata).c_str(), &b, &slot), ST_OK);
    // The handles must be independent: a is closed twice below, and b still has to close with
    // ST_OK at the end of the test.
    EXPECT_NE(a, b);
    EXPECT_EQ(os_closehandle(a, &slot), ST_OK);
    ASSERT_EQ(os_closehandle(a, &slot), ERR_CLOSE);
    EXPECT_EQ(slot, static_cast<uint32_t>(EBADF));

    // 3 looks like an ordinary file descriptor. Handing it on to the operating system could reach
    // a file the test process has open, so the lab must refuse it by its own records.
    for (DEVICE_HANDLE stale : {a, reinterpret_cast<DEVICE_HANDLE>(intptr_t{3}), OSTRA_INVALID_HANDLE}) {
        uint8_t buf[512] = {};
        AtaCmd cmd = ataCommand(0xEC);
        slot = 0;
        EXPECT_EQ(ataIn(stale, cmd, buf, 512), ERR_IOCTL);
        EXPECT_EQ(slot, static_cast<uint32_t>(EBADF));
        // The same identify command as above, wrapped in a 12-byte ATA pass-through block, so the
        // SCSI route has to check the handle as well.
        EXPECT_EQ(scsiIn(stale, {0xA1, 0x08, 0x0B, 0, 1, 0, 0, 0, 0xE0, 0xEC, 0, 0}, buf, 512), ERR_IOCTL);
        EXPECT_EQ(admin(stale, nvmeCommand(0x06, 0, 1), buf, 512), ERR_IOCTL);
        EXPECT_EQ(io(stale, nvmeCommand(0x02, 1), buf, 512), ERR_IOCTL);
        // Raw disk access reports ERR_READ and ERR_WRITE where the command routes report
        // ERR_IOCTL; the cause in slot is EBADF either way.
        AlignedBuffer raw(512);
        uint32_t bytes = 0;
        EXPECT_EQ(os_readdiskfile(stale, &slot, 0, raw.get(), 512, &bytes), ERR_READ);
        EXPECT_EQ(os_writediskfile(stale, &slot, 0, raw.get(), 512, &bytes), ERR_WRITE);
        EXPECT_EQ(slot, static_cast<uint32_t>(EBADF));
    }
    EXPECT_EQ(os_closehandle(b, &slot), ST_OK);
}

// scripts/make-lab is a POSIX shell script (tests/windows/excluded.txt).
#ifndef _WIN32
TEST(LabDemo, MakeLabWritesALabThatLoads)
{
    // The build names the script of this source tree; a missing script fails the test.
    const std::string script = TARNWELL_MAKE_LAB_SCRIPT;
    ASSERT_TRUE(std::filesystem::is_regular_file(script)) << script;
    TempLab lab;
    // The quotes keep paths with spaces whole, and 2>&1 brings the script's error text into the
    // pipe, where it becomes the message of a failed run.
    const std::string command = "'" + script + "' '" + lab.dir() + "/demo' 2>&1";
    for (int run = 0; run < 2; ++run) { // the second run keeps what the first made
        FILE *pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[4096] = {};
        const bool gotLine = std::fgets(line, sizeof(line), pipe) != nullptr;
        // pclose waits for the script and yields its exit status, so the line has to be read
        // before it. The status is checked ahead of gotLine so that a failing script shows its own
        // message first.
        ASSERT_EQ(WEXITSTATUS(::pclose(pipe)), 0) << line;
        ASSERT_TRUE(gotLine);
        // fgets keeps the newline, hence the \n. As errors share the pipe, a match also shows that
        // nothing was printed before the path.
        const std::string expected = std::filesystem::canonical(lab.dir()).string() + "/demo/lab.json\n";
        EXPECT_EQ(std::string(line), expected);
    }

    const std::string labFile = lab.dir() + "/demo/lab.json";
    ::testing::internal::CaptureStderr();
    setBackendForTesting(makeLabBackend(labFile.c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    const std::vector<DiskEntry> disks = backend().listDisks();
    EXPECT_EQ(disks.size(), 6u);
    int system = -1;
    EXPECT_EQ(backend().systemDisk(&system), ST_OK);
    EXPECT_EQ(system, 0);
    EXPECT_EQ(lab::systemPartition(), 2);

    // Every bus is present once, and every volume's folder exists.
    std::vector<StorageBus> seen;
    for (const auto &d : disks) {
        StorageBus bus = StorageBus::Other;
        int osError = 0;
        ASSERT_EQ(backend().storageBus(d.path.c_str(), &bus, &osError), ST_OK);
        seen.push_back(bus);
        std::vector<VolumeEntry> volumes;
        ASSERT_EQ(backend().volumes(d.number, volumes), ST_OK);
        for (const auto &v : volumes) {
            EXPECT_TRUE(std::filesystem::is_directory(v.mountPoint)) << v.mountPoint;
        }
    }
    // Two, because a SATA and an NVMe drive behind a bridge both count as Usb here.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), StorageBus::Usb), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), StorageBus::Nvme), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), StorageBus::Other), 1);

    // The maker drive answers the vendor channel; the images take little space (the system disk's
    // file systems a few MiB of metadata).
    DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
    uint32_t slot = 0;
    ASSERT_EQ(os_openhandle("\\\\.\\PHYSICALDRIVE1", &h, &slot), ST_OK);
    AtaCmd unlock = ataCommand(0xEF, 0xFA, 0x5A);
    // The vendor command carries no data, hence the null buffer and length 0. The identify that
    // follows shows that the drive still answers ordinary commands afterwards.
    EXPECT_EQ(os_writeatacommand(h, &slot, 30, &unlock, 8, nullptr, 0), ST_OK);
    uint8_t id[512];
    AtaCmd identify = ataCommand(0xEC);
    ASSERT_EQ(os_readatacommand(h, &slot, 30, &identify, 8, id, 512), ST_OK);
    // The model name starts at word 27 of the identify data with two characters to a word, so
    // three words give the six characters of VT-SSD.
    EXPECT_EQ(ataString(id, 27, 3), "VT-SSD");
    // Closed while the lab that issued the handle is still the backend.
    os_closehandle(h, &slot);
    setBackendForTesting(nullptr);

    struct stat st {};
    ASSERT_EQ(::stat((lab.dir() + "/demo/disk0.img").c_str(), &st), 0);
    // st_blocks counts 512-byte units of space really allocated, unlike st_size, which would give
    // a sparse image its full length. The limit of 8 MiB is 16384 such units.
    EXPECT_LT(st.st_blocks * 512, 8 << 20);
}
#endif
