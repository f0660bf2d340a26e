// SPDX-License-Identifier: GPL-3.0-or-later
// The disk controller's driver on a fake sysfs tree and a small PCI name database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "idecontroller.h"

namespace fs = std::filesystem;

namespace {

// Builds a throwaway device tree under /tmp and checks which PCI device the controller query picks
// and how it words the answer. The fixture writes class, vendor and device files plus a driver
// link, then sources() hands the tree's root, a database path and a fixed kernel release to
// core::queryIdeController. This text feeds core::lookUpPciNames directly in one test and is
// written out as pci.ids in another. SetUp must have made the root before write() or addDevice()
// is used.
const char kPciIds[] = "# a comment\n"
                       "8086  Intel Corporation\n"
                       "\t2922  82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]\n"
                       "\t\t1af4 1100  QEMU Virtual Machine\n"
                       "\t7010  82371SB PIIX3 IDE [Natoma/Triton II]\n"
                       "1b21  ASMedia Technology Inc.\n"
                       "\t0612  ASM1062 Serial ATA Controller\n"
                       "C 01  Mass storage controller\n"
                       "\t06  SATA controller\n";

class FakeSys : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/core-ide-XXXXXX";
        // mkdtemp replaces the X's in the buffer itself, so the pattern has to be a writable array
        // and not a string literal.
        root_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string &relative, const std::string &content)
    {
        // The relative path must not begin with a slash, since joining an absolute path would drop
        // root_ and write outside the tree.
        const fs::path path = fs::path(root_) / relative;
        fs::create_directories(path.parent_path());
        // The unnamed stream is closed at the end of this statement, so the content is in the file
        // before a query reads it.
        std::ofstream(path) << content;
    }

    // A PCI device with class, ids and (when driver is given) a bound driver.
    void addDevice(const char *slot, const char *pciClass, const char *vendor, const char *device, const char *driver)
    {
        const std::string dir = std::string("bus/pci/devices/") + slot;
        write(dir + "/class", std::string(pciClass) + "\n");
        write(dir + "/vendor", std::string(vendor) + "\n");
        write(dir + "/device", std::string(device) + "\n");
        if (driver != nullptr) {
            const fs::path target = fs::path(root_) / "bus/pci/drivers" / driver;
            fs::create_directories(target);
            // The link's last path component is the driver's name, the part that the expected
            // texts show.
            fs::create_directory_symlink(target, fs::path(root_) / dir / "driver");
        }
    }

    core::IdeControllerSources sources(const char *pciIds)
    {
        core::IdeControllerSources s;
        s.sysRoot = root_;
        s.pciIds = root_ + "/" + pciIds;
        s.kernelRelease = "6.1.0-test";
        return s;
    }

    std::string root_;
};

} // namespace

TEST(PciNames, FromTheDatabase)
{
    struct Case {
        uint16_t vendor, device;
        const char *vendorName, *deviceName;
    };
    const Case cases[] = {
        {0x8086, 0x2922, "Intel Corporation", "82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]"},
        {0x1b21, 0x0612, "ASMedia Technology Inc.", "ASM1062 Serial ATA Controller"},
        {0x8086, 0x1234, "Intel Corporation", ""},       // unknown device
        {0x1b21, 0x2922, "ASMedia Technology Inc.", ""}, // a device id of another vendor
        {0xabcd, 0x0612, "", ""},                        // unknown vendor
    };
    for (const Case &c : cases) {
        // The preset text proves that a failed lookup clears both outputs instead of leaving them
        // as they were.
        std::string vendor = "stale";
        std::string device = "stale";
        core::lookUpPciNames(kPciIds, c.vendor, c.device, &vendor, &device);
        EXPECT_EQ(vendor, c.vendorName) << std::hex << c.vendor << ":" << c.device;
        EXPECT_EQ(device, c.deviceName) << std::hex << c.vendor << ":" << c.device;
    }
}

TEST_F(FakeSys, TheLastBoundControllerIsShown)
{
    write("pci.ids", kPciIds);
    addDevice("0000:00:01.1", "0x010180", "0x8086", "0x7010", "ata_piix");
    // The display's class and the missing driver rule out the two devices below, which leaves 01.1
    // and 1f.2. The second comes later in slot order and is the one expected.
    addDevice("0000:00:1f.2", "0x010601", "0x8086", "0x2922", "ahci");
    addDevice("0000:00:02.0", "0x030000", "0x1234", "0x1111", "bochs-drm"); // a display
    addDevice("0000:03:00.0", "0x010601", "0x1b21", "0x0612", nullptr);     // no driver bound
    write("module/ahci/version", "3.0\n");
    core::IdeDriverInfo info;
    ASSERT_TRUE(core::queryIdeController(&info, sources("pci.ids")));
    EXPECT_EQ(info.description, "82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]");
    EXPECT_EQ(info.manufacturer, "Intel Corporation");
    EXPECT_EQ(info.version, "3.0");
    EXPECT_EQ(info.provider, "Linux kernel");
}

TEST_F(FakeSys, ADriverWithoutVersionGivesTheKernelRelease)
{
    addDevice("0000:00:1f.2", "0x010601", "0x1b21", "0x0612", "vendor_ahci");
    write("module/vendor_ahci/taint", "O\n");
    core::IdeDriverInfo info;
    // No missing.ids is written, so the description falls back to the driver and the bare ids, and
    // the manufacturer stays empty.
    ASSERT_TRUE(core::queryIdeController(&info, sources("missing.ids")));
    EXPECT_EQ(info.description, "vendor_ahci (1b21:0612)");
    EXPECT_EQ(info.manufacturer, "");
    EXPECT_EQ(info.version, "6.1.0-test");
    EXPECT_EQ(info.provider, "vendor_ahci (out-of-tree module)");
}

TEST_F(FakeSys, NoControllerMeansNoAnswer)
{
    // This device has a driver, so only its class can exclude it.
    addDevice("0000:00:02.0", "0x030000", "0x1234", "0x1111", "bochs-drm");
    core::IdeDriverInfo info;
    EXPECT_FALSE(core::queryIdeController(&info, sources("pci.ids")));
    EXPECT_TRUE(info.description.empty());
    root_ += "/no-such-tree"; // and no tree at all
    EXPECT_FALSE(core::queryIdeController(&info, sources("pci.ids")));
    // TearDown removes whatever root_ names, so the suffix has to come off again or the real tree
    // would stay in /tmp.
    root_.resize(root_.size() - std::string("/no-such-tree").size());
}
