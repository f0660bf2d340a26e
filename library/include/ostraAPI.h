/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * ostraAPI.h - the exported interface of libostraAPI_w.
 *
 * A flat C interface: every export returns an int status (0 success, negative failure) unless its
 * comment says otherwise. Buffers and records belong to the caller; the library keeps no pointer
 * after returning and never hands out memory to free.
 */
#ifndef OSTRA_API_H
#define OSTRA_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(OSTRA_BUILDING_LIBRARY)
#define OSTRA_API __declspec(dllexport)
#else
#define OSTRA_API __declspec(dllimport)
#endif
#else
#define OSTRA_API __attribute__((visibility("default")))
#endif

/* ---------------------------------------------------------------------------------------------
 * Status codes. No other values are ever returned as a status, except the extension codes below.
 * ------------------------------------------------------------------------------------------- */
enum {
    ST_OK = 0,
    ERR_NOT_SUPPORTED = -2,   /* not available, or a required input (file, directory) is missing */
    ERR_OPEN = -3,            /* a device or volume cannot be opened */
    ERR_CLOSE = -4,           /* closing a handle failed */
    ERR_IOCTL = -5,           /* the request to the device failed */
    ERR_DEVICE = -6,          /* the device reported an error */
    ERR_NOT_EXECUTED = -7,    /* ATA status read back equals the command byte sent */
    ERR_BUS_UNKNOWN = -8,     /* the drive answered neither probe */
    ERR_WRITE = -12,          /* raw sector write failed */
    ERR_READ = -13,           /* raw sector read failed; a text file cannot be opened */
    ERR_VERIFY = -14,         /* data read back differs from the expected data */
    ERR_RANGE = -15,          /* range index or length out of bounds */
    ERR_LOGICAL_DRIVES = -17, /* the volume list is unavailable */
    ERR_NULL_ARG = -18,       /* a required pointer argument is null */
    ERR_BUFFER_SIZE = -20,    /* the caller's buffer is smaller than the operation needs */
    ERR_SEEK = -21,           /* positioning before a raw read failed */
    ERR_FW_DRIVE = -23,       /* firmware update refused: drive or image not of the supported kind */
    ERR_FW_VERSION = -24,     /* firmware update refused: version check failed */
    ERR_FW_IMAGE = -25,       /* firmware update refused: checksum wrong or image does not match */
    ERR_HOST_INFO = -28       /* host information query failed */
};

/* How a drive is reached. */
enum {
    BUS_SATA = 1,     /* ATA pass-through */
    BUS_USB2SATA = 2, /* SCSI/ATA translation behind a USB bridge */
    BUS_NVME = 3,     /* NVMe admin commands */
    BUS_USB2NVME = 4  /* the bridge's vendor NVMe tunnel */
};

/* health state of SmartInfo */
enum { HEALTH_UNKNOWN = 0, HEALTH_WARNING = 1, HEALTH_NORMAL = 2, HEALTH_WELL = 3 };

/* Device handle: the platform's file handle (a file descriptor on Linux), all ones when none. */
typedef void *DEVICE_HANDLE;
#define OSTRA_INVALID_HANDLE ((DEVICE_HANDLE)(intptr_t)-1)

/* ---------------------------------------------------------------------------------------------
 * Command blocks
 * ------------------------------------------------------------------------------------------- */

/* ATA register block (28-bit commands). After a completed command it holds the returned registers:
 * byte 0 the error register, byte 6 the status register. */
typedef struct AtaCmd {
    uint8_t features;
    uint8_t sectorCount;
    uint8_t lbaLow;
    uint8_t lbaMid;
    uint8_t lbaHigh;
    uint8_t device;
    uint8_t command;
    uint8_t reserved;
} AtaCmd;

/* SCSI command block; callers pass the used length (10 or 12) beside it. */
typedef struct ScsiCommand {
    uint8_t cdb[16];
} ScsiCommand;

/* NVMe command in submission-queue-entry layout, little-endian. */
typedef struct NvmeCmd {
    uint8_t opcode;
    uint8_t flags;
    uint16_t commandId;
    uint32_t nsid;
    uint32_t cdw2;
    uint32_t cdw3;
    uint64_t metadata;
    uint64_t prp1;
    uint64_t prp2;
    uint32_t cdw10;
    uint32_t cdw11;
    uint32_t cdw12;
    uint32_t cdw13;
    uint32_t cdw14;
    uint32_t cdw15;
} NvmeCmd;

/* ---------------------------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------------------------- */

#define OSTRA_MAX_DISKS 26
#define OSTRA_MAX_VOLUMES 26
#define OSTRA_MAX_SMART_ATTRS 64

typedef struct DiskInfo {
    int32_t diskNumber; /* 0..25, stable while the drive stays present */
    char diskPath[32];  /* the path to open */
    uint64_t diskSize;  /* bytes */
} DiskInfo;

typedef struct VolumeInfo {
    char volume[32]; /* drive letter on Windows; kernel name of the mounted device on Linux ("sda1", "dm-0") */
    uint64_t totalNumberOfBytes;
    uint64_t totalNumberOfFreeBytes;
    uint64_t freeBytesAvailableToCaller;
} VolumeInfo;

/* identify analysis: trimFlags bits */
#define TRIM_FLAG_DETERMINISTIC 0x1
#define TRIM_FLAG_ZEROES 0x2
#define TRIM_FLAG_SUPPORTED 0x4

typedef struct IdentifyInfo {
    char sn[21];
    char mn[41];
    char fw[9];
    char wwn[17];
    float reserved;
    int32_t trimFlags;
    int32_t dsmMaxBlocks;
} IdentifyInfo;

/* featureInfo bits */
#define FEATURE_SMART 0x001
#define FEATURE_NCQ 0x002
#define FEATURE_DEVSLEEP 0x004
#define FEATURE_HIPM 0x008
#define FEATURE_DIPM 0x010
#define FEATURE_TRIM 0x020
#define FEATURE_WWN 0x040
#define FEATURE_AES 0x080
#define FEATURE_SM4 0x100
#define FEATURE_OPAL 0x200
#define FEATURE_PLD 0x400
#define FEATURE_PLP 0x800

/* transferMode codes */
enum {
    TRANSFER_UNKNOWN = 0,
    TRANSFER_SATA_150 = 1,
    TRANSFER_SATA_300 = 2,
    TRANSFER_SATA_600 = 3,
    TRANSFER_PCIE_X1 = 10,
    TRANSFER_PCIE_X2 = 11,
    TRANSFER_PCIE_X4 = 12,
    TRANSFER_PCIE_X8 = 13,
    TRANSFER_PCIE_X12 = 14,
    TRANSFER_PCIE_X16 = 15,
    TRANSFER_PCIE_X32 = 16
};

typedef struct SsdInfo {
    IdentifyInfo identifyInfo;
    int32_t featureInfo;
    int32_t busType;
    int32_t transferMode;
} SsdInfo;

typedef struct SmartAttr {
    uint8_t id;
    uint8_t flagL;
    uint8_t flagH;
    uint8_t attribute;
    uint8_t worst;
    uint8_t raw[6];
    uint64_t rawValue;
    char describe[216];
} SmartAttr;

typedef struct SmartInfo {
    int32_t remainLife;
    int32_t tempeaure;
    int32_t attrCount;
    int32_t healthState;
    SmartAttr attrs[OSTRA_MAX_SMART_ATTRS];
} SmartInfo;

typedef struct ComputerInfo {
    uint16_t os[200]; /* UTF-16 */
    char hostName[128];
    char userName[100];
    uint8_t reserved[1252];
} ComputerInfo;

typedef struct BoardInfo {
    char product[32];
    char serial[32];
    char version[32];
} BoardInfo;

typedef struct BiosInfo {
    char version[32];
    char releaseDate[32];
    char vendor[64];
} BiosInfo;

typedef struct CpuInfo {
    char version[64];
    char coreCount[32];
    char threadCount[32];
    char frequency[32];
    char dump[8192];
} CpuInfo;

typedef struct MemModule {
    char partNumber[32];
    char serial[32];
    char size[32];
    char speed[32];
    char manufacturer[32];
} MemModule;

typedef struct MemInfo {
    uint8_t count;
    char dump[8192];
    MemModule modules[8];
} MemInfo;

/* ---------------------------------------------------------------------------------------------
 * Status and errors
 * ------------------------------------------------------------------------------------------- */
/* The system error code of the last failed library call in the process, whichever thread made it
 * (0 before any failure). */
OSTRA_API int ostra_get_zelerror(void);
OSTRA_API int ostra_get_syserror(void);

/* ---------------------------------------------------------------------------------------------
 * Open and close
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_open_file(const char *path, DEVICE_HANDLE *handle);
OSTRA_API int ostra_close_file(DEVICE_HANDLE handle);

/* ---------------------------------------------------------------------------------------------
 * Enumeration, bus type and volumes
 * ------------------------------------------------------------------------------------------- */
/* diskList must have room for OSTRA_MAX_DISKS records. */
OSTRA_API int ostra_get_alldiskinfo(int *count, DiskInfo *diskList);
OSTRA_API int ostra_get_alldiskinfo_withoutsys(int *count, DiskInfo *diskList);
/* buf receives the identify data of the probe that answered; when the drive must be probed, len below
 * 512 is refused with ERR_BUFFER_SIZE before any command is sent, and a USB-NVMe bridge is only
 * recognised with 4096. */
OSTRA_API int ostra_get_bus_type(const char *path, DEVICE_HANDLE handle, int *busType, unsigned char *buf, int len);
/* volumes must have room for OSTRA_MAX_VOLUMES records. */
OSTRA_API int ostra_get_volumeinfo(int diskNumber, uint32_t *count, VolumeInfo *volumes);

/* ---------------------------------------------------------------------------------------------
 * ATA commands over ATA pass-through (BUS_SATA)
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_opsata_ata_cfa_erase_sectors(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_cfa_request_extended_error_code(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_data_set_management(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_device_reset(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_flush_cache(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_identify_device(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_idle_immediate(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_security_erase_perpare(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_security_erase_unit(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_security_set_password(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_security_unlock(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_sleep(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_smart(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opsata_ata_standby_immediate(DEVICE_HANDLE handle, unsigned char *buf, int len);

/* ---------------------------------------------------------------------------------------------
 * SCSI/ATA translation (BUS_USB2SATA)
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_scsi_ata_translation_identify_device(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_smart_read_data(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_data_set_management(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_security_set_password(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_security_erase_perpare(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_security_erase_unit(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_flush_cache(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_idle_immediate(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_sleep(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_ata_translation_standby_immediate(DEVICE_HANDLE handle, unsigned char *buf, int len);

/* ---------------------------------------------------------------------------------------------
 * NVMe admin and I/O commands (BUS_NVME)
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_opnvme_admin_identify_device(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opnvme_admin_getlogpage(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opnvme_admin_device_self_test(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opnvme_admin_firmware_commit(DEVICE_HANDLE handle, unsigned char *buf, int len, int slot,
                                                 int action);
OSTRA_API int ostra_opnvme_admin_formatnvme(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_opnvme_admin_get_features(DEVICE_HANDLE handle, unsigned char *buf, int len, int featureId,
                                              int select);
OSTRA_API int ostra_opnvme_admin_namespace_management(DEVICE_HANDLE handle, unsigned char *buf, int len, int select);
OSTRA_API int ostra_opnvme_admin_sanitize(DEVICE_HANDLE handle, unsigned char *buf, int len, int sanitize);
OSTRA_API int ostra_opnvme_admin_set_features(DEVICE_HANDLE handle, unsigned char *buf, int len, int featureId);

OSTRA_API int ostra_opnvme_io_read(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10, int cdw12);
OSTRA_API int ostra_opnvme_io_wirte(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10, int cdw12);
OSTRA_API int ostra_opnvme_io_compare(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10, int cdw12);
OSTRA_API int ostra_opnvme_io_write_uncorrectable(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10,
                                                  int cdw12);
OSTRA_API int ostra_opnvme_io_wirte_zeroes(DEVICE_HANDLE handle, unsigned char *buf, int len, int cdw10, int cdw12);
OSTRA_API int ostra_opnvme_io_datasetmanagement(DEVICE_HANDLE handle, unsigned char *buf, int len, int ranges);
OSTRA_API int ostra_opnvme_io_flush(DEVICE_HANDLE handle, unsigned char *buf, int len);

/* Fills 16-byte range number index of buf. No bounds check. */
OSTRA_API int ostra_opnvme_datasetmanagment_Buf(int index, unsigned char *buf, uint64_t startLba, int32_t blocks,
                                                int32_t attributes);

/* ---------------------------------------------------------------------------------------------
 * SCSI-to-NVMe bridge (BUS_USB2NVME)
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_scsi_nvme_translation_identify_device(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_nvme_translation_get_log_page(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_nvme_translation_format_nvm(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_nvme_translation_flush(DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_scsi_nvme_translation_dateset_management(DEVICE_HANDLE handle, unsigned char *buf, int len,
                                                             int descriptors);
OSTRA_API int ostra_scsi_nvme_translation_dataset_managment_buf(int index, unsigned char *buf, uint64_t startLba,
                                                                int32_t blocks);

/* ---------------------------------------------------------------------------------------------
 * Raw sector access, test buffers, identify dispatcher
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_opsata_read_phydiskfile(DEVICE_HANDLE handle, unsigned char *buf, uint32_t count,
                                            uint64_t firstSector, int verify, const unsigned char *expected,
                                            uint32_t *bytesRead);
OSTRA_API int ostra_opsata_write_phydiskfile(DEVICE_HANDLE handle, const unsigned char *data, int count,
                                             uint64_t firstSector, uint32_t *bytesWritten);
OSTRA_API int ostra_opsata_set_rwbuf(unsigned char *buf, uint32_t len, uint64_t address, uint64_t pattern, int mode);
OSTRA_API int ostra_opsata_set_rwbuf_logic(unsigned char *buf, uint32_t len, uint32_t first, uint32_t second);
/* Returns the index of the first difference, or -1 (FFFFFFFFh) when equal. */
OSTRA_API int ostra_opsata_compare_buf_data(uint32_t len, const unsigned char *expected, const unsigned char *actual,
                                            uint64_t *expectedWindow, uint64_t *actualWindow);
OSTRA_API int ostra_opsata_data_set_managment_Buf(unsigned char *buf, uint64_t startLba, int rangeLength, int index,
                                                  int blocks);
OSTRA_API int ostra_identify_device(int busType, DEVICE_HANDLE handle, unsigned char *buf, int len);

/* ---------------------------------------------------------------------------------------------
 * Identify analysis
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_analyse_identify_data(int type, const unsigned char *raw, IdentifyInfo *out);
OSTRA_API int ostra_opsata_analyse_identify_data(const unsigned char *raw, IdentifyInfo *out);
OSTRA_API int ostra_opnvme_analyse_identify_data(const unsigned char *raw, IdentifyInfo *out);
OSTRA_API int ostra_analyse_feature_info(int type, const unsigned char *raw, int *featureInfo);
OSTRA_API int ostra_opsata_analyse_feature_info(const unsigned char *raw, int *featureInfo);
OSTRA_API int ostra_opnvme_analyse_feature_info(const unsigned char *raw, int *featureInfo);
OSTRA_API int ostra_analyse_transfer_mode(int type, const unsigned char *raw, int *transferMode, int driveIndex);
OSTRA_API int ostra_opsata_analyse_transfer_mode(const unsigned char *raw, int *transferMode);
OSTRA_API int ostra_opnvme_transfer_mode(int driveIndex, int *transferMode);

/* ---------------------------------------------------------------------------------------------
 * S.M.A.R.T.
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_smart(int type, DEVICE_HANDLE handle, unsigned char *buf, int len);
OSTRA_API int ostra_analyse_smart_data_withdescribe(int type, unsigned char *buf, SmartInfo *out,
                                                    const char *conffilepath, const char *smarttype);
OSTRA_API int ostra_opsata_analyse_smart_data_withconf(const unsigned char *buf, SmartInfo *out,
                                                       const char *conffilepath, const char *smarttype);
OSTRA_API int ostra_opnvme_analyse_smart_data_withconf(unsigned char *buf, SmartInfo *out, const char *conffilepath,
                                                       const char *smarttype);
OSTRA_API int ostra_opsata_analyse_smart_data(const unsigned char *src, unsigned char *dst);
OSTRA_API int ostra_opnvme_analyse_getlogpage(const unsigned char *src, unsigned char *dst);
OSTRA_API int ostra_get_smartinfo(void);
OSTRA_API int ostra_get_smartinfo_sata(void);
OSTRA_API int ostra_get_smartinfo_nvme(void);
OSTRA_API int ostra_get_smartinfo_usb2sata(void);
OSTRA_API int ostra_get_smartinfo_usb2nvme(void);

/* ---------------------------------------------------------------------------------------------
 * Basic information and the maker check
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_get_basicinfo(const char *path, SsdInfo *out);
/* Returns 1 when the drive is one of the maker's, else 0. */
OSTRA_API unsigned char ostra_is_zelssd(const char *model, const unsigned char *smartData);
OSTRA_API int PELORN_GetRandomKey(void);
OSTRA_API int PELORN_GetResult(void);

/* ---------------------------------------------------------------------------------------------
 * Firmware update and firmware log (BUS_SATA)
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostra_update(DEVICE_HANDLE handle, unsigned char *image, int len, const char *updateFw);
OSTRA_API int ostra_opsata_update_for_backend(DEVICE_HANDLE handle, unsigned char *image, unsigned int len);
OSTRA_API int ostra_analyse_firmware_in_smart_data(int type, const unsigned char *smartData, char *out);
OSTRA_API int ostra_opsata_analyse_firmware_in_smart_data(const unsigned char *smartData, char *out);
OSTRA_API int ostra_opsata_get_firmware_log(DEVICE_HANDLE handle, int sectors, unsigned int offset, unsigned char *buf);
OSTRA_API int ostra_opsata_get_firmware_logsize(DEVICE_HANDLE handle, int *size, unsigned char *flag);

/* ---------------------------------------------------------------------------------------------
 * Host information
 * ------------------------------------------------------------------------------------------- */
OSTRA_API int ostraapi_getcomputerinfo(ComputerInfo *info);
OSTRA_API int ostraapi_getboardinfo(BoardInfo *info);
OSTRA_API int ostraapi_getbiosinfo(BiosInfo *info);
OSTRA_API int ostraapi_getcpuinfo(CpuInfo *info);
OSTRA_API int ostraapi_getmeminfo(MemInfo *info);

/* ---------------------------------------------------------------------------------------------
 * Extensions: device facts that the program needs on platforms without drive letters.
 * ------------------------------------------------------------------------------------------- */
/* The number of the drive that holds the running system: the disk under the root file system on
 * Linux (through partitions, device-mapper and md), the lab's systemDisk. ERR_NOT_SUPPORTED when no
 * listed drive holds it; the lookup is made afresh on every call. ERR_NULL_ARG for a null pointer;
 * the system-disk lookup's own failure status (with its log line) when it fails. */
OSTRA_API int ostra_get_system_disk_number(int *diskNumber);
/* The mount point of one volume of a drive, by the name ostra_get_volumeinfo gave it, as a
 * NUL-terminated path in path[0..len). ERR_BUFFER_SIZE when it does not fit, ERR_NOT_SUPPORTED when the
 * drive has no such volume or the volume is not mounted. ERR_NULL_ARG for a null volume or path,
 * ERR_BUFFER_SIZE for len <= 0, ERR_LOGICAL_DRIVES when the volume list is unavailable; path is
 * written only on success. */
OSTRA_API int ostra_get_volume_mountpoint(int diskNumber, const char *volume, char *path, int len);
/* Where the library's error and warning lines go. By default each is written to standard error as
 * "[--ZELERR--] text" or "[--ZELWARNING--] text" and a newline. With a handler set, each whole line
 * (prefix and newline included) is passed to handler(line, context) instead, on the thread that
 * logs it; a null handler restores standard error. Progress lines (standard output) and trace lines
 * stay where they are. Returns ST_OK. */
/* The 1-based number of the partition that holds the root file system on the system disk (the
 * lab's systemPartition). ERR_NOT_SUPPORTED when the root file system is not a partition of a
 * listed disk (a device-mapper, md or network root); ERR_NULL_ARG for a null pointer. */
OSTRA_API int ostra_get_system_partition(int *partitionNumber);
/* The logical sector size of an open drive in bytes. ERR_IOCTL when the system cannot tell it,
 * ERR_NULL_ARG for a null pointer. */
OSTRA_API int ostra_get_sector_size(DEVICE_HANDLE handle, uint32_t *bytes);
/* Extension status code: the disk is in use (a partition mounted or held, or the disk opened
 * exclusively elsewhere, by this process or another). */
enum { ERR_BUSY = -30 };
/* Opens a whole disk to rewrite its partition layout: exclusively, so that it is refused while any
 * of its partitions is mounted or held (swap, RAID, LVM) or another exclusive open holds it (in any
 * process), and locked against probing by udev until it is closed with ostra_close_file. Transfers
 * are unbuffered, as with ostra_open_file. ERR_BUSY when it is in use; busy (when not null and
 * len > 0) then names the partition in use ("sdb1"), the disk itself when no partition can be
 * named, or is empty when the disk is held by another exclusive open. ERR_OPEN when it cannot be
 * opened for another reason. */
OSTRA_API int ostra_open_disk_exclusive(const char *path, DEVICE_HANDLE *handle, char *busy, int len);
/* Opens a whole disk to read it unchanged (a clone's source), held shared until it is closed with
 * ostra_close_file: ostra_open_disk_exclusive of it is refused meanwhile (in any process; on Linux
 * flock LOCK_SH on the disk's node, as the block-device locking convention has readers do).
 * Writes through the handle fail. ERR_BUSY while an exclusive open holds the disk, ERR_OPEN when it
 * cannot be opened, ERR_NOT_SUPPORTED where the platform has no such lock. */
OSTRA_API int ostra_open_disk_shared(const char *path, DEVICE_HANDLE *handle);
/* Takes that lock on a drive already open, until the handle is closed: exclusive (exclusive 1) for
 * a writer that leaves the layout alone (a firmware update), shared (0) for a reader that needs the
 * drive unchanged. ERR_BUSY while another holds it in a way that excludes this one;
 * ERR_NOT_SUPPORTED where the platform has no such lock. */
OSTRA_API int ostra_lock_disk(DEVICE_HANDLE handle, int exclusive);
/* A number that changes whenever the open drive's sectors may have changed, whoever wrote them (the
 * virtual lab's drives); ERR_NOT_SUPPORTED where the platform keeps none, ERR_NULL_ARG for a null
 * pointer. */
OSTRA_API int ostra_disk_write_generation(DEVICE_HANDLE handle, uint64_t *generation);
/* Whether the process runs on the virtual lab (TARNWELL_LAB, or a lab installed for a test): *lab 1,
 * or 0 on this machine's drives. A lab's volumes are folders, not file systems of their own: nothing
 * may be done to the file system that holds them. ERR_NULL_ARG for a null pointer. */
OSTRA_API int ostra_is_virtual_lab(int *lab);
/* A queue of raw transfers on an open drive with up to depth (1 to 64) in flight: on Linux io_uring
 * with the count buffers (buffers[i], sizes[i] bytes, aligned for direct I/O) registered once,
 * elsewhere (and in the virtual lab) each transfer runs when it is submitted. ERR_NULL_ARG, ERR_RANGE
 * for a depth out of range. Close it with ostra_queue_close, which waits for what is in flight. */
typedef struct OstraTransferQueue OstraTransferQueue;
OSTRA_API int ostra_queue_open(DEVICE_HANDLE handle, uint32_t depth, unsigned char *const *buffers,
                               const uint32_t *sizes, uint32_t count, OstraTransferQueue **queue);
/* Submits a read (write 0) or write of bytes at sector firstSector, a multiple of 512 bytes, tagged
 * tag. ERR_BUSY when depth transfers are in flight; ERR_READ or ERR_WRITE when it cannot be
 * submitted. */
OSTRA_API int ostra_queue_submit(OstraTransferQueue *queue, int write, unsigned char *buf, uint32_t bytes,
                                 uint64_t firstSector, uint64_t tag);
/* Waits for a submitted transfer to finish: its tag and the bytes it moved; ST_OK, or ERR_READ /
 * ERR_WRITE when it failed (ostra_get_lab_error is not involved: the error slot holds the system's
 * error). ERR_RANGE when none is in flight. */
OSTRA_API int ostra_queue_wait(OstraTransferQueue *queue, uint64_t *tag, uint32_t *bytes);
OSTRA_API int ostra_queue_close(OstraTransferQueue *queue);
/* Whether two paths name one disk: on Linux the same block device (dev_t), or drives reporting the
 * same WWN or serial number (one disk seen twice through multipath); in the virtual lab drives whose
 * images are one file. *same is 1 or 0. ERR_NULL_ARG for a null argument, ERR_OPEN when a path
 * cannot be examined. */
OSTRA_API int ostra_same_disk(const char *first, const char *second, int *same);
/* Has the drive write out what it holds in its own cache. ERR_IOCTL when that fails: then some of
 * what was written may not have reached the medium. */
OSTRA_API int ostra_flush_disk(DEVICE_HANDLE handle);
/* Has the system re-read the drive's partition table. ERR_IOCTL when that fails (the system then
 * still uses the table it had). */
OSTRA_API int ostra_reload_partition_table(DEVICE_HANDLE handle);
/* Sends every line the library writes (errors and warnings with their prefixes, progress lines) to handler, one
 * call per message, each ending in a newline, on the thread that wrote it; a null handler sends them to standard
 * error again. */
typedef void (*OstraLogHandler)(const char *line, void *context);
OSTRA_API int ostra_set_log_handler(OstraLogHandler handler, void *context);
/* Why the virtual lab the process runs on (TARNWELL_LAB) cannot be used, as one NUL-terminated line
 * in text[0..len), cut to fit: ERR_NOT_SUPPORTED with that line when the lab file was unusable (the
 * lab then lists no drive), ST_OK with an empty text when it loaded or when the process runs on this
 * machine's drives. ERR_NULL_ARG for a null text, ERR_BUFFER_SIZE for len <= 0. */
OSTRA_API int ostra_get_lab_error(char *text, int len);
/* SECURITY ERASE UNIT through SCSI/ATA translation as ostra_scsi_ata_translation_security_erase_unit,
 * with the host's wait given in seconds: an erase outlives the usual 30 seconds on many drives, and
 * a host that stops waiting aborts it. ERR_RANGE for timeoutSec <= 0. */
OSTRA_API int ostra_scsi_ata_translation_security_erase_unit_timed(DEVICE_HANDLE handle, unsigned char *buf, int len,
                                                                   int timeoutSec);
/* SECURITY DISABLE PASSWORD through SCSI/ATA translation, with the security data block of the other
 * security exports built in buf (512 bytes): takes back a password that
 * ostra_scsi_ata_translation_security_set_password set, so that a drive whose erase did not run does
 * not come up locked at its next power-up. */
OSTRA_API int ostra_scsi_ata_translation_security_disable_password(DEVICE_HANDLE handle, unsigned char *buf, int len);
/* SECURITY SET PASSWORD (command F1h), SECURITY ERASE UNIT (F4h, a normal erase) or SECURITY DISABLE
 * PASSWORD (F6h) through SCSI/ATA translation for the user password, which is empty: buf (at least
 * len >= 512 bytes) is rewritten to that security data block (all zero: word 0 names the user
 * password, security level high). Setting the user password enables a drive's security, which
 * SECURITY ERASE UNIT needs; the erase then leaves security disabled and no user password set. The
 * host waits timeoutSec seconds. ERR_RANGE for another command or timeoutSec <= 0. */
OSTRA_API int ostra_scsi_ata_translation_security_user(DEVICE_HANDLE handle, int command, unsigned char *buf, int len,
                                                       int timeoutSec);
/* How long to wait for SECURITY ERASE UNIT from a drive's 512-byte IDENTIFY DEVICE data (words 89
 * and 90): half as long again as the erase time the drive reports and at least a minute more, at
 * least 30 seconds, and 1800 seconds when it reports none. 0 for a null identify. */
OSTRA_API int ostra_security_erase_timeout(const unsigned char *identify, int enhanced);
/* Opens a drive as ostra_open_file does, for queries only (identify, S.M.A.R.T., the bus probes):
 * on Linux read-only and non-blocking, so that closing it does not make the system re-examine the
 * disk; raw writes and commands the system keeps for writers fail on such a handle. Elsewhere the
 * same open as ostra_open_file. ERR_OPEN when it cannot be opened (ostra_get_zelerror tells why).
 * Close it with ostra_close_file. */
OSTRA_API int ostra_open_file_readonly(const char *path, DEVICE_HANDLE *handle);
/* S.M.A.R.T. READ ATTRIBUTE THRESHOLDS (SMART command B0h, feature D1h) into buf[0..len), 512 bytes
 * for the whole table: bytes 0-1 revision, then 30 entries of 12 bytes from byte 2 (byte 0 the
 * attribute identifier, byte 1 its threshold), in the order of the attributes of READ DATA. Type
 * BUS_SATA sends it over ATA pass-through, BUS_USB2SATA through SCSI/ATA translation; any other type
 * ERR_NOT_SUPPORTED with nothing read. The buffer checks and the errors of the transport are those of
 * ostra_opsata_ata_smart and ostra_scsi_ata_translation_smart_read_data. */
OSTRA_API int ostra_smart_thresholds(int type, DEVICE_HANDLE handle, unsigned char *buf, int len);
/* NVMe secure erase. busType picks the way the command goes: BUS_NVME as an admin command, BUS_USB2NVME
 * through the bridge's NVMe tunnel (the command header and a data or non-data phase, as
 * ostra_scsi_nvme_translation_*); ERR_NOT_SUPPORTED for another bus, and on a platform whose NVMe
 * access carries no general admin command. ERR_DEVICE when the drive completes the command with an
 * error status. */
/* The namespace the opened device stands for (NVMe: the namespace of the block device; behind a
 * bridge 1, the one namespace bridges show). ERR_NULL_ARG for a null nsid. */
OSTRA_API int ostra_nvme_namespace_id(DEVICE_HANDLE handle, int busType, uint32_t *nsid);
/* IDENTIFY (CNS 00h) of namespace nsid: its 4096-byte data structure (size, FLBAS in byte 26, the LBA
 * formats from byte 128, DPS in byte 29). ERR_BUFFER_SIZE for len < 4096, ERR_NULL_ARG for a null buf. */
OSTRA_API int ostra_nvme_identify_namespace(DEVICE_HANDLE handle, int busType, uint32_t nsid, unsigned char *buf,
                                            int len);
/* FORMAT NVM (80h) of namespace nsid (FFFFFFFFh: every namespace) with secure erase setting
 * secureErase (0 none, 1 user data erase, 2 cryptographic erase). The LBA format, metadata and
 * protection settings are given as a namespace's identify data holds them, flbas (byte 26) and dps
 * (byte 29): passing the namespace's own keeps its sector size and metadata. The host waits
 * timeoutSec seconds (a format may take minutes; a host that stops waiting aborts it). ERR_RANGE for
 * secureErase outside 0..2 or timeoutSec <= 0. Unlike ostra_opnvme_admin_formatnvme, which always
 * asks for LBA format 0. */
OSTRA_API int ostra_nvme_format(DEVICE_HANDLE handle, int busType, uint32_t nsid, int flbas, int dps, int secureErase,
                                int timeoutSec);
/* SANITIZE (84h) with action 1 (exit failure mode), 2 (block erase), 3 (overwrite, one pass of
 * zeros) or 4 (crypto erase); flags bit 0 allows an unrestricted exit from a failed sanitize (AUSE),
 * bit 1 asks the drive not to deallocate afterwards (No-Deallocate). The command returns once the
 * drive has started; the sanitize runs on in the drive: follow it with ostra_nvme_sanitize_status.
 * ERR_RANGE for another action or flag. */
OSTRA_API int ostra_nvme_sanitize(DEVICE_HANDLE handle, int busType, int action, int flags);
/* The Sanitize Status log page (81h): 512 bytes into buf (SPROG in bytes 0-1, progress out of 65536;
 * SSTAT in bytes 2-3: bits 2:0 0 never sanitized, 1 completed, 2 in progress, 3 failed, 4 completed
 * without deallocation). ERR_BUFFER_SIZE for len < 512, ERR_NULL_ARG for a null buf. */
OSTRA_API int ostra_nvme_sanitize_status(DEVICE_HANDLE handle, int busType, unsigned char *buf, int len);
/* SMART RETURN STATUS (SMART command B0h, feature DAh): the drive's own verdict. *failing is 0 when the returned
 * LBA mid/high are 4Fh/C2h (no threshold exceeded) and 1 when they are F4h/2Ch. type BUS_SATA sends it over ATA
 * pass-through, BUS_USB2SATA through SCSI/ATA translation; another type ERR_NOT_SUPPORTED. ERR_NOT_SUPPORTED also
 * when the returned registers cannot be had (a bridge that gives no ATA status return) or hold neither signature;
 * ERR_DEVICE when the drive aborts it (S.M.A.R.T. disabled); ERR_NULL_ARG for a null failing. */
OSTRA_API int ostra_smart_return_status(int type, DEVICE_HANDLE handle, int *failing);
/* Reads count pages (512 bytes each, 1..255) of an ATA log from page `page` into buf[0..len): gp 1 by READ LOG EXT
 * (2Fh; the GP logs, page 0..65535), gp 0 by SMART READ LOG (B0h, feature D5h; the SMART logs, page must be 0).
 * logAddress 0..255. type BUS_SATA or BUS_USB2SATA; another type ERR_NOT_SUPPORTED. ERR_RANGE for arguments out of
 * range, ERR_BUFFER_SIZE for len < 512 * count, ERR_DEVICE when the drive aborts it (a log it does not offer). */
OSTRA_API int ostra_ata_read_log(int type, DEVICE_HANDLE handle, int gp, int logAddress, int page, int count,
                                 unsigned char *buf, int len);
/* NVMe Get Log Page (02h) of log lid (0..255) for namespace nsid (FFFFFFFFh: the controller), len bytes from
 * offset 0 into buf (len a multiple of 4, 4..16384). busType BUS_NVME sends it as an admin command, BUS_USB2NVME
 * through the bridge's NVMe tunnel; another bus ERR_NOT_SUPPORTED. ERR_RANGE for a bad lid or len, ERR_DEVICE when
 * the drive completes it with an error status (a log it does not have). */
OSTRA_API int ostra_nvme_get_log(DEVICE_HANDLE handle, int busType, int lid, uint32_t nsid, unsigned char *buf,
                                 int len);
/* Starts or aborts a drive's self-test: SMART EXECUTE OFF-LINE IMMEDIATE (B0h, feature D4h) with test 1 (short),
 * 2 (extended) or 3 (conveyance) in off-line mode, where the command returns at once and the drive runs the test
 * while it keeps answering, or 127 (7Fh) to abort the running one. Follow it by the self-test execution status of
 * the S.M.A.R.T. data (byte 363) and read its result from the self-test log (SMART log 06h, GP log 07h) with
 * ostra_ata_read_log. type BUS_SATA over ATA pass-through, BUS_USB2SATA through SCSI/ATA translation; another
 * type ERR_NOT_SUPPORTED. ERR_RANGE for another test; ERR_DEVICE when the drive aborts the command (a test it
 * does not offer, or one while another runs); ERR_NOT_SUPPORTED also when a bridge refuses the command without
 * passing it to the drive. */
OSTRA_API int ostra_ata_self_test(int type, DEVICE_HANDLE handle, int test);
/* NVMe Device Self-test (14h) with code 1 (short), 2 (extended) or 15 (Fh, abort) of namespace nsid (FFFFFFFFh:
 * the controller and every namespace; 0 the controller alone). The command returns once the test has started;
 * follow it and read its result in the Device Self-test log (06h) with ostra_nvme_get_log. busType BUS_NVME as
 * an admin command, BUS_USB2NVME through the bridge's NVMe tunnel; another bus ERR_NOT_SUPPORTED. ERR_RANGE for
 * another code; ERR_DEVICE when the drive completes it with an error status (self-tests not offered, one in
 * progress); ERR_NOT_SUPPORTED also when the bridge refuses the command without passing it to the drive. */
OSTRA_API int ostra_nvme_self_test(DEVICE_HANDLE handle, int busType, int code, uint32_t nsid);
/* Writes text through the library's channel for progress lines, the one its own lines take: as one line (a
 * newline added when text has none) to the handler of ostra_set_log_handler when one is set, else as it is to
 * standard error, never to standard output. For the flows of a program built over the library. ERR_NULL_ARG for
 * a null text. */
OSTRA_API int ostra_log_info(const char *text);
/* Whether two drives are namespaces of one NVMe controller, so that a sanitize, or a format that
 * reaches every namespace, sent through one erases the other too: on Linux the nvmeXnY block
 * devices under one /sys/class/nvme/nvmeX (a namespace reached through several controllers counts
 * for each of them); in the virtual lab drives with the same "controller". A drive shares its
 * controller with itself; a drive that is no NVMe namespace shares it with no other drive. *same
 * is 1 or 0. ERR_NULL_ARG for a null argument, ERR_OPEN when a path cannot be examined. */
OSTRA_API int ostra_same_controller(const char *first, const char *second, int *same);
/* The name that stays with a drive from boot to boot and port to port, beside the path of its
 * DiskInfo (on Linux its device node, /dev/sda or /dev/nvme0n1; in the virtual lab its lab name), as
 * a NUL-terminated text in name[0..len): on Linux its link in /dev/disk/by-id that resolves to the
 * path (of the bus, model and serial first, then the WWN or EUI one), empty when it has none (and in
 * the lab and on Windows). Looked up afresh on every call; no drive is opened. ERR_NULL_ARG for a
 * null path or name, ERR_BUFFER_SIZE for a len <= 0 or a name that does not fit (512 bytes always
 * do); name is written only on success. */
OSTRA_API int ostra_get_stable_name(const char *path, char *name, int len);

/* Tells the drive that sectors firstSector .. firstSector + sectors - 1 (512 bytes each) hold no data:
 * on Linux BLKDISCARD, where the drive's queue offers discard (TRIM, DEALLOCATE, UNMAP); in the
 * virtual lab the image file gets a hole there (counted as a discard among the drive's media
 * events). What the sectors read afterwards is up to the drive. ERR_NOT_SUPPORTED, with nothing
 * done, when the drive offers no discard; ERR_RANGE when the sectors lie past its end; ERR_IOCTL
 * when the discard fails. */
OSTRA_API int ostra_discard_sectors(DEVICE_HANDLE handle, uint64_t firstSector, uint64_t sectors);

#ifdef __cplusplus
}
#endif

#endif /* OSTRA_API_H */
