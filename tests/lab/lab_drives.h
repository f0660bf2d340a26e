/* SPDX-License-Identifier: GPL-3.0-or-later */
// The lab the end-to-end tests run on, installed as the process's backend, and short ways to send
// commands to its drives through the device layer.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lab/lab_fixture.h"
#include "platform/backend.h"
#include "platform/osdevice.h"

namespace ostra::testing {

// Drive numbers of the standard test lab.
enum LabDrive {
    // These values are the "number" in the lab file, the n in the image name d<n>.img and the
    // index the enumeration test expects in the drive list, so they must stay consecutive from 0.
    kSystemSata = 0,
    kMakerSata = 1,
    kNvme = 2,
    kUsbSata = 3,
    kUsbNvme = 4,
    kOtherFaulty = 5,
    kFrozenSata = 6,
    kFaultyNvme = 7,
    kSata4k = 8,
    kCopySource = 9,
    kCopyTargetA = 10,
    kCopyTargetB = 11,
};

// 4,194,304 bytes: 8192 sectors of 512 bytes, or 1024 sectors on kSata4k.
constexpr uint64_t kLabDriveBytes = 4u << 20;
constexpr uint32_t kFirmwareLogBytes = 2048 * 8;

inline std::string standardLabJson()
{
    const std::string size = std::to_string(kLabDriveBytes);
    // The extra text is pasted right after sizeBytes, so it must be empty or start with a comma.
    // For example, drive(9, "other", "") gives
    // {"number":9,"bus":"other","image":"d9.img","sizeBytes":4194304}.
    const auto drive = [&](int n, const char *bus, const std::string &extra) {
        return "{\"number\":" + std::to_string(n) + ",\"bus\":\"" + bus + "\",\"image\":\"d" + std::to_string(n) +
               ".img\",\"sizeBytes\":" + size + extra + "}";
    };
    // The volumes stand as sda2, sda1, while the enumeration test expects sda1 first, so it
    // notices a list passed on in file order. The vendor names d1.info and d1.log must match what
    // SetUp writes.
    return "{\"systemDisk\":0,\"systemPartition\":2,\"drives\":[" +
           drive(kSystemSata, "sata",
                 R"(,"model":"Lab System SSD","serial":"SYS0001","firmware":"LS100A01","wwn":"5002538E40A1B2C3",
                    "volumes":[{"name":"sda2","mountDir":"mnt/sda2","totalBytes":3000000,"freeBytes":1000000},
                               {"name":"sda1","mountDir":"mnt/sda1","totalBytes":1000000,"freeBytes":500000}])") +
           "," +
           drive(kMakerSata, "sata",
                 R"(,"model":"VT-SSD 512G","serial":"VT0001","firmware":"Q482A013",
                    "vendor":{"infoBlock":"d1.info","log":"d1.log","microcodeOut":"d1.microcode"})") +
           "," + drive(kNvme, "nvme", R"(,"model":"Lab NVMe","serial":"NV0002","firmware":"LN2","pcieLinkWidth":4)") +
           "," + drive(kUsbSata, "usb-sata", R"(,"model":"Lab USB SATA","serial":"US0003")") + "," +
           drive(kUsbNvme, "usb-nvme", R"(,"model":"Lab USB NVMe","serial":"UN0004")") + "," +
           drive(kOtherFaulty, "other", R"(,"faults":{"readErrorSectors":[10],"writeErrorSectors":[20]})") + "," +
           drive(kFrozenSata, "sata", R"(,"faults":{"securityFrozen":true,"failCommands":["ata:B0","scsi:A1"]})") +
           "," + drive(kFaultyNvme, "nvme", R"(,"faults":{"failCommands":["nvme-admin:02","nvme-io:01"]})") + "," +
           drive(kSata4k, "sata", R"(,"sectorSize":4096)") + "," + drive(kCopySource, "other", "") + "," +
           drive(kCopyTargetA, "other", "") + "," + drive(kCopyTargetB, "other", "") + "]}";
}

// The maker drive's information block: recognisable bytes at the offsets the firmware update reads.
inline std::vector<uint8_t> makerInfoBlock()
{
    std::vector<uint8_t> block(4096, 0);
    // The strings go into the zeroed block without a terminator, at bytes 720 to 724, 766 to 771
    // and 773 to 780. Byte 772 stays zero between the last two.
    std::memcpy(block.data() + 720, "RUVOK", 5);
    std::memcpy(block.data() + 766, "RQ5530", 6);
    std::memcpy(block.data() + 773, "LABID001", 8);
    block[1040] = 0x43;
    return block;
}

inline std::vector<uint8_t> makerLog()
{
    std::vector<uint8_t> log(kFirmwareLogBytes);
    for (size_t i = 0; i < log.size(); ++i) {
        // Since 26 does not divide 2048, the eight 2048-byte pieces of the log start with
        // different letters (A, U, O, I, C, W, Q, K), so a piece read from the wrong offset shows
        // up.
        log[i] = static_cast<uint8_t>('A' + i % 26);
    }
    return log;
}

class LabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The side files must exist before the backend is made, because the lab file names them.
        lab.write("d1.info", makerInfoBlock());
        lab.write("d1.log", makerLog());
        labFile = lab.write("lab.json", standardLabJson());
        ::testing::internal::CaptureStderr();
        // A lab that fails to load reports it on stderr. The assertion on the captured text then
        // fails SetUp, and GoogleTest skips the test body but still runs TearDown.
        setBackendForTesting(makeLabBackend(labFile.c_str()));
        ASSERT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    void TearDown() override
    {
        // Handles belong to the backend that issued them, so they are closed before that backend
        // is removed.
        for (DEVICE_HANDLE h : opened) {
            os_closehandle(h, nullptr);
        }
        setBackendForTesting(nullptr);
    }

    static std::string path(int number) { return "\\\\.\\PHYSICALDRIVE" + std::to_string(number); }

    DEVICE_HANDLE open(int number)
    {
        // The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
        // value. The fixture closes the returned handle in TearDown, so tests should not close it
        // themselves.
        DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
        EXPECT_EQ(os_openhandle(path(number).c_str(), &h, &slot), ST_OK) << number;
        opened.push_back(h);
        return h;
    }

    int ataIn(DEVICE_HANDLE h, AtaCmd &cmd, uint8_t *buf, uint32_t len)
    {
        return os_readatacommand(h, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), buf, len);
    }
    int ataOut(DEVICE_HANDLE h, AtaCmd &cmd, uint8_t *buf, uint32_t len)
    {
        return os_writeatacommand(h, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), buf, len);
    }
    int scsiIn(DEVICE_HANDLE h, const std::vector<uint8_t> &cdb, uint8_t *buf, uint32_t len)
    {
        // Zero-initialised, so bytes after a short CDB are 0. The whole vector is copied, so it
        // must fit in cmd.cdb.
        ScsiCommand cmd{};
        std::memcpy(cmd.cdb, cdb.data(), cdb.size());
        return os_readscsicommand(h, &slot, kCommandTimeoutSec, &cmd, static_cast<uint32_t>(cdb.size()), buf, len);
    }
    int scsiOut(DEVICE_HANDLE h, const std::vector<uint8_t> &cdb, uint8_t *buf, uint32_t len)
    {
        ScsiCommand cmd{};
        std::memcpy(cmd.cdb, cdb.data(), cdb.size());
        return os_writescsicommand(h, &slot, kCommandTimeoutSec, &cmd, static_cast<uint32_t>(cdb.size()), buf, len);
    }
    int admin(DEVICE_HANDLE h, const NvmeCmd &cmd, uint8_t *buf, uint32_t len)
    {
        return os_adminnvmecommand(h, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), buf, len, 0, 0);
    }
    int io(DEVICE_HANDLE h, const NvmeCmd &cmd, uint8_t *buf, uint32_t len)
    {
        return os_ionvmecommand(h, &slot, kCommandTimeoutSec, &cmd, sizeof(cmd), buf, len);
    }
    // The completion status itself, which the device layer folds into ERR_DEVICE.
    uint16_t ioStatus(DEVICE_HANDLE h, const NvmeCmd &cmd, uint8_t *buf, uint32_t len)
    {
        return backend().nvmeIo(h, cmd, buf, len, kCommandTimeoutSec).nvmeStatus;
    }
    // Asks the backend directly, so slot is not updated. The result is stored whatever the status
    // is.
    uint16_t adminStatus(DEVICE_HANDLE h, const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t *result = nullptr)
    {
        const NvmeOutcome out = backend().nvmeAdmin(h, cmd, buf, len, kCommandTimeoutSec, 0, 0);
        if (result != nullptr) {
            *result = out.result;
        }
        return out.nvmeStatus;
    }

    // Raw sectors through the device layer, with an aligned buffer.
    int writeRaw(DEVICE_HANDLE h, uint64_t sector, const std::vector<uint8_t> &data)
    {
        AlignedBuffer buf(data.size());
        std::memcpy(buf.get(), data.data(), data.size());
        uint32_t written = 0;
        return os_writediskfile(h, &slot, sector, buf.get(), static_cast<uint32_t>(data.size()), &written);
    }
    std::vector<uint8_t> readRaw(DEVICE_HANDLE h, uint64_t sector, uint32_t len)
    {
        AlignedBuffer buf(len);
        uint32_t got = 0;
        EXPECT_EQ(os_readdiskfile(h, &slot, sector, buf.get(), len, &got), ST_OK);
        // Only the bytes reported as read are returned, so a short read gives a vector shorter
        // than len.
        return std::vector<uint8_t>(buf.get(), buf.get() + got);
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives the
    // backend loaded from it.
    TempLab lab;
    std::string labFile;
    // Shared by the helpers as their error output, so it describes the latest call only. Reset it
    // before a call whose error value matters.
    uint32_t slot = 0;
    std::vector<DEVICE_HANDLE> opened;
};

// The command comes first here although it is set last: ataCommand(0xEF, 0xFA, 0x5A) puts 0xFA in
// features and 0x5A in the sector count.
inline AtaCmd ataCommand(uint8_t command, uint8_t features = 0, uint8_t count = 0, uint8_t lbaLow = 0,
                         uint8_t lbaMid = 0, uint8_t lbaHigh = 0, uint8_t device = 0xE0)
{
    AtaCmd cmd{};
    cmd.features = features;
    cmd.sectorCount = count;
    cmd.lbaLow = lbaLow;
    cmd.lbaMid = lbaMid;
    cmd.lbaHigh = lbaHigh;
    cmd.device = device;
    cmd.command = command;
    return cmd;
}

inline NvmeCmd nvmeCommand(uint8_t opcode, uint32_t nsid, uint32_t cdw10 = 0, uint32_t cdw11 = 0, uint32_t cdw12 = 0)
{
    NvmeCmd cmd{};
    cmd.opcode = opcode;
    cmd.nsid = nsid;
    cmd.cdw10 = cdw10;
    cmd.cdw11 = cdw11;
    cmd.cdw12 = cdw12;
    return cmd;
}

inline std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) {
        // The i * 7 term repeats every 256 bytes, so i / 512 is what tells sectors apart: with
        // seed 5, byte 0 is 5 and byte 512 is 6. Sectors 256 apart are equal again.
        data[i] = static_cast<uint8_t>(seed + i * 7 + i / 512);
    }
    return data;
}

// An empty vector counts as all zero, so check the size too where data is expected.
inline bool allZero(const std::vector<uint8_t> &data)
{
    return std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; });
}

// Identify words as the analysis reads them: word n at bytes 2n (low) and 2n+1 (high).
inline uint16_t word(const uint8_t *identify, int n)
{
    return static_cast<uint16_t>(identify[2 * n] | identify[2 * n + 1] << 8);
}

// ATA strings keep the first character of each pair in the word's high byte, so the bytes are
// swapped: words 27 to 29 are read as bytes 55, 54, 57, 56, 59, 58. Padding is kept, and the
// result has 2 * words characters.
inline std::string ataString(const uint8_t *identify, int firstWord, int words)
{
    std::string text;
    for (int w = firstWord; w < firstWord + words; ++w) {
        text += static_cast<char>(identify[2 * w + 1]);
        text += static_cast<char>(identify[2 * w]);
    }
    return text;
}

} // namespace ostra::testing
