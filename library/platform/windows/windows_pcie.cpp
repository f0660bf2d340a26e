// SPDX-License-Identifier: LGPL-2.1-or-later
// The current PCIe link width of a drive's storage controller, from the PCI device properties that
// the system keeps for the controller. The controller is the parent device node of the drive's disk
// device; it counts only when it is a present storage controller (setup class SCSIAdapter).
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <cfgmgr32.h>
#include <devpropdef.h>
#include <setupapi.h>
#include <winioctl.h>

#include "platform/windows/windows_enum.h"

namespace ostra::windev {

namespace {

// The disk device interface class; its members answer the device-number request.
constexpr GUID kDiskInterface = {0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
// The setup class of storage controllers (SCSIAdapter), NVMe controllers included.
constexpr GUID kScsiAdapterClass = {0x4d36e97b, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
// The PCI device property set; the link properties are numbered within it.
constexpr GUID kPciDeviceProperties = {0x3ab22e31, 0x8264, 0x4b4e, {0x9a, 0xf5, 0xa8, 0xd2, 0xd8, 0xe3, 0x3e, 0x62}};

// Link speeds and widths as the controller's device node reports them; 0 when unknown.
struct PcieTransferMode {
    int maxLinkSpeed = 0;
    int maxLinkWidth = 0;
    int currentLinkSpeed = 0;
    int currentLinkWidth = 0;
};

enum : DEVPROPID {
    kCurrentLinkSpeed = 9,
    kCurrentLinkWidth = 10,
    kMaxLinkSpeed = 11,
    kMaxLinkWidth = 12,
};

constexpr ULONG kDeviceIdLen = 260;
constexpr DWORD kPropertyLen = 1024;

// Closes a device information set on every way out.
class DeviceInfoSet {
public:
    explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
    ~DeviceInfoSet()
    {
        if (valid()) {
            SetupDiDestroyDeviceInfoList(set_);
        }
    }
    DeviceInfoSet(const DeviceInfoSet &) = delete;
    DeviceInfoSet &operator=(const DeviceInfoSet &) = delete;

    bool valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

std::string deviceId(DEVINST node)
{
    char id[kDeviceIdLen] = {};
    if (CM_Get_Device_IDA(node, id, kDeviceIdLen, 0) != CR_SUCCESS) {
        return {};
    }
    id[kDeviceIdLen - 1] = '\0';
    return id;
}

// True when the device interface at devicePath is physical drive diskNumber.
bool isPhysicalDrive(const char *devicePath, int diskNumber)
{
    HANDLE h = CreateFileA(devicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    STORAGE_DEVICE_NUMBER device;
    std::memset(&device, 0, sizeof(device));
    DWORD returnedBytes = 0;
    const BOOL ok = DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &device, sizeof(device),
                                    &returnedBytes, nullptr);
    CloseHandle(h);
    return ok && device.DeviceType == FILE_DEVICE_DISK && static_cast<int>(device.DeviceNumber) == diskNumber;
}

// The device instance identifier of the parent of physical drive diskNumber's disk device; empty
// when the drive or its parent is not found.
std::string controllerOf(int diskNumber)
{
    DeviceInfoSet disks(SetupDiGetClassDevsA(&kDiskInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!disks.valid()) {
        return {};
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA interfaceData;
        std::memset(&interfaceData, 0, sizeof(interfaceData));
        interfaceData.cbSize = sizeof(interfaceData);
        if (!SetupDiEnumDeviceInterfaces(disks.get(), nullptr, &kDiskInterface, index, &interfaceData)) {
            return {};
        }
        DWORD needed = 0;
        SetupDiGetDeviceInterfaceDetailA(disks.get(), &interfaceData, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
            continue;
        }
        // DWORD elements keep the detail structure aligned.
        std::vector<DWORD> storage((needed + sizeof(DWORD) - 1) / sizeof(DWORD) + 1, 0);
        auto *detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        SP_DEVINFO_DATA device;
        std::memset(&device, 0, sizeof(device));
        device.cbSize = sizeof(device);
        if (!SetupDiGetDeviceInterfaceDetailA(disks.get(), &interfaceData, detail, needed, nullptr, &device)) {
            continue;
        }
        if (!isPhysicalDrive(detail->DevicePath, diskNumber)) {
            continue;
        }
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, device.DevInst, 0) != CR_SUCCESS) {
            return {};
        }
        return deviceId(parent);
    }
}

// The first byte of one PCI device property; 0 when the property is absent.
int pciProperty(HDEVINFO set, SP_DEVINFO_DATA *device, DEVPROPID id)
{
    DEVPROPKEY key;
    key.fmtid = kPciDeviceProperties;
    key.pid = id;
    DEVPROPTYPE type = 0;
    BYTE value[kPropertyLen] = {};
    if (!SetupDiGetDevicePropertyW(set, device, &key, &type, value, sizeof(value), nullptr, 0)) {
        return 0;
    }
    return value[0];
}

PcieTransferMode linkOfController(const std::string &controllerId)
{
    PcieTransferMode mode;
    if (controllerId.empty()) {
        return mode;
    }
    DeviceInfoSet adapters(SetupDiGetClassDevsA(&kScsiAdapterClass, nullptr, nullptr, DIGCF_PRESENT));
    if (!adapters.valid()) {
        return mode;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device;
        std::memset(&device, 0, sizeof(device));
        device.cbSize = sizeof(device);
        if (!SetupDiEnumDeviceInfo(adapters.get(), index, &device)) {
            return mode;
        }
        if (deviceId(device.DevInst) != controllerId) {
            continue;
        }
        mode.maxLinkWidth = pciProperty(adapters.get(), &device, kMaxLinkWidth);
        mode.maxLinkSpeed = pciProperty(adapters.get(), &device, kMaxLinkSpeed);
        mode.currentLinkWidth = pciProperty(adapters.get(), &device, kCurrentLinkWidth);
        mode.currentLinkSpeed = pciProperty(adapters.get(), &device, kCurrentLinkSpeed);
        return mode;
    }
}

} // namespace

int pcieLinkWidth(int diskNumber)
{
    return linkOfController(controllerOf(diskNumber)).currentLinkWidth;
}

} // namespace ostra::windev
