// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "drive_handle.h"

namespace core {

namespace {

// Reads which self-tests a drive offers and whether one is running, starts and aborts tests, and
// follows one to its end. Reading, starting and aborting each open the drive with openDrive and
// then call readStatus, which takes the offers first and the log after them. Starting and aborting
// decide on that fresh status before sendTest issues a command. A failed step leaves known false
// and its cause in status.failure, which unreadableReply turns into an outcome. selfTestStatusOf
// builds a status from data read earlier, without touching the drive.
constexpr int kIdentifySize = 4096;
// Sent for an abort too, since sendTest uses it unless the caller asks for ThisNamespace.
constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;
// The two abort codes travel through sendTest in the place of a test number, this one for ATA and
// the next for NVMe.
constexpr int kAtaAbort = 0x7F;
constexpr int kNvmeAbort = 0xF;
constexpr int kNvmeShortMinutes = 2; // a short test takes at most two minutes

// S.M.A.R.T. data: the self-test fields.
constexpr int kExecutionStatus = 363;
constexpr int kOfflineCapabilities = 367;
constexpr uint8_t kSelfTestOffered = 0x10;
constexpr uint8_t kConveyanceOffered = 0x20;
constexpr int kShortPolling = 372;
constexpr int kExtendedPolling = 373; // FFh: the word at 375 holds it
constexpr int kConveyancePolling = 374;
constexpr int kExtendedPollingWord = 375;
constexpr int kRunning = 0xF;
// NVMe identify controller: EDSTT, the extended test's minutes.
constexpr int kEdstt = 316;

// Low byte first: the bytes 2Ch 01h give 012Ch, which is 300.
int le16(const uint8_t *p)
{
    return p[0] | p[1] << 8;
}

// The open drive, its bus and (NVMe) its identify data.
struct OpenDrive {
    DriveHandle handle;
    int bus = 0;
    unsigned char identify[kIdentifySize] = {};
};

// On failure the cause is left in status.failure and the caller must skip readStatus. The handle
// is read-only even when a test will be started through it.
bool openDrive(const DiskInfo &disk, OpenDrive &drive, SelfTestStatus &status)
{
    int rc = drive.handle.openReadOnly(disk.diskPath);
    if (rc == ST_OK) {
        rc = ostra_get_bus_type(disk.diskPath, drive.handle.get(), &drive.bus, drive.identify, kIdentifySize);
    }
    if (rc != ST_OK) {
        status.failure.status = rc;
        // unreadableReply compares these step names, so both places must change together. A bus
        // query that fails with another code than ERR_BUS_UNKNOWN counts as "open".
        status.failure.step = rc == ERR_BUS_UNKNOWN ? "bus" : "open";
        status.failure.osError = rc == ERR_OPEN ? ostra_get_zelerror() : 0;
        return false;
    }
    status.bus = drive.bus;
    return true;
}

void readStatus(OpenDrive &drive, SelfTestStatus &status)
{
    const int protocol = protocolOf(drive.bus);
    // A bus that is neither SATA nor NVMe underneath keeps this value and ends as a failure
    // without a command being sent.
    int rc = ERR_NOT_SUPPORTED;
    if (protocol == BUS_SATA) {
        unsigned char data[kSmartDataSize] = {};
        rc = readSmartData(drive.bus, drive.handle.get(), data);
        if (rc == ST_OK) {
            takeAtaSelfTestStatus(data, status);
        }
    } else if (protocol == BUS_NVME) {
        // The buffer was already used while opening; clearing it keeps old bytes from being taken
        // for offers.
        std::memset(drive.identify, 0, sizeof drive.identify);
        rc = ostra_identify_device(drive.bus, drive.handle.get(), drive.identify, kIdentifySize);
        if (rc == ST_OK) {
            takeNvmeSelfTestOffers(drive.identify, status);
        }
    }
    if (rc != ST_OK) {
        status.failure.status = rc;
        status.failure.step = "self-test status";
        return;
    }
    status.known = true;
    // The status is already known at this point, so callers can tell a drive without self-tests
    // from one that could not be read.
    if (status.offers.empty()) {
        return;
    }
    readSelfTestLog(drive.bus, drive.handle.get(), status.log);
    if (status.log.running) {
        // NVMe tells its test only in the log; an ATA drive that logs the test in progress tells its kind there.
        status.running = true;
        status.runningKind = status.log.runningKind;
        if (protocol == BUS_NVME) {
            status.percentDone = status.log.percentDone;
        }
    }
    if (status.running) {
        const SelfTestOffer *offer = status.offer(status.runningKind);
        if (offer != nullptr && offer->minutes > 0) {
            // An extended test of 120 minutes at 30 percent has 120 * 60 * 70 / 100 = 5040 seconds
            // left.
            status.secondsLeft = offer->minutes * 60 * (100 - status.percentDone) / 100;
        }
    }
}

// Builds the successful replies, Started and AbortSent, as well as the refusals; the callers then
// add kind, minutes or progress.
SelfTestReply refused(SelfTestOutcome outcome, const SelfTestStatus &status)
{
    SelfTestReply reply;
    reply.outcome = outcome;
    reply.before = status;
    reply.status = status.failure.status;
    return reply;
}

// False with the refusal when the drive's status could not be read.
bool checkReadable(const SelfTestStatus &status, SelfTestReply &reply)
{
    if (status.known) {
        return true;
    }
    reply = unreadableReply(status);
    return false;
}

// Whatever is not NVMe takes the ATA route, so callers must have a known status first. The scope
// matters for NVMe only, and a failed namespace lookup returns before any test is sent.
int sendTest(const OpenDrive &drive, int ataTest, int nvmeCode, SelfTestScope scope = SelfTestScope::AllNamespaces)
{
    if (protocolOf(drive.bus) == BUS_NVME) {
        uint32_t nsid = kAllNamespaces;
        if (scope == SelfTestScope::ThisNamespace) {
            const int rc = ostra_nvme_namespace_id(drive.handle.get(), drive.bus, &nsid);
            if (rc != ST_OK) {
                return rc;
            }
        }
        return ostra_nvme_self_test(drive.handle.get(), drive.bus, nvmeCode, nsid);
    }
    return ostra_ata_self_test(drive.bus, drive.handle.get(), ataTest);
}

// The reply to a command the drive or its bridge did not take.
SelfTestReply commandRefused(int rc, const OpenDrive &drive, const SelfTestStatus &status)
{
    SelfTestReply reply = refused(SelfTestOutcome::CommandFailed, status);
    // The status read before the command succeeded, so the code copied from it says nothing about
    // this failure and is replaced by the command's own.
    reply.status = rc;
    if (rc == ERR_NOT_SUPPORTED) {
        const bool bridged = drive.bus == BUS_USB2SATA || drive.bus == BUS_USB2NVME;
        reply.outcome = bridged ? SelfTestOutcome::BridgeRefuses : SelfTestOutcome::NoRoute;
    }
    return reply;
}

} // namespace

// selfTestKindByName accepts exactly these texts, so rewording an English entry also changes which
// names it takes.
const char *selfTestKindName(SelfTestKind kind)
{
    return kind == SelfTestKind::Unknown ? "" : selfTestTextEntry(kindText(kind)).english;
}

bool selfTestKindByName(const std::string &name, SelfTestKind &kind)
{
    for (const SelfTestKind k : {SelfTestKind::Short, SelfTestKind::Extended, SelfTestKind::Conveyance}) {
        if (name == selfTestKindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

const char *selfTestResultName(SelfTestResult result)
{
    switch (result) {
    case SelfTestResult::Passed:
        return "passed";
    case SelfTestResult::Failed:
        return "failed";
    case SelfTestResult::Aborted:
        return "aborted";
    case SelfTestResult::Interrupted:
        return "interrupted";
    case SelfTestResult::Running:
        return "running";
    }
    return "";
}

// The pointer leads into offers and holds only until that vector changes; null means the kind is
// not offered.
const SelfTestOffer *SelfTestStatus::offer(SelfTestKind kind) const
{
    const auto it = std::find_if(offers.begin(), offers.end(), [&](const SelfTestOffer &o) { return o.kind == kind; });
    return it != offers.end() ? &*it : nullptr;
}

// Reads up to byte 376, the high byte of the polling word. The running state is set even when the
// drive offers no test.
void takeAtaSelfTestStatus(const uint8_t *smartData, SelfTestStatus &status)
{
    status.offers.clear();
    const uint8_t capabilities = smartData[kOfflineCapabilities];
    if ((capabilities & kSelfTestOffered) != 0) {
        const int extended =
            smartData[kExtendedPolling] == 0xFF ? le16(smartData + kExtendedPollingWord) : smartData[kExtendedPolling];
        status.offers.push_back({SelfTestKind::Short, smartData[kShortPolling]});
        status.offers.push_back({SelfTestKind::Extended, extended});
        if ((capabilities & kConveyanceOffered) != 0) {
            status.offers.push_back({SelfTestKind::Conveyance, smartData[kConveyancePolling]});
        }
    }
    const uint8_t execution = smartData[kExecutionStatus];
    status.running = (execution >> 4) == kRunning;
    // The low four bits count the tenths still to do: F3h means running with 30 percent left, so
    // 70 percent done. The cap at 10 keeps values from 11 to 15 from giving a negative percentage.
    status.percentDone = status.running ? 100 - std::min(10, execution & 0x0F) * 10 : 0;
}

// Leaves running and percentDone alone, because for NVMe they come from the log.
void takeNvmeSelfTestOffers(const uint8_t *identify, SelfTestStatus &status)
{
    status.offers.clear();
    if (nvmeOffersSelfTest(identify)) {
        status.offers.push_back({SelfTestKind::Short, kNvmeShortMinutes});
        status.offers.push_back({SelfTestKind::Extended, le16(identify + kEdstt)});
    }
}

// The failed step is looked at before the code. ERR_NOT_SUPPORTED means NoRoute only on a bus that
// is neither SATA nor NVMe underneath; on those two it stays StatusUnreadable.
SelfTestReply unreadableReply(const SelfTestStatus &status)
{
    SelfTestOutcome outcome = SelfTestOutcome::StatusUnreadable;
    if (status.failure.step == "open") {
        outcome = SelfTestOutcome::OpenFailed;
    } else if (status.failure.step == "bus" ||
               (status.failure.status == ERR_NOT_SUPPORTED && protocolOf(status.bus) != BUS_SATA &&
                protocolOf(status.bus) != BUS_NVME)) {
        outcome = SelfTestOutcome::NoRoute;
    }
    return refused(outcome, status);
}

// Needs both the S.M.A.R.T. data and a log that was read, else known stays false. For NVMe the
// offers stay empty whatever the drive supports, and secondsLeft is not worked out here.
SelfTestStatus selfTestStatusOf(const DriveRead &read)
{
    SelfTestStatus status;
    status.bus = read.ssd.busType;
    if (!read.smartKnown || read.selfTestLog.state != LogState::Read) {
        return status;
    }
    status.known = true;
    status.log = read.selfTestLog;
    if (protocolOf(read.ssd.busType) == BUS_SATA) {
        takeAtaSelfTestStatus(read.smartData, status);
    }
    if (status.log.running) {
        status.running = true;
        status.runningKind = status.log.runningKind;
        if (protocolOf(read.ssd.busType) == BUS_NVME) {
            status.percentDone = status.log.percentDone;
        }
    }
    return status;
}

SelfTestStatus readSelfTestStatus(const DiskInfo &disk)
{
    SelfTestStatus status;
    OpenDrive drive;
    if (openDrive(disk, drive, status)) {
        readStatus(drive, status);
    }
    return status;
}

SelfTestReply startSelfTest(const DiskInfo &disk, SelfTestKind kind, SelfTestScope scope)
{
    SelfTestStatus status;
    OpenDrive drive;
    SelfTestReply reply;
    if (openDrive(disk, drive, status)) {
        readStatus(drive, status);
    }
    if (!checkReadable(status, reply)) {
        reply.kind = kind;
        return reply;
    }
    const SelfTestOffer *offer = status.offer(kind);
    if (offer == nullptr) {
        reply = refused(SelfTestOutcome::NotOffered, status);
        // Unknown says that the drive offers no self-test at all; otherwise the reply names the
        // one kind that is missing.
        reply.kind = status.offers.empty() ? SelfTestKind::Unknown : kind;
        return reply;
    }
    if (status.running) {
        reply = refused(SelfTestOutcome::AlreadyRunning, status);
        reply.kind = status.runningKind;
        reply.percentDone = status.percentDone;
        return reply;
    }
    // The enumerator's value is itself the test number for ATA and NVMe alike, so the values of
    // SelfTestKind must not be renumbered.
    const int code = static_cast<int>(kind);
    const int rc = sendTest(drive, code, code, scope);
    if (rc != ST_OK) {
        reply = commandRefused(rc, drive, status);
        reply.kind = kind;
        return reply;
    }
    // Started means that the command was taken, not that the test has finished; followSelfTest
    // watches the rest.
    reply = refused(SelfTestOutcome::Started, status);
    reply.kind = kind;
    reply.minutes = offer->minutes;
    return reply;
}

SelfTestReply abortSelfTest(const DiskInfo &disk)
{
    SelfTestStatus status;
    OpenDrive drive;
    SelfTestReply reply;
    if (openDrive(disk, drive, status)) {
        readStatus(drive, status);
    }
    if (!checkReadable(status, reply)) {
        return reply;
    }
    if (!status.running) {
        return refused(status.offers.empty() ? SelfTestOutcome::NotOffered : SelfTestOutcome::NothingRunning, status);
    }
    const int rc = sendTest(drive, kAtaAbort, kNvmeAbort);
    if (rc != ST_OK) {
        return commandRefused(rc, drive, status);
    }
    // Kind and progress are those read before the abort was sent; the drive is not asked again.
    reply = refused(SelfTestOutcome::AbortSent, status);
    reply.kind = status.runningKind;
    reply.percentDone = status.percentDone;
    return reply;
}

// Opens the drive anew for each step, so no handle is held while waiting. The first status that is
// unreadable or not running ends the loop, after onStep has seen it. When stopped, it returns the
// last status, with running still true; the test itself goes on.
SelfTestStatus followSelfTest(const DiskInfo &disk, const std::function<void(const SelfTestStatus &)> &onStep,
                              int intervalMs, const std::atomic<bool> *stop)
{
    constexpr int kSliceMs = 50;
    for (;;) {
        SelfTestStatus status = readSelfTestStatus(disk);
        if (onStep) {
            onStep(status);
        }
        if (!status.known || !status.running) {
            return status;
        }
        // Waits in slices so that stop is noticed within about 50 ms: an interval of 120 sleeps
        // 50, 50 and 20. The flag is looked at only in here, so intervalMs must be above 0 for it
        // to count.
        for (int waited = 0; waited < intervalMs; waited += kSliceMs) {
            if (stop != nullptr && stop->load()) {
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSliceMs, intervalMs - waited)));
        }
    }
}

} // namespace core
