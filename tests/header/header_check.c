/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The exported header must compile as plain C11 with the same record layouts as the library. */
#include <stddef.h>

#include "ostraAPI.h"

/* Pins record sizes and field offsets while compiling, so a layout change stops the build before C
   callers could read fields at the wrong place. */
_Static_assert(sizeof(AtaCmd) == 8, "AtaCmd");
_Static_assert(sizeof(NvmeCmd) == 64, "NvmeCmd");
_Static_assert(offsetof(NvmeCmd, cdw10) == 40, "NvmeCmd.cdw10");
_Static_assert(sizeof(DiskInfo) == 48, "DiskInfo");
_Static_assert(sizeof(VolumeInfo) == 56, "VolumeInfo");
_Static_assert(sizeof(IdentifyInfo) == 100, "IdentifyInfo");
_Static_assert(offsetof(IdentifyInfo, trimFlags) == 92, "IdentifyInfo.trimFlags");
_Static_assert(sizeof(SsdInfo) == 112, "SsdInfo");
_Static_assert(sizeof(SmartAttr) == 240, "SmartAttr");
_Static_assert(offsetof(SmartAttr, rawValue) == 16, "SmartAttr.rawValue");
/* A 16-byte head, then 64 records of 240 bytes: 15376 in all. */
_Static_assert(sizeof(SmartInfo) == 16 + 64 * 240, "SmartInfo");
_Static_assert(sizeof(ComputerInfo) == 1880, "ComputerInfo");
_Static_assert(sizeof(BoardInfo) == 96, "BoardInfo");
_Static_assert(sizeof(BiosInfo) == 128, "BiosInfo");
_Static_assert(sizeof(CpuInfo) == 8352, "CpuInfo");
_Static_assert(sizeof(MemInfo) == 9473, "MemInfo");
/* An odd offset holds only while the modules need no alignment padding. */
_Static_assert(offsetof(MemInfo, modules) == 8193, "MemInfo.modules");

int header_check_c(void);
int header_check_c(void)
{
    /* Assigning to a typed pointer makes the compiler compare the export's signature. */
    int (*open_file)(const char *, DEVICE_HANDLE *) = ostra_open_file;
    return open_file != NULL && ST_OK == 0 && ERR_HOST_INFO == -28 && BUS_USB2NVME == 4;
}
