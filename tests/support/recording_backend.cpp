// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/recording_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace ostra::testing {

// Logs the requests the device layer makes and answers them from a script. A request becomes a
// Call at the back of calls before its answer is chosen, because next() names calls.back() when
// the script has run out. Device requests then take the front of replies, while open and close
// obey their failure flags, and the disk, volume and bus queries answer from plain fields without
// being logged. install() and uninstall() keep one file-level pointer in step with the backend
// handed to setBackendForTesting, and both report replies left unused.
AtaCmd Call::ata() const
{
    AtaCmd cmd{};
    // The smaller of the two sizes bounds the copy: a shorter command leaves the rest of cmd zero,
    // a longer one is cut off.
    std::memcpy(&cmd, command.data(), std::min(command.size(), sizeof(cmd)));
    return cmd;
}

NvmeCmd Call::nvme() const
{
    NvmeCmd cmd{};
    std::memcpy(&cmd, command.data(), std::min(command.size(), sizeof(cmd)));
    return cmd;
}

namespace {

// Not an owner: the object belongs to whoever setBackendForTesting handed it to, so this pointer
// must change whenever that backend does.
RecordingBackend *installed = nullptr;

const char *opName(Op op)
{
    switch (op) {
    case Op::Open:
        return "open";
    case Op::Close:
        return "close";
    case Op::Ata:
        return "ATA";
    case Op::Scsi:
        return "SCSI";
    case Op::NvmeAdmin:
        return "NVMe admin";
    case Op::NvmeIo:
        return "NVMe I/O";
    case Op::Read:
        return "raw read";
    case Op::Write:
        return "raw write";
    }
    return "?";
}

// The request in words, for failure messages: its kind, its command bytes or sector, its length.
std::string describe(const Call &c)
{
    // Raw transfers carry no command bytes, so they are told apart by sector. Other requests show
    // at most 16 bytes, which keeps a 64-byte NVMe command readable.
    std::string text = opName(c.op);
    if (c.op == Op::Read || c.op == Op::Write) {
        text += " at sector " + std::to_string(c.sector);
    } else if (!c.command.empty()) {
        text += " [" + hex(c.command.data(), std::min<size_t>(c.command.size(), 16)) + "]";
    }
    return text + ", length " + std::to_string(c.length);
}

} // namespace

RecordingBackend &RecordingBackend::install()
{
    // A second install() without uninstall() still reports the earlier script's leftovers; this
    // must come before the old backend is replaced.
    if (installed != nullptr) {
        installed->checkConsumed();
    }
    auto owned = std::make_unique<RecordingBackend>();
    // Taken before the move, which leaves owned empty.
    RecordingBackend &ref = *owned;
    setBackendForTesting(std::move(owned));
    installed = &ref;
    return ref;
}

void RecordingBackend::uninstall()
{
    if (installed != nullptr) {
        installed->checkConsumed();
        // Cleared before the backend is let go, so a repeated uninstall() finds nothing to check
        // and touches no dead object.
        installed = nullptr;
    }
    setBackendForTesting(nullptr);
}

void RecordingBackend::checkConsumed() const
{
    // ADD_FAILURE marks the test as failed but doesn't leave the function, so the backend is still
    // replaced afterwards.
    if (!replies.empty()) {
        ADD_FAILURE() << replies.size() << " scripted repl" << (replies.size() == 1 ? "y was" : "ies were")
                      << " never used: the code under test left out a request (" << calls.size()
                      << " requests were made)";
    }
}

Reply RecordingBackend::next()
{
    // Needs the request to be in calls already. That also makes the number count from one: an
    // unscripted first request is reported as #1.
    if (replies.empty()) {
        ADD_FAILURE() << "unscripted request #" << calls.size() << ": " << describe(calls.back());
        return Reply::fail(5); // EIO
    }
    Reply r = replies.front();
    replies.pop_front();
    return r;
}

void RecordingBackend::deliver(const Reply &reply, uint8_t *buf, uint32_t len)
{
    // Copies the shorter of reply and buffer and leaves the rest alone: 512 reply bytes into a
    // 4096-byte buffer keep the last 3584 bytes as the caller had them.
    if (buf != nullptr && !reply.dataIn.empty()) {
        std::memcpy(buf, reply.dataIn.data(), std::min<size_t>(reply.dataIn.size(), len));
    }
}

namespace {

Call makeCall(Op op, DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cmd, size_t cmdLen, const uint8_t *buf,
              uint32_t len, uint32_t timeoutSec)
{
    Call c;
    c.op = op;
    c.handle = handle;
    c.dir = dir;
    // Raw transfers pass a null pointer and length 0, which gives an empty command.
    c.command.assign(cmd, cmd + cmdLen);
    c.length = len;
    c.bufferGiven = buf != nullptr;
    c.timeoutSec = timeoutSec;
    // Copied before any reply is delivered, so even for a read dataOut shows the caller's earlier
    // contents. A null buffer and a zero length both leave it empty; bufferGiven tells them apart.
    if (buf != nullptr && len != 0) {
        c.dataOut.assign(buf, buf + len);
    }
    return c;
}

} // namespace

bool RecordingBackend::open(const char *path, DEVICE_HANDLE *handle, int *osError)
{
    Call c;
    c.op = Op::Open;
    c.path = path;
    calls.push_back(c);
    if (openFails) {
        *osError = openError;
        *handle = OSTRA_INVALID_HANDLE;
        return false;
    }
    *handle = fakeHandle(nextHandle_++);
    // Filled in only on success, so a failed open stays logged with the invalid handle. Handles
    // count up from 100, which lets a test match a close to its open.
    calls.back().handle = *handle;
    return true;
}

bool RecordingBackend::close(DEVICE_HANDLE handle, int *osError)
{
    Call c;
    c.op = Op::Close;
    c.handle = handle;
    calls.push_back(c);
    if (closeFails) {
        *osError = closeError;
        return false;
    }
    return true;
}

AtaOutcome RecordingBackend::ata(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8], uint8_t *buf,
                                 uint32_t len, uint32_t timeoutSec)
{
    calls.push_back(makeCall(Op::Ata, handle, dir, regs, 8, buf, len, timeoutSec));
    const Reply r = next();
    AtaOutcome out;
    out.requestFailed = r.requestFailed;
    out.osError = r.osError;
    if (r.useRegisters) {
        std::memcpy(out.returned, r.registers, 8);
    } else {
        // Without scripted registers the sent ones come back, except that position 0 becomes error
        // 0 and position 6 becomes status 50h; a sent command ECh is thus read back as 50h.
        std::memcpy(out.returned, regs, 8);
        out.returned[0] = 0;
        out.returned[6] = 0x50;
    }
    // Only a failed request withholds the data. An ATA error status in the registers doesn't,
    // unlike a SCSI or NVMe status.
    if (!r.requestFailed) {
        deliver(r, buf, len);
    }
    return out;
}

AtaOutcome RecordingBackend::ataExt(DEVICE_HANDLE handle, DataDirection dir, const uint8_t regs[8],
                                    const uint8_t previous[5], uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    // ata() logs exactly one call and takes one reply, so calls.back() is still this request when
    // the high-order bytes are added.
    const AtaOutcome out = ata(handle, dir, regs, buf, len, timeoutSec);
    calls.back().extended = true;
    calls.back().previous.assign(previous, previous + 5);
    return out;
}

ScsiOutcome RecordingBackend::scsi(DEVICE_HANDLE handle, DataDirection dir, const uint8_t *cdb, uint8_t cdbLen,
                                   uint8_t *buf, uint32_t len, uint32_t timeoutSec)
{
    calls.push_back(makeCall(Op::Scsi, handle, dir, cdb, cdbLen, buf, len, timeoutSec));
    const Reply r = next();
    ScsiOutcome out;
    out.requestFailed = r.requestFailed;
    out.osError = r.osError;
    out.scsiStatus = r.scsiStatus;
    // Sense data is cut to the room in out.sense, and senseLength gives the copied size. It is
    // returned whatever the status is.
    out.senseLength = static_cast<uint32_t>(std::min<size_t>(r.sense.size(), sizeof(out.sense)));
    std::copy_n(r.sense.begin(), out.senseLength, out.sense);
    if (!r.requestFailed && r.scsiStatus == 0) {
        deliver(r, buf, len);
    }
    return out;
}

NvmeOutcome RecordingBackend::nvmeAdmin(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                                        uint32_t timeoutSec, uint32_t dataType, uint32_t requestValue)
{
    // The interface passes no direction for NVMe, so In is logged for each such command and dir
    // can't tell a test which way the data went.
    Call c = makeCall(Op::NvmeAdmin, handle, DataDirection::In, reinterpret_cast<const uint8_t *>(&cmd), sizeof(cmd),
                      buf, len, timeoutSec);
    c.dataType = dataType;
    c.requestValue = requestValue;
    calls.push_back(c);
    const Reply r = next();
    NvmeOutcome out;
    out.requestFailed = r.requestFailed;
    out.osError = r.osError;
    out.nvmeStatus = r.nvmeStatus;
    out.notSupported = r.notSupported;
    if (!r.requestFailed && r.nvmeStatus == 0) {
        deliver(r, buf, len);
    }
    return out;
}

NvmeOutcome RecordingBackend::nvmeIo(DEVICE_HANDLE handle, const NvmeCmd &cmd, uint8_t *buf, uint32_t len,
                                     uint32_t timeoutSec)
{
    calls.push_back(makeCall(Op::NvmeIo, handle, DataDirection::In, reinterpret_cast<const uint8_t *>(&cmd),
                             sizeof(cmd), buf, len, timeoutSec));
    const Reply r = next();
    NvmeOutcome out;
    out.requestFailed = r.requestFailed;
    out.osError = r.osError;
    out.nvmeStatus = r.nvmeStatus;
    out.notSupported = r.notSupported;
    if (!r.requestFailed && r.nvmeStatus == 0 && !r.notSupported) {
        deliver(r, buf, len);
    }
    return out;
}

RawOutcome RecordingBackend::readSectors(DEVICE_HANDLE handle, uint64_t firstSector, uint8_t *buf, uint32_t count)
{
    // The buffer is deliberately not passed on, so a read logs no dataOut and bufferGiven stays
    // false. The interface has no timeout either, hence 0.
    Call c = makeCall(Op::Read, handle, DataDirection::In, nullptr, 0, nullptr, count, 0);
    c.sector = firstSector;
    calls.push_back(c);
    const Reply r = next();
    RawOutcome out;
    out.positionFailed = r.positionFailed;
    out.failed = r.requestFailed;
    out.osError = r.osError;
    if (!r.positionFailed && !r.requestFailed) {
        deliver(r, buf, count);
        // Success reports the full count even when the scripted data is shorter.
        out.bytes = count;
    }
    return out;
}

RawOutcome RecordingBackend::writeSectors(DEVICE_HANDLE handle, uint64_t firstSector, const uint8_t *buf,
                                          uint32_t count)
{
    // Here the buffer is passed, so dataOut holds the bytes to be written.
    Call c = makeCall(Op::Write, handle, DataDirection::Out, nullptr, 0, buf, count, 0);
    c.sector = firstSector;
    calls.push_back(c);
    const Reply r = next();
    RawOutcome out;
    out.positionFailed = r.positionFailed;
    out.failed = r.requestFailed;
    out.osError = r.osError;
    if (!r.positionFailed && !r.requestFailed) {
        out.bytes = count;
    }
    return out;
}

int RecordingBackend::systemDisk(int *number)
{
    if (systemDiskStatus != 0) {
        return systemDiskStatus;
    }
    *number = systemDiskNumber;
    return 0;
}

int RecordingBackend::volumes(int diskNumber, std::vector<VolumeEntry> &out)
{
    // Emptied before the status check, so a failing query leaves no earlier entries in the
    // caller's list.
    out.clear();
    if (volumesStatus != 0) {
        return volumesStatus;
    }
    for (const auto &entry : volumeList) {
        if (entry.first == diskNumber) {
            out.push_back(entry.second);
        }
    }
    return 0;
}

int RecordingBackend::storageBus(const char *, StorageBus *result, int *osError)
{
    // On failure the error number is fixed at 5 and result stays untouched.
    if (storageBusStatus != 0) {
        *osError = 5;
        return storageBusStatus;
    }
    *result = bus;
    return 0;
}

std::vector<Call> RecordingBackend::callsOf(Op op) const
{
    std::vector<Call> out;
    for (const auto &c : calls) {
        if (c.op == op) {
            out.push_back(c);
        }
    }
    return out;
}

std::string hex(const uint8_t *bytes, size_t n)
{
    std::string out;
    // Room for a space, two digits and the terminator, as in " FF".
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof(b), i == 0 ? "%02X" : " %02X", bytes[i]);
        out += b;
    }
    return out;
}

std::string hex(const std::vector<uint8_t> &bytes)
{
    return hex(bytes.data(), bytes.size());
}

} // namespace ostra::testing
