// SPDX-License-Identifier: LGPL-2.1-or-later
// The records cross the library boundary by layout: pin every size and field offset.
#include <cstddef>

#include "ostraAPI.h"

// Nothing here runs: a change to a checked size or offset stops the build with a message naming
// the record or field. A deliberate layout change needs the numbers here updated and callers
// rebuilt with it.
#define CHECK_SIZE(type, size) static_assert(sizeof(type) == (size), #type " size")
#define CHECK_AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field " offset")

CHECK_SIZE(AtaCmd, 8);
CHECK_AT(AtaCmd, features, 0);
CHECK_AT(AtaCmd, command, 6);
CHECK_SIZE(ScsiCommand, 16);
CHECK_SIZE(NvmeCmd, 64);
CHECK_AT(NvmeCmd, nsid, 4);
CHECK_AT(NvmeCmd, cdw10, 40);
CHECK_AT(NvmeCmd, cdw15, 60);
CHECK_SIZE(DiskInfo, 48);
CHECK_AT(DiskInfo, diskPath, 4);
CHECK_AT(DiskInfo, diskSize, 40);
CHECK_SIZE(VolumeInfo, 56);
CHECK_AT(VolumeInfo, totalNumberOfBytes, 32);
CHECK_AT(VolumeInfo, freeBytesAvailableToCaller, 48);
CHECK_SIZE(IdentifyInfo, 100);
CHECK_AT(IdentifyInfo, mn, 21);
CHECK_AT(IdentifyInfo, fw, 62);
CHECK_AT(IdentifyInfo, wwn, 71);
CHECK_AT(IdentifyInfo, reserved, 88);
CHECK_AT(IdentifyInfo, trimFlags, 92);
CHECK_AT(IdentifyInfo, dsmMaxBlocks, 96);
CHECK_SIZE(SsdInfo, 112);
CHECK_AT(SsdInfo, featureInfo, 100);
CHECK_AT(SsdInfo, busType, 104);
CHECK_AT(SsdInfo, transferMode, 108);
CHECK_SIZE(SmartAttr, 240);
CHECK_AT(SmartAttr, raw, 5);
CHECK_AT(SmartAttr, rawValue, 16);
CHECK_AT(SmartAttr, describe, 24);
// A 16-byte head is followed by 64 SmartAttr records of 240 bytes, 15376 bytes in total.
CHECK_SIZE(SmartInfo, 16 + 64 * 240);
CHECK_AT(SmartInfo, attrs, 16);
// The terms follow the field order: hostName starts at 400 and userName at 400 + 128 = 528.
CHECK_SIZE(ComputerInfo, 400 + 128 + 100 + 1252);
CHECK_AT(ComputerInfo, hostName, 400);
CHECK_AT(ComputerInfo, userName, 528);
CHECK_SIZE(BoardInfo, 96);
CHECK_SIZE(BiosInfo, 128);
CHECK_AT(BiosInfo, vendor, 64);
CHECK_SIZE(CpuInfo, 64 + 32 + 32 + 32 + 8192);
CHECK_AT(CpuInfo, frequency, 128);
CHECK_AT(CpuInfo, dump, 160);
CHECK_SIZE(MemModule, 160);
// No padding is allowed: modules starts at 1 + 8192 = 8193, directly after dump.
CHECK_SIZE(MemInfo, 1 + 8192 + 8 * 160);
CHECK_AT(MemInfo, dump, 1);
CHECK_AT(MemInfo, modules, 8193);
