// SPDX-License-Identifier: LGPL-2.1-or-later
// The virtual lab's backend: simulated drives from a lab file behind the device-layer seam.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "core/log.h"
#include "platform/backend.h"
#include "platform/sim/lab.h"
#include "platform/sim/lab_config.h"
#include "platform/sim/lab_drive.h"
#include "platform/sim/lab_file.h"
#include "platform/sim/lab_nvme.h"
#include "platform/sim/lab_sata.h"
#include "platform/sim/lab_scsi.h"

namespace ostra {

namespace {

using lab::Bus;
using lab::Drive;

// Lab handles are opaque numbers far from any file descriptor, so that a lab handle handed to a
// real platform call, or the reverse, fails instead of reaching a device.
constexpr uintptr_t kFirstHandle = 0x1AB00000;

class LabBackend : public Backend {
public:
    explicit LabBackend(const char *labFile);
    ~LabBackend() override;

    const char *name() const override { return "lab"; }
    bool open(const char *path, DEVICE_HANDLE *handle, int *osError) override;
    bool openReadOnly(const char *path, DEVICE_HANDLE *handle, int *osError) override;
    bool close(DEVICE_HANDLE handle, int *osError) override;
    AtaOutcome ata(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], uint8_t *buf, uint32_t len,
                   uint32_t timeoutSec) override;
    AtaOutcome ataExt(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], const uint8_t previous[5],
                      uint8_t *buf, uint32_t len, uint32_t timeoutSec) override;
    ScsiOutcome scsi(DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf,
                     uint32_t len, uint32_t timeoutSec) override;
    NvmeOutcome nvmeAdmin(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t timeoutSec,
                          uint32_t dataType, uint32_t requestValue) override;
    NvmeOutcome nvmeIo(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                       uint32_t timeoutSec) override;
    RawOutcome readSectors(DEVICE_HANDLE handle, uint64_t firstSector, uint8_t *buf, uint32_t count) override;
    RawOutcome writeSectors(DEVICE_HANDLE handle, uint64_t firstSector, const uint8_t *buf, uint32_t count) override;
    std::vector<DiskEntry> listDisks() override;
    int systemDisk(int *number) override;
    int volumes(int diskNumber, std::vector<VolumeEntry> &out) override;
    int storageBus(const char *path, StorageBus *bus, int *osError) override;
    int pcieLinkWidth(int diskNumber) override;
    int systemPartition(int *number) override;
    int sectorSize(DEVICE_HANDLE handle, uint32_t *bytes, int *osError) override;
    int openExclusive(const char *path, DEVICE_HANDLE *handle, std::string &busy, int *osError) override;
    int openShared(const char *path, DEVICE_HANDLE *handle, int *osError) override;
    int lockDisk(DEVICE_HANDLE handle, bool exclusive, int *osError) override;
    int writeGeneration(DEVICE_HANDLE handle, uint64_t *generation, int *osError) override;
    int sameDisk(const char *first, const char *second, bool *same, int *osError) override;
    int sameController(const char *first, const char *second, bool *same, int *osError) override;
    int flush(DEVICE_HANDLE handle, int *osError) override;
    int reloadLayout(DEVICE_HANDLE handle, int *osError) override;
    int discard(DEVICE_HANDLE handle, uint64_t firstSector, uint64_t sectors, int *osError) override;
    int nvmeNamespaceId(DEVICE_HANDLE handle, uint32_t *nsid, int *osError) override;

    int systemPartition() const { return config_.systemPartition; }
    const Drive *driveNumbered(int number) const;
    bool takeMediaEvents(int number, std::vector<lab::MediaEvent> &out);
    const std::string &loadError() const { return loadError_; }

private:
    // Reads the lab file and opens every drive's image; false with error set to one line.
    bool load(const std::string &path, std::string &error);
    Drive *driveOf(DEVICE_HANDLE handle);
    template <typename Outcome>
    Drive *requestTarget(DEVICE_HANDLE handle, const void *buf, uint32_t len, Outcome &failure);
    template <typename Outcome>
    Drive *requestTarget(DEVICE_HANDLE handle, const void *buf, uint32_t len, Bus carrier, int refusal,
                         Outcome &failure);
    Drive *driveByNumber(int number);
    Drive *driveByPath(const char *path);
    bool openDrive(const char *path, bool writable, DEVICE_HANDLE *handle, int *osError);
    // Counts a device command that reached drive; false when the drive fails every command (out
    // is then the failure).
    template <typename Outcome> static bool admitCommand(Drive &drive, Outcome &out);
    void writeActivity() const;
    // A raw transfer's checks, shared by reads and writes; false with out set when refused.
    bool rawAllowed(const Drive &drive, uint64_t firstSector, const void *buf, uint32_t count, RawOutcome &out) const;

    // A lab from its text: the configuration and every drive with its image open.
    static bool build(const std::string &text, const std::string &path, lab::LabConfig &config,
                      std::vector<std::unique_ptr<Drive>> &drives, std::string &error);
    // Takes up an edit of the lab file while no drive is open.
    void followLabFile();

    // The lab as loaded; replaced, under drivesMutex_, when the lab file has been edited.
    std::mutex drivesMutex_;
    lab::LabConfig config_;
    std::string loadError_;                      // empty when the lab file was usable
    std::vector<std::unique_ptr<Drive>> drives_; // ascending number
    std::vector<std::unique_ptr<Drive>> retired_;
    std::string loadedText_;
    std::string reloadError_; // the last edit that could not be used
    std::mutex handlesMutex_;
    std::map<uintptr_t, Drive *> handles_;
    std::map<uintptr_t, Drive *> exclusive_; // the handles of openExclusive, a subset of handles_
    std::map<uintptr_t, Drive *> shared_;    // the handles of openShared, a subset of handles_
    std::set<uintptr_t> readOnly_;           // the handles of openReadOnly, a subset of handles_
    uintptr_t nextHandle_ = kFirstHandle;
};

namespace {

bool holdsDrive(const std::map<uintptr_t, Drive *> &handles, const Drive *drive)
{
    return std::any_of(handles.begin(), handles.end(),
                       [&](const std::pair<const uintptr_t, Drive *> &h) { return h.second == drive; });
}

} // namespace

LabBackend::LabBackend(const char *labFile)
{
    const std::string path = labFile != nullptr ? labFile : "";
    if (!load(path, loadError_)) {
        log_error("%s", loadError_.c_str());
        config_ = lab::LabConfig{};
        config_.file = path;
    }
}

LabBackend::~LabBackend()
{
    if (!config_.activityFile.empty()) {
        writeActivity();
    }
}

void LabBackend::writeActivity() const
{
    std::string text = "{\"drives\":[";
    for (size_t i = 0; i < drives_.size(); ++i) {
        const Drive &d = *drives_[i];
        text += (i == 0 ? "" : ",") + std::string("{\"number\":") + std::to_string(d.config.number) +
                ",\"readOnlyOpens\":" + std::to_string(d.readOnlyOpens.load()) +
                ",\"writableOpens\":" + std::to_string(d.writableOpens.load()) +
                ",\"commands\":" + std::to_string(d.commandsReceived.load()) + "}";
    }
    text += "]}\n";
    lab::RegularFile file;
    std::string why;
    if (!lab::RegularFile::open({config_.activityFile, config_.labDir, lab::Access::Write, true, false}, file, why) ||
        file.truncate(0) != 0 || file.writeAt(0, reinterpret_cast<const uint8_t *>(text.data()), text.size()) != 0) {
        log_error("lab activity file: %s", why.empty() ? config_.activityFile.c_str() : why.c_str());
    }
}

const Drive *LabBackend::driveNumbered(int number) const
{
    for (const auto &d : drives_) {
        if (d->config.number == number) {
            return d.get();
        }
    }
    return nullptr;
}

bool LabBackend::takeMediaEvents(int number, std::vector<lab::MediaEvent> &out)
{
    Drive *drive = driveByNumber(number);
    if (drive == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(drive->mutex);
    out.assign(drive->mediaEvents.begin(), drive->mediaEvents.end());
    drive->mediaEvents.clear();
    return true;
}

template <typename Outcome> bool LabBackend::admitCommand(Drive &drive, Outcome &out)
{
    drive.commandsReceived.fetch_add(1);
    if (drive.config.faults.failAllCommands) {
        out.requestFailed = true;
        out.osError = EIO;
        return false;
    }
    return true;
}

bool LabBackend::load(const std::string &path, std::string &error)
{
    std::string text;
    lab::LabConfig config;
    std::vector<std::unique_ptr<Drive>> drives;
    if (!lab::readLabText(path, text, error)) {
        return false;
    }
    if (!build(text, path, config, drives, error)) {
        config_ = std::move(config);
        return false;
    }
    config_ = std::move(config);
    drives_ = std::move(drives);
    loadedText_ = text;
    return true;
}

bool LabBackend::build(const std::string &text, const std::string &path, lab::LabConfig &config,
                       std::vector<std::unique_ptr<Drive>> &drives, std::string &error)
{
    if (!lab::parseLabText(text, path, config, error)) {
        return false;
    }
    // The namespaces of one controller share its mutex and its model's controller state.
    std::map<std::string, std::shared_ptr<std::mutex>> controllerLocks;
    std::map<std::string, Drive *> controllers;
    for (const auto &cfg : config.drives) {
        std::shared_ptr<std::mutex> lock;
        if (!cfg.controller.empty()) {
            auto &shared = controllerLocks[cfg.controller];
            shared = shared ? shared : std::make_shared<std::mutex>();
            lock = shared;
        }
        auto drive = std::make_unique<Drive>(cfg, config.labDir, lock);
        if (!cfg.controller.empty()) {
            Drive *&first = controllers[cfg.controller];
            if (first == nullptr) {
                first = drive.get();
            } else {
                drive->nvme->joinController(*first->nvme);
            }
        }
        std::string why;
        const std::string where = "lab " + path + ": drives[" + std::to_string(cfg.fileIndex) + "]";
        if (!drive->image.open(cfg.imagePath, config.labDir, cfg.sizeBytes, why)) {
            error = where + ".image: " + why;
            return false;
        }
        // Only a download writes the microcode output; here it is only looked at.
        if (!cfg.microcodeOut.empty() &&
            !lab::canOpen({cfg.microcodeOut, config.labDir, lab::Access::Write, true, false}, why)) {
            error = where + ".vendor.microcodeOut: " + why;
            return false;
        }
        drives.push_back(std::move(drive));
    }
    return true;
}

void LabBackend::followLabFile()
{
    std::string file;
    {
        std::lock_guard<std::mutex> lock(drivesMutex_);
        file = config_.file;
    }
    std::string text;
    std::string error;
    if (file.empty() || !lab::readLabText(file, text, error)) {
        return; // gone for a moment (an editor replacing it): the drives stay as they are
    }
    std::lock_guard<std::mutex> lock(drivesMutex_);
    if (text == loadedText_) {
        return;
    }
    {
        // A drive in use keeps its lab until it is closed: the edit takes effect at a later listing.
        std::lock_guard<std::mutex> handles(handlesMutex_);
        if (!handles_.empty()) {
            return;
        }
    }
    lab::LabConfig config;
    std::vector<std::unique_ptr<Drive>> drives;
    if (!build(text, file, config, drives, error)) {
        // A half-written or wrong edit: said once, and the drives stay as they were.
        if (error != reloadError_) {
            log_error("%s", error.c_str());
            reloadError_ = error;
        }
        return;
    }
    // Drives of the old lab stay allocated: a caller may still hold one it looked up.
    for (auto &drive : drives_) {
        retired_.push_back(std::move(drive));
    }
    config_ = std::move(config);
    drives_ = std::move(drives);
    loadedText_ = text;
    loadError_.clear();
    reloadError_.clear();
}

Drive *LabBackend::driveOf(DEVICE_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(handlesMutex_);
    const auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
    return it != handles_.end() ? it->second : nullptr;
}

Drive *LabBackend::driveByNumber(int number)
{
    std::lock_guard<std::mutex> lock(drivesMutex_);
    for (const auto &d : drives_) {
        if (d->config.number == number) {
            return d.get();
        }
    }
    return nullptr;
}

Drive *LabBackend::driveByPath(const char *path)
{
    if (path == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(drivesMutex_);
    for (const auto &d : drives_) {
        if (lab::drivePath(d->config.number) == path) {
            return d.get();
        }
    }
    return nullptr;
}

bool LabBackend::openDrive(const char *path, bool writable, DEVICE_HANDLE *handle, int *osError)
{
    Drive *drive = driveByPath(path);
    if (drive == nullptr) {
        *handle = OSTRA_INVALID_HANDLE;
        *osError = ENOENT;
        return false;
    }
    if (drive->config.faults.openRefused) {
        *handle = OSTRA_INVALID_HANDLE;
        *osError = EACCES;
        return false;
    }
    (writable ? drive->writableOpens : drive->readOnlyOpens).fetch_add(1);
    std::lock_guard<std::mutex> lock(handlesMutex_);
    const uintptr_t id = nextHandle_++;
    handles_[id] = drive;
    if (!writable) {
        readOnly_.insert(id);
    }
    *handle = reinterpret_cast<DEVICE_HANDLE>(id);
    return true;
}

bool LabBackend::open(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    return openDrive(path, true, handle, osError);
}

// The lab takes the same commands on either kind of handle, as the kernel does from a process with
// the rights to send them; raw writes through a read-only handle fail (EBADF) as they do there.
bool LabBackend::openReadOnly(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    return openDrive(path, false, handle, osError);
}

bool LabBackend::close(DEVICE_HANDLE handle, int *osError)
{
    std::lock_guard<std::mutex> lock(handlesMutex_);
    if (handles_.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
        *osError = EBADF;
        return false;
    }
    readOnly_.erase(reinterpret_cast<uintptr_t>(handle));
    const auto exclusive = exclusive_.find(reinterpret_cast<uintptr_t>(handle));
    if (exclusive != exclusive_.end()) {
        exclusive->second->image.unlock();
        exclusive_.erase(exclusive);
    }
    const auto shared = shared_.find(reinterpret_cast<uintptr_t>(handle));
    if (shared != shared_.end()) {
        Drive *drive = shared->second;
        shared_.erase(shared);
        if (!holdsDrive(shared_, drive)) { // the image's lock goes with the last shared handle
            drive->image.unlock();
        }
    }
    return true;
}

// A drive with the answer-delay fault answers late; the wait holds no lock, so that other drives,
// and other handles, keep working meanwhile.
static void answerLate(const Drive &drive)
{
    if (drive.config.faults.answerDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(drive.config.faults.answerDelayMs));
    }
}

template <typename Outcome> Outcome requestFailure(int osError)
{
    Outcome out;
    out.requestFailed = true;
    out.osError = osError;
    return out;
}

// The drive a request addresses, or nullptr with failure filled in: a handle that is not open, or a
// data length without a buffer.
template <typename Outcome>
Drive *LabBackend::requestTarget(DEVICE_HANDLE handle, const void *buf, uint32_t len, Outcome &failure)
{
    Drive *drive = driveOf(handle);
    if (drive == nullptr) {
        failure = requestFailure<Outcome>(EBADF);
        return nullptr;
    }
    if (len != 0 && buf == nullptr) {
        failure = requestFailure<Outcome>(EFAULT);
        return nullptr;
    }
    return drive;
}

// The same, for a kind of request that only a drive on the carrier bus takes; the others refuse it
// with the errno the kernel gives on such a path.
template <typename Outcome>
Drive *LabBackend::requestTarget(DEVICE_HANDLE handle, const void *buf, uint32_t len, Bus carrier, int refusal,
                                 Outcome &failure)
{
    Drive *drive = requestTarget(handle, buf, len, failure);
    if (drive != nullptr && drive->config.bus != carrier) {
        failure = requestFailure<Outcome>(refusal);
        return nullptr;
    }
    return drive;
}

AtaOutcome LabBackend::ata(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], uint8_t *buf, uint32_t len,
                           uint32_t timeoutSec)
{
    return ataExt(handle, dir, regs, nullptr, buf, len, timeoutSec);
}

// Only a drive on a SATA port carries ATA pass-through; bridges and NVMe paths refuse it. previous:
// the high-order registers of a 48-bit command, null for a 28-bit one.
AtaOutcome LabBackend::ataExt(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], const uint8_t previous[5],
                              uint8_t *buf, uint32_t len, uint32_t)
{
    AtaOutcome out;
    Drive *drive = requestTarget(handle, buf, len, Bus::Sata, EIO, out);
    if (drive == nullptr || !admitCommand(*drive, out)) {
        return out;
    }
    answerLate(*drive);
    std::lock_guard<std::mutex> lock(drive->mutex);
    drive->sata->execute(regs, dir, buf, len, out.returned, previous);
    return out;
}

ScsiOutcome LabBackend::scsi(DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cdb, uint8_t cdbLen, uint8_t *buf,
                             uint32_t len, uint32_t)
{
    ScsiOutcome out;
    Drive *drive = requestTarget(handle, buf, len, out);
    if (drive == nullptr) {
        return out;
    }
    if (cdb == nullptr) {
        return requestFailure<ScsiOutcome>(EFAULT);
    }
    if (!admitCommand(*drive, out)) {
        return out;
    }
    answerLate(*drive);
    std::lock_guard<std::mutex> lock(drive->mutex);
    out.scsiStatus = drive->scsi->execute(dir, cdb, cdbLen, buf, len, out.sense, &out.senseLength);
    if (out.scsiStatus != lab::kScsiGood) {
        out.osError = EIO;
    }
    return out;
}

// Only an NVMe controller node takes NVMe ioctls; the bridge carries NVMe only in its tunnel.
NvmeOutcome LabBackend::nvmeAdmin(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t,
                                  uint32_t, uint32_t)
{
    NvmeOutcome out;
    Drive *drive = requestTarget(handle, buf, len, Bus::Nvme, ENOTTY, out);
    if (drive == nullptr || !admitCommand(*drive, out)) {
        return out;
    }
    answerLate(*drive);
    std::lock_guard<std::mutex> lock(drive->mutex);
    out.nvmeStatus = drive->nvme->admin(cmd, buf, len, &out.result);
    return out;
}

NvmeOutcome LabBackend::nvmeIo(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len, uint32_t)
{
    NvmeOutcome out;
    Drive *drive = requestTarget(handle, buf, len, Bus::Nvme, ENOTTY, out);
    if (drive == nullptr || !admitCommand(*drive, out)) {
        return out;
    }
    answerLate(*drive);
    std::lock_guard<std::mutex> lock(drive->mutex);
    out.nvmeStatus = drive->nvme->io(cmd, buf, len, &out.result);
    return out;
}

bool LabBackend::rawAllowed(const Drive &drive, uint64_t firstSector, const void *buf, uint32_t count,
                            RawOutcome &out) const
{
    const uint32_t sectorSize = drive.config.sectorSize;
    // O_DIRECT rules: offset, length and buffer address aligned.
    if (firstSector > UINT64_MAX / 512 || (firstSector * 512) % sectorSize != 0 || count % sectorSize != 0 ||
        reinterpret_cast<uintptr_t>(buf) % 512 != 0 || (count != 0 && buf == nullptr)) {
        out.failed = true;
        out.osError = EINVAL;
        return false;
    }
    return true;
}

RawOutcome LabBackend::readSectors(DEVICE_HANDLE handle, uint64_t firstSector, uint8_t *buf, uint32_t count)
{
    RawOutcome out;
    Drive *drive = driveOf(handle);
    if (drive == nullptr) {
        out.failed = true;
        out.osError = EBADF;
        return out;
    }
    if (!rawAllowed(*drive, firstSector, buf, count, out)) {
        return out;
    }
    const uint64_t offset = firstSector * 512;
    const uint64_t size = drive->config.sizeBytes;
    const uint64_t n = offset >= size ? 0 : std::min<uint64_t>(count, size - offset); // short read at the end
    const lab::LinkTransfer transfer(*drive, n);
    std::lock_guard<std::mutex> lock(drive->mutex);
    if (lab::Drive::touches(drive->config.faults.readErrorSectors, offset, n) ||
        lab::Drive::passingFault(drive->config.faults.passingReadErrors, offset, n)) {
        out.failed = true;
        out.osError = EIO;
        return out;
    }
    if (const int err = drive->image.read(offset, buf, n)) {
        out.failed = true;
        out.osError = err;
        return out;
    }
    drive->sectorsRead += n / 512;
    out.bytes = static_cast<uint32_t>(n);
    return out;
}

RawOutcome LabBackend::writeSectors(DEVICE_HANDLE handle, uint64_t firstSector, const uint8_t *buf, uint32_t count)
{
    RawOutcome out;
    Drive *drive = driveOf(handle);
    if (drive == nullptr) {
        out.failed = true;
        out.osError = EBADF;
        return out;
    }
    {
        std::lock_guard<std::mutex> lock(handlesMutex_);
        if (readOnly_.count(reinterpret_cast<uintptr_t>(handle)) != 0) {
            out.failed = true;
            out.osError = EBADF;
            return out;
        }
    }
    if (!rawAllowed(*drive, firstSector, buf, count, out)) {
        return out;
    }
    const uint64_t offset = firstSector * 512;
    const uint64_t size = drive->config.sizeBytes;
    if (offset > size || count > size - offset) {
        out.failed = true;
        out.osError = ENOSPC;
        return out;
    }
    const lab::LinkTransfer transfer(*drive, count);
    std::lock_guard<std::mutex> lock(drive->mutex);
    if (lab::Drive::touches(drive->config.faults.writeErrorSectors, offset, count) ||
        lab::Drive::passingFault(drive->config.faults.passingWriteErrors, offset, count)) {
        out.failed = true;
        out.osError = EIO;
        return out;
    }
    if (const int err = drive->image.write(offset, buf, count)) {
        out.failed = true;
        out.osError = err;
        return out;
    }
    drive->sectorsWritten += count / 512;
    drive->record(lab::MediaEvent::Write, firstSector, count / 512);
    out.bytes = count;
    return out;
}

std::vector<DiskEntry> LabBackend::listDisks()
{
    // Each listing sees the lab file as it is now, so that drives arrive and leave as it is edited.
    followLabFile();
    std::lock_guard<std::mutex> lock(drivesMutex_);
    std::vector<DiskEntry> disks;
    for (const auto &d : drives_) {
        DiskEntry entry;
        entry.number = d->config.number;
        entry.path = lab::drivePath(d->config.number);
        entry.sizeBytes = d->config.sizeBytes;
        disks.push_back(std::move(entry));
    }
    return disks;
}

int LabBackend::systemDisk(int *number)
{
    // An unusable lab file is a machine whose system directory cannot be found: the same error line
    // as the native backends give. A lab that names no system disk is a machine whose root file
    // system lies on no listed drive: every drive is listed.
    std::lock_guard<std::mutex> lock(drivesMutex_);
    if (!loadError_.empty()) {
        log_trace("the lab file %s is unusable", config_.file.c_str());
        log_error("GetSystemDirectory Error,Can't find System logic!");
        return ERR_NOT_SUPPORTED;
    }
    *number = config_.hasSystemDisk ? config_.systemDisk : -1;
    return ST_OK;
}

int LabBackend::volumes(int diskNumber, std::vector<VolumeEntry> &out)
{
    out.clear();
    const Drive *drive = driveByNumber(diskNumber);
    if (drive == nullptr) {
        return ST_OK;
    }
    for (const auto &v : drive->config.volumes) {
        VolumeEntry entry;
        entry.name = v.name;
        entry.mountPoint = v.mountPoint;
        entry.totalBytes = v.totalBytes;
        entry.freeBytes = v.freeBytes;
        entry.availableBytes = v.freeBytes;
        out.push_back(std::move(entry));
    }
    return ST_OK;
}

int LabBackend::storageBus(const char *path, StorageBus *bus, int *osError)
{
    const Drive *drive = driveByPath(path);
    if (drive == nullptr) {
        *osError = ENOENT;
        return ERR_OPEN;
    }
    switch (drive->config.bus) {
    case Bus::Sata:
        *bus = StorageBus::Sata;
        break;
    case Bus::UsbSata:
    case Bus::UsbNvme:
        *bus = StorageBus::Usb;
        break;
    case Bus::Nvme:
        *bus = StorageBus::Nvme;
        break;
    case Bus::Other:
        *bus = StorageBus::Other;
        break;
    }
    return ST_OK;
}

int LabBackend::pcieLinkWidth(int diskNumber)
{
    const Drive *drive = driveByNumber(diskNumber);
    return drive != nullptr ? drive->config.pcieLinkWidth : 0;
}

int LabBackend::systemPartition(int *number)
{
    std::lock_guard<std::mutex> lock(drivesMutex_);
    if (config_.systemPartition <= 0) {
        return ERR_NOT_SUPPORTED;
    }
    *number = config_.systemPartition;
    return ST_OK;
}

int LabBackend::sectorSize(DEVICE_HANDLE handle, uint32_t *bytes, int *osError)
{
    const Drive *drive = driveOf(handle);
    if (drive == nullptr) {
        *osError = EBADF;
        return ERR_IOCTL;
    }
    *bytes = drive->config.sectorSize;
    return ST_OK;
}

// A lab NVMe drive is its controller's one namespace, number 1, or the namespace its place among
// the drives of its "controller" gives it.
int LabBackend::nvmeNamespaceId(DEVICE_HANDLE handle, uint32_t *nsid, int *osError)
{
    const Drive *drive = driveOf(handle);
    if (drive == nullptr || drive->config.bus != lab::Bus::Nvme) {
        *osError = drive == nullptr ? EBADF : ENOTTY;
        return ERR_IOCTL;
    }
    *nsid = drive->config.namespaceId;
    return ST_OK;
}

// A lab drive's volumes stand for mounted partitions: while it has any, it is busy, as is a drive
// that another exclusive handle holds: in this process (the handles below), or in another one, or
// through another drive of this lab on the same image (a lock on the image, as O_EXCL and flock
// hold a real disk across processes).
int LabBackend::openExclusive(const char *path, DEVICE_HANDLE *handle, std::string &busy, int *osError)
{
    *handle = OSTRA_INVALID_HANDLE;
    Drive *drive = driveByPath(path);
    if (drive == nullptr) {
        *osError = ENOENT;
        return ERR_OPEN;
    }
    if (drive->config.faults.openRefused) {
        *osError = EACCES;
        return ERR_OPEN;
    }
    if (!drive->config.volumes.empty()) {
        busy = drive->config.volumes.front().name;
        *osError = EBUSY;
        return ERR_BUSY;
    }
    std::lock_guard<std::mutex> lock(handlesMutex_);
    if (holdsDrive(exclusive_, drive) || holdsDrive(shared_, drive) || drive->image.lockExclusive() != 0) {
        *osError = EBUSY;
        return ERR_BUSY;
    }
    drive->writableOpens.fetch_add(1);
    const uintptr_t id = nextHandle_++;
    handles_[id] = drive;
    exclusive_[id] = drive;
    *handle = reinterpret_cast<DEVICE_HANDLE>(id);
    return ST_OK;
}

// A clone's source: read-only, and held against the exclusive opens above (and they against it),
// in this process through the handles, across processes through a shared lock on the image.
int LabBackend::openShared(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    *handle = OSTRA_INVALID_HANDLE;
    Drive *drive = driveByPath(path);
    if (drive == nullptr || drive->config.faults.openRefused) {
        *osError = drive == nullptr ? ENOENT : EACCES;
        return ERR_OPEN;
    }
    std::lock_guard<std::mutex> lock(handlesMutex_);
    if (holdsDrive(exclusive_, drive) || (!holdsDrive(shared_, drive) && drive->image.lockShared() != 0)) {
        *osError = EBUSY;
        return ERR_BUSY;
    }
    drive->readOnlyOpens.fetch_add(1);
    const uintptr_t id = nextHandle_++;
    handles_[id] = drive;
    shared_[id] = drive;
    readOnly_.insert(id);
    *handle = reinterpret_cast<DEVICE_HANDLE>(id);
    return ST_OK;
}

// As openExclusive and openShared take it, on a handle already open (its volumes do not matter:
// the drive's layout is not rewritten).
int LabBackend::lockDisk(DEVICE_HANDLE handle, bool exclusive, int *osError)
{
    std::lock_guard<std::mutex> lock(handlesMutex_);
    const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    const auto found = handles_.find(id);
    if (found == handles_.end()) {
        *osError = EBADF;
        return ERR_OPEN;
    }
    Drive *drive = found->second;
    if (exclusive_.count(id) != 0 || shared_.count(id) != 0) {
        return ST_OK;
    }
    const bool held = holdsDrive(exclusive_, drive) || (exclusive && holdsDrive(shared_, drive));
    const bool sharedHere = holdsDrive(shared_, drive);
    if (held || (exclusive ? drive->image.lockExclusive() : sharedHere ? 0 : drive->image.lockShared()) != 0) {
        *osError = EBUSY;
        return ERR_BUSY;
    }
    (exclusive ? exclusive_ : shared_)[id] = drive;
    return ST_OK;
}

int LabBackend::writeGeneration(DEVICE_HANDLE handle, uint64_t *generation, int *osError)
{
    const Drive *drive = driveOf(handle);
    if (drive == nullptr) {
        *osError = EBADF;
        return ERR_IOCTL;
    }
    *generation = drive->image.writeGeneration();
    return ST_OK;
}

int LabBackend::sameDisk(const char *first, const char *second, bool *same, int *osError)
{
    const Drive *a = driveByPath(first);
    const Drive *b = driveByPath(second);
    if (a == nullptr || b == nullptr) {
        *osError = ENOENT;
        return ERR_OPEN;
    }
    *same = a == b || a->image.sameFile(b->image);
    return ST_OK;
}

int LabBackend::sameController(const char *first, const char *second, bool *same, int *osError)
{
    const Drive *a = driveByPath(first);
    const Drive *b = driveByPath(second);
    if (a == nullptr || b == nullptr) {
        *osError = ENOENT;
        return ERR_OPEN;
    }
    const auto nvme = [](const Drive *d) { return d->config.bus == Bus::Nvme || d->config.bus == Bus::UsbNvme; };
    *same = nvme(a) && nvme(b) &&
            (a == b || (!a->config.controller.empty() && a->config.controller == b->config.controller));
    return ST_OK;
}

// The image's writes are in the file already, and no system keeps a lab drive's table: both only
// fail where the lab's faults say so.
int LabBackend::flush(DEVICE_HANDLE handle, int *osError)
{
    Drive *drive = driveOf(handle);
    if (drive == nullptr) {
        *osError = EBADF;
        return ERR_IOCTL;
    }
    std::lock_guard<std::mutex> lock(drive->mutex);
    if (lab::Drive::countFails(drive->config.faults.flushFailures)) {
        *osError = EIO;
        return ERR_IOCTL;
    }
    drive->record(lab::MediaEvent::Flush);
    return ST_OK;
}

int LabBackend::reloadLayout(DEVICE_HANDLE handle, int *osError)
{
    Drive *drive = driveOf(handle);
    if (drive == nullptr) {
        *osError = EBADF;
        return ERR_IOCTL;
    }
    std::lock_guard<std::mutex> lock(drive->mutex);
    if (lab::Drive::countFails(drive->config.faults.reloadFailures)) {
        *osError = EIO;
        return ERR_IOCTL;
    }
    drive->record(lab::MediaEvent::Reload);
    return ST_OK;
}

// A lab drive offers discard: the image gets a hole over the sectors.
int LabBackend::discard(DEVICE_HANDLE handle, uint64_t firstSector, uint64_t sectors, int *osError)
{
    Drive *drive = driveOf(handle);
    if (drive == nullptr) {
        *osError = EBADF;
        return ERR_IOCTL;
    }
    {
        std::lock_guard<std::mutex> lock(handlesMutex_);
        if (readOnly_.count(reinterpret_cast<uintptr_t>(handle)) != 0) {
            *osError = EBADF;
            return ERR_IOCTL;
        }
    }
    const uint64_t size = drive->config.sizeBytes / 512;
    if (sectors == 0 || firstSector > size || sectors > size - firstSector) {
        return ERR_RANGE;
    }
    std::lock_guard<std::mutex> lock(drive->mutex);
    if (const int err = drive->image.zero(firstSector * 512, sectors * 512)) {
        *osError = err;
        return ERR_IOCTL;
    }
    drive->record(lab::MediaEvent::Discard, firstSector, sectors);
    return ST_OK;
}

} // namespace

std::unique_ptr<Backend> makeLabBackend(const char *labFile)
{
    return std::make_unique<LabBackend>(labFile);
}

namespace lab {

int systemPartition(const Backend &backend)
{
    const auto *labBackend = dynamic_cast<const LabBackend *>(&backend);
    return labBackend != nullptr ? labBackend->systemPartition() : 0;
}

int systemPartition()
{
    return systemPartition(ostra::backend());
}

const std::string &loadError(const Backend &backend)
{
    static const std::string none;
    const auto *labBackend = dynamic_cast<const LabBackend *>(&backend);
    return labBackend != nullptr ? labBackend->loadError() : none;
}

const std::string &loadError()
{
    return loadError(ostra::backend());
}

bool driveActivity(int number, DriveActivity &out)
{
    const auto *labBackend = dynamic_cast<const LabBackend *>(&ostra::backend());
    const Drive *drive = labBackend != nullptr ? labBackend->driveNumbered(number) : nullptr;
    if (drive == nullptr) {
        return false;
    }
    out.readOnlyOpens = drive->readOnlyOpens.load();
    out.writableOpens = drive->writableOpens.load();
    out.commands = drive->commandsReceived.load();
    return true;
}

bool takeMediaEvents(int number, std::vector<MediaEvent> &out)
{
    auto *labBackend = dynamic_cast<LabBackend *>(&ostra::backend());
    return labBackend != nullptr && labBackend->takeMediaEvents(number, out);
}

bool isLabBackend()
{
    return dynamic_cast<const LabBackend *>(&ostra::backend()) != nullptr;
}

} // namespace lab

} // namespace ostra

extern "C" OSTRA_API int ostra_get_lab_error(char *text, int len)
{
    if (text == nullptr) {
        return ERR_NULL_ARG;
    }
    if (len <= 0) {
        return ERR_BUFFER_SIZE;
    }
    const std::string &error = ostra::lab::loadError();
    const size_t n = std::min(error.size(), static_cast<size_t>(len) - 1);
    std::memcpy(text, error.data(), n);
    text[n] = '\0';
    return error.empty() ? ST_OK : ERR_NOT_SUPPORTED;
}
