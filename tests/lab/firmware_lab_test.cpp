// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware update and firmware log end to end against the virtual lab's maker drive: the drive
// stores what DOWNLOAD MICROCODE delivered in its "microcodeOut" file.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/firmware_image.h"
#include "ostraAPI.h"
#include "platform/backend.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace fw = ostra::firmware;

namespace {

// Updates and reads simulated drives whose files sit in a temporary folder. SetUp writes the drive
// information block and the log, describes two drives in lab.json and installs the lab backend;
// TearDown removes backend and folder. image builds a firmware image that carries the same
// information block as drive 0, and the tests hand it to ostra_update. What the drive received is
// then judged from its microcode file, which must equal the patched image or, for refused images,
// be missing or empty.
void writeFile(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Undoes the ATA byte swap inside each 16-bit word: i ^ 1 visits bytes 1, 0, 3, 2 and so on. An
// odd n reads one byte past n, so 11 characters need 12 readable bytes.
std::string ataText(const uint8_t *p, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(static_cast<char>(p[i ^ 1u]));
    }
    return s;
}

// Drive 0: the maker's drive with its vendor channel; drive 1: another maker's SATA drive that
// would accept a download.
class FirmwareLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = ostra::testing::makeTempDir("tarnwell-fwlab");
        ASSERT_FALSE(dir.empty());

        info.assign(4096, 0);
        std::memcpy(info.data() + 720, "BINOR", 5);
        info[726] = 0x11;
        info[740] = 0x22;
        info[743] = 0x33;
        std::memcpy(info.data() + 766, "VZ2046", 6);
        std::memcpy(info.data() + 773, "HW-REV-7", 8);
        info[1076] = 0x09;
        writeFile(dir / "disk0.info", info);

        log.resize(2048);
        for (std::size_t i = 0; i < log.size(); ++i) {
            // Wraps at 256: index 100 gives 300, stored as 44.
            log[i] = static_cast<uint8_t>(i * 3);
        }
        writeFile(dir / "disk0.log", log);

        std::ofstream(dir / "lab.json") << R"({
  "drives": [
    { "number": 0, "bus": "sata", "image": "disk0.img", "sizeBytes": 1073741824,
      "model": "VT-SSD 256G", "serial": "A1B2C3", "firmware": "Q482A013", "wwn": "5002538E40A1B2C3",
      "vendor": { "infoBlock": "disk0.info", "log": "disk0.log", "microcodeOut": "disk0.microcode" } },
    { "number": 1, "bus": "sata", "image": "disk1.img", "sizeBytes": 1073741824,
      "model": "OTHER SSD 512", "firmware": "Q482A013", "vendor": { "microcodeOut": "disk1.microcode" } }
  ]
})";
        ostra::setBackendForTesting(ostra::makeLabBackend((dir / "lab.json").string().c_str()));
    }
    void TearDown() override
    {
        // The backend goes first, because its drives use files in the folder removed next.
        ostra::setBackendForTesting(nullptr);
        fs::remove_all(dir);
    }

    // An image made for the drive information block above, with the given length.
    std::vector<uint8_t> image(std::size_t len) const
    {
        std::vector<uint8_t> img(len);
        for (std::size_t i = 0; i < len; ++i) {
            img[i] = static_cast<uint8_t>(i * 11 + 5);
        }
        // Needs len to be at least 4096 + 1080 = 5176. The checksum is fixed only after this copy,
        // which changes the bytes it covers.
        std::memcpy(img.data() + 4096, info.data(), 1080);
        fw::fixChecksum(img.data(), img.size());
        return img;
    }

    // The caller closes the handle. A failed open is recorded as a test failure, but the test goes
    // on.
    DEVICE_HANDLE open(int number)
    {
        DEVICE_HANDLE h = OSTRA_INVALID_HANDLE;
        const std::string path = "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
        EXPECT_EQ(ostra_open_file(path.c_str(), &h), 0);
        return h;
    }

    fs::path dir;
    std::vector<uint8_t> info;
    std::vector<uint8_t> log;
};

} // namespace

TEST_F(FirmwareLab, MakerDriveStoresExactlyThePatchedImage)
{
    DEVICE_HANDLE h = open(0);
    // 9000 bytes is no whole number of 512-byte blocks: it takes 18, or 9216 bytes, so the last
    // 216 are padding.
    std::vector<uint8_t> img = image(9000);
    ASSERT_EQ(ostra_update(h, img.data(), static_cast<int>(img.size()), "Q482A014"), 0);
    ostra_close_file(h);

    // The update writes these fields into the caller's buffer, 116, 142 and 150 bytes into the
    // block at 4096.
    EXPECT_EQ(ataText(img.data() + 4212, 6), "A1B2C3");
    EXPECT_EQ(ataText(img.data() + 4238, 8), "Q482A014");
    EXPECT_EQ(ataText(img.data() + 4246, 11), "VT-SSD 256G");
    EXPECT_TRUE(fw::checksumHolds(img.data(), img.size()));

    std::vector<uint8_t> expected = img;
    expected.resize(9216, 0); // whole blocks, zero-padded
    EXPECT_EQ(readFile(dir / "disk0.microcode"), expected);
}

TEST_F(FirmwareLab, RefusedImagesReachNoDrive)
{
    DEVICE_HANDLE maker = open(0);
    std::vector<uint8_t> older = image(8192);
    ::testing::internal::CaptureStderr();
    // Older than the drive's Q482A013, so the version alone gets it refused.
    EXPECT_EQ(ostra_update(maker, older.data(), static_cast<int>(older.size()), "Q482A012"), ERR_FW_VERSION);
    ::testing::internal::GetCapturedStderr();

    std::vector<uint8_t> otherHardware = image(8192);
    otherHardware[4096 + 726] ^= 1;
    // Without a fresh checksum the changed byte would break it, and the refusal could not be put
    // down to the hardware mismatch.
    fw::fixChecksum(otherHardware.data(), otherHardware.size());
    EXPECT_EQ(ostra_update(maker, otherHardware.data(), static_cast<int>(otherHardware.size()), "Q482A014"),
              ERR_FW_IMAGE);
    ostra_close_file(maker);
    EXPECT_FALSE(fs::exists(dir / "disk0.microcode") && fs::file_size(dir / "disk0.microcode") > 0);

    DEVICE_HANDLE other = open(1);
    std::vector<uint8_t> img = image(8192);
    // Drive 1 reports the same firmware version as drive 0, so its refusal rests on the drive
    // itself, not the version.
    EXPECT_EQ(ostra_update(other, img.data(), static_cast<int>(img.size()), "Q482A014"), ERR_FW_DRIVE);
    ostra_close_file(other);
    EXPECT_FALSE(fs::exists(dir / "disk1.microcode") && fs::file_size(dir / "disk1.microcode") > 0);
}

TEST_F(FirmwareLab, FirmwareLogAndItsSize)
{
    DEVICE_HANDLE h = open(0);
    int size = 0;
    unsigned char flag = 0;
    ASSERT_EQ(ostra_opsata_get_firmware_logsize(h, &size, &flag), 0);
    EXPECT_EQ(size, 2048);
    EXPECT_EQ(flag, 1);

    std::vector<uint8_t> buf(1024);
    ASSERT_EQ(ostra_opsata_get_firmware_log(h, 2, 1024, buf.data()), 0);
    EXPECT_EQ(buf, std::vector<uint8_t>(log.begin() + 1024, log.end()));
    ostra_close_file(h);
}
