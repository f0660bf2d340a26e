/* SPDX-License-Identifier: LGPL-2.1-or-later */
// The lab file: the simulated drives a virtual lab holds, read once when the lab backend starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ostra::lab {

enum class Bus { Sata, UsbSata, Nvme, UsbNvme, Other };

struct VolumeConfig {
    std::string name;
    std::string mountPoint; // absolute
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
};

// Commands that end with a device error, by family and command byte / opcode.
struct FailCommands {
    std::set<uint8_t> ata;
    std::set<uint8_t> nvmeAdmin;
    std::set<uint8_t> nvmeIo;
    std::set<uint8_t> scsi;
};

// Commands that fail a given number of times and then succeed, by family and command byte /
// opcode: the failures left.
struct PassingCommandFaults {
    std::map<uint8_t, uint32_t> ata;
    std::map<uint8_t, uint32_t> nvmeAdmin;
    std::map<uint8_t, uint32_t> nvmeIo;
    std::map<uint8_t, uint32_t> scsi;
};

struct Faults {
    std::set<uint64_t> readErrorSectors;  // 512-byte sector numbers
    std::set<uint64_t> writeErrorSectors; // 512-byte sector numbers
    FailCommands failCommands;
    bool securityFrozen = false;
    bool openRefused = false;     // the system refuses to open the drive (EACCES), as it may even to root
    bool failAllCommands = false; // every device command (ATA, SCSI, NVMe) fails with EIO
    // Passing faults: each request that meets one fails (EIO, or the command's device error) and
    // uses up one failure; once none is left the request succeeds. The counts are the failures
    // left, per sector (512-byte sector number) or per command, for this process.
    std::map<uint64_t, uint32_t> passingReadErrors;
    std::map<uint64_t, uint32_t> passingWriteErrors;
    PassingCommandFaults passingFailCommands;
    uint32_t flushFailures = 0;  // cache flushes that fail (EIO) before one succeeds
    uint32_t reloadFailures = 0; // partition-table reloads that fail (EIO) before one succeeds
    // Every command the drive is sent (ATA, SCSI, NVMe) is answered this many milliseconds late, as
    // a drive that hangs in error recovery or a bridge that stalls.
    uint32_t answerDelayMs = 0;
};

// What secure erase a lab NVMe drive offers, and how its erase runs.
struct NvmeEraseConfig {
    uint32_t sanicap = 0x2;       // SANICAP: bit 0 crypto erase, bit 1 block erase, bit 2 overwrite
    uint8_t fna = 0;              // FNA: bit 0 format, bit 1 secure erase applies to all namespaces; bit 2 crypto erase
    bool format = true;           // FORMAT NVM offered (OACS bit 1)
    uint32_t sanitizeMs = 0;      // how long a sanitize runs in the drive after its command returned
    bool cryptoRandom = false;    // a crypto erase leaves random bytes (else zeros)
    bool failsHalfWay = false;    // format and sanitize fail with half of the range erased
    bool sanitizeResumed = false; // a sanitize cut off by a power loss runs again from the start
};

// A drive that wears and gathers errors with time, so that its history can be tested without
// waiting: from "since" (seconds since the epoch) to the lab's clock (TARNWELL_CLOCK, seconds since
// the epoch, else the system clock) each figure grows by its rate a day, whole steps only.
struct AgeingConfig {
    bool given = false;
    int64_t since = 0;
    double percentageUsedPerDay = 0;  // NVMe Percentage Used; SATA 202 raw up and 177 down
    double reallocatedPerDay = 0;     // SATA 5
    double pendingPerDay = 0;         // SATA 197, where the drive's table has it
    double uncorrectablePerDay = 0;   // SATA 198, where the drive's table has it
    double mediaErrorsPerDay = 0;     // NVMe
    double errorLogEntriesPerDay = 0; // NVMe
    double writtenBytesPerDay = 0;    // NVMe data units written; SATA 241 (512-byte units)
    double temperaturePerDay = 0;     // ℃ (may be negative)
};

// A lab drive's self-tests ("selfTest"): how long each runs, which fails and where.
struct SelfTestConfig {
    bool offered = false; // SATA drives offer self-tests with a "selfTest"; NVMe drives unless "offered": false
    uint32_t shortSeconds = 0;
    uint32_t extendedSeconds = 0;
    bool conveyance = false; // SATA: with a "conveyanceSeconds"
    uint32_t conveyanceSeconds = 0;
    uint8_t fails = 0; // the test that fails (1 short, 2 extended, 3 conveyance); 0 none
    uint64_t failLba = 0;
    bool bridgePasses = true; // a USB bridge passes the self-test command to the drive
};

struct DriveConfig {
    size_t fileIndex = 0; // position in the lab file's "drives"
    int number = 0;
    Bus bus = Bus::Sata;
    std::string imagePath; // absolute or relative to the working directory, resolved against the lab file
    uint64_t sizeBytes = 0;
    uint32_t sectorSize = 512;
    std::vector<uint8_t> identify; // raw identify data when the file gives one (512 ATA, 4096 NVMe)
    std::vector<uint8_t> smart;    // raw S.M.A.R.T. data / health log when the file gives one (512)
    // Logs by log address (ATA: whole 512-byte pages) or log identifier (NVMe: up to 16384 bytes).
    std::map<uint8_t, std::vector<uint8_t>> logs;
    bool smartFailing = false; // SMART RETURN STATUS says a threshold is exceeded
    // S.M.A.R.T. thresholds of a SATA drive by attribute identifier, over the drive's defaults.
    std::map<uint8_t, uint8_t> smartThresholds;
    std::string model;
    std::string serial;
    std::string firmware;
    bool hasWwn = false; // without a "wwn" the drive reports no world wide name
    uint8_t wwn[8] = {}; // NAA 5 name, most significant byte first
    int pcieLinkWidth = 0;
    // Raw reads and writes together move at most this many bytes a second (one channel, as a
    // drive's link is); 0: as fast as the image file allows.
    uint64_t throughputBytesPerSecond = 0;
    bool hasVendor = false; // the maker's vendor channel answers only when the lab file gives "vendor"
    bool hasInfoBlock = false;
    bool hasLog = false;
    std::vector<uint8_t> infoBlock;
    std::vector<uint8_t> log;
    std::string microcodeOut; // empty: the drive refuses DOWNLOAD MICROCODE
    // ATA security: a user password set before the lab's first start (the drive then comes up
    // locked, security level high), used when the image has no security side file yet.
    bool hasSecurityPassword = false;
    std::string securityPassword; // up to 32 bytes, padded with zeros
    std::vector<VolumeConfig> volumes;
    Faults faults;
    AgeingConfig ageing;
    NvmeEraseConfig nvmeErase;
    SelfTestConfig selfTest;
    // NVMe: the controller the drive is a namespace of; empty for a controller of its own. Drives
    // with one controller are its namespaces 1..namespaceCount, in the lab file's order.
    std::string controller;
    uint32_t namespaceId = 1;
    uint32_t namespaceCount = 1;
};

struct LabConfig {
    std::string file;
    std::string labDir; // the folder that holds the lab file, canonical; missing images are made only below it
    bool hasSystemDisk = false;
    int systemDisk = -1;
    int systemPartition = 0; // 0 when the file names none
    // Where the lab writes, when the process lets it go, what reached each drive (opens by kind,
    // device commands); empty: nowhere. Absolute, below labDir.
    std::string activityFile;
    std::vector<DriveConfig> drives; // ascending number
};

// Reads and checks a lab file. On failure returns false and sets error to one line naming the file
// and the field, e.g. "lab /x/lab.json: drives[1].bus: expected one of sata, usb-sata, nvme,
// usb-nvme, other".
bool parseLabFile(const std::string &path, LabConfig &config, std::string &error);
// The text of a lab file; false with error set to one line naming the file.
bool readLabText(const std::string &path, std::string &text, std::string &error);
// The same for the text of a lab file that was read already; path names it in errors and gives the
// lab folder that the files it names are resolved against.
bool parseLabText(const std::string &text, const std::string &path, LabConfig &config, std::string &error);

// The drive path of a lab drive number: \\.\PHYSICALDRIVE and the number.
std::string drivePath(int number);

const char *busName(Bus bus);

} // namespace ostra::lab
