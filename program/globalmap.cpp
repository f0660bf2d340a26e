// SPDX-License-Identifier: GPL-3.0-or-later
#include "globalmap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGlobalStatic>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <tuple>

#include "drive.h"

#include "debuglog.h"
#include "size_text.h"
#include "trace.h"

// Keeps the program's list of drives with the last record read from each, and refreshes it without
// blocking the calling thread. A refresh goes from refreshDiskMap() to a coordinator thread, which
// lists the drives and starts one reader per drive; results return through post() to the object's
// own thread, where applyListing(), applyRead() and applyFinished() run in that order. Those three
// alone change the tables during a refresh, and a generation number lets them ignore results of an
// abandoned one. In synchronous mode the same steps run inside the call, and the signals come once
// at the end.
struct GlobalMapHolder {
    GlobalMap map;
};

// Created on first use and destroyed at program exit; instance() asks isDestroyed() so that a late
// caller gets a null pointer and not a dead object.
Q_GLOBAL_STATIC(GlobalMapHolder, globalMapHolder)

namespace {

// The log line of the step a drive's read stopped at.
const char *failureLine(const std::string &step)
{
    if (step == "basic information") {
        return "get basicinfo err";
    }
    if (step == "open") {
        return "open file err";
    }
    if (step == "S.M.A.R.T. read") {
        return "get smart err";
    }
    // Any step not named above ends here, so a new step name in the core would be logged as an
    // analysis error.
    return "analyse smart err";
}

} // namespace

// What one refresh listed, shared by the coordinator, its readers and the posted applyListing().
// It is filled before the first reader starts and only read afterwards, so it needs no lock.
struct GlobalMap::Listing {
    int status = ST_OK;
    int systemDisk = -1;
    std::vector<DiskInfo> disks;
};

namespace {

// Reads one listed drive; runs on any thread and touches no state of the registry.
void readSlot(const DiskInfo &listed, CachedDisk &disk, bool &dropped)
{
    const core::DriveRead r = core::readDrive(listed);
    if (r.failure.failed()) {
        qCDebug(lcTarnwell) << failureLine(r.failure.step) << listed.diskNumber << r.failure.status;
    }
    // Only a drive whose identity is unknown for lack of rights is dropped, and its record stays
    // unfilled. After any other failure the drive still counts as read, with the unknown parts set
    // to their "not known" values below.
    if (!r.identityKnown && r.failure.lackOfRights()) {
        dropped = true;
        return;
    }
    disk.state = DiskReadState::Read;
    disk.identityKnown = r.identityKnown;
    disk.basicInfo = r.identityKnown ? r.ssd : SsdInfo{};
    // The bus can be known when the identity is not; it is then put back into the zeroed
    // basicInfo.
    if (r.busKnown) {
        disk.basicInfo.busType = r.ssd.busType;
    }
    if (r.smartKnown) {
        disk.smartInfo = r.smart;
    } else {
        // Life and temperature are set to -1 because the 0 left by the zeroing would pass for a
        // real reading.
        disk.smartInfo = SmartInfo{};
        disk.smartInfo.remainLife = -1;
        disk.smartInfo.tempeaure = -1;
        disk.smartInfo.healthState = HEALTH_UNKNOWN;
    }
    disk.isZelSsd = r.maker;
    disk.thresholdsKnown = r.thresholdsKnown;
    std::memcpy(disk.smartThresholds, r.smartThresholds, sizeof disk.smartThresholds);
    disk.health = core::healthOf(r);
    disk.attributes = r.attributes;
    disk.attributeNames = r.attributeNames;
    disk.modelFamily = r.modelFamily;
    disk.percentageUsed = r.percentageUsed;
    disk.logicalSectorSize = r.logicalSectorSize;
    disk.deviceStatistics = r.deviceStatistics;
    disk.errorLog = r.errorLog;
    disk.nvmeErrorLog = r.nvmeErrorLog;
    disk.identity = core::driveIdentity(r);
    disk.reading = core::readingOf(r, core::historyNow());
    // Needs disk.reading from the line before, since its time is the one the self-test is judged
    // against.
    disk.lastSelfTest = core::lastSelfTestOf(r, disk.reading.time);
    // strnlen keeps the copy inside the field even when the path fills it without a terminating
    // zero.
    disk.device.assign(listed.diskPath, strnlen(listed.diskPath, sizeof listed.diskPath));
    char byId[512] = {};
    if (ostra_get_stable_name(disk.device.c_str(), byId, sizeof byId) == ST_OK) {
        disk.byId = byId;
    }
}

// Field by field: the structures are plain and have no comparison of their own.
bool sameFacts(const core::AttributeFacts &a, const core::AttributeFacts &b)
{
    // std::tie compares references, so nothing is copied. A field added to the structure must be
    // added on both sides, or a change in it alone will not reach the pages.
    return std::tie(a.rawText, a.meaning, a.unitBytes, a.prefailure, a.threshold, a.normalizedValid, a.value) ==
           std::tie(b.rawText, b.meaning, b.unitBytes, b.prefailure, b.threshold, b.normalizedValid, b.value);
}

bool sameStatistic(const core::DeviceStatistic &a, const core::DeviceStatistic &b)
{
    return a.known == b.known && a.value == b.value && a.conditionMet == b.conditionMet;
}

bool sameStatistics(const core::DeviceStatistics &a, const core::DeviceStatistics &b)
{
    using S = core::DeviceStatistics;
    // Walks the statistics through pointers to members, so that one loop compares the same field
    // of both records.
    for (core::DeviceStatistic S::*field :
         {&S::powerOnResets, &S::powerOnHours, &S::logicalSectorsWritten, &S::writeCommands, &S::logicalSectorsRead,
          &S::readCommands, &S::reportedUncorrectable, &S::currentTemperature, &S::highestTemperature,
          &S::lowestTemperature, &S::percentageUsed}) {
        if (!sameStatistic(a.*field, b.*field)) {
            return false;
        }
    }
    return a.state == b.state && a.pages == b.pages;
}

bool sameAtaLog(const core::AtaErrorLog &a, const core::AtaErrorLog &b)
{
    const auto entry = [](const core::AtaErrorEntry &e) {
        return std::tie(e.powerOnHours, e.command, e.features, e.error, e.status, e.lba, e.count, e.state);
    };
    // The form of std::equal with both end iterators returns false for lists of different length,
    // so a log that grew by an entry counts as changed.
    return a.state == b.state && a.extended == b.extended && a.errorCount == b.errorCount &&
           std::equal(
               a.newest.begin(), a.newest.end(), b.newest.begin(), b.newest.end(),
               [&entry](const core::AtaErrorEntry &x, const core::AtaErrorEntry &y) { return entry(x) == entry(y); });
}

bool sameNvmeLog(const core::NvmeErrorLog &a, const core::NvmeErrorLog &b)
{
    const auto entry = [](const core::NvmeErrorEntry &e) {
        return std::tie(e.errorCount, e.submissionQueue, e.commandId, e.status, e.lba, e.nsid);
    };
    return a.state == b.state && std::equal(a.newest.begin(), a.newest.end(), b.newest.begin(), b.newest.end(),
                                            [&entry](const core::NvmeErrorEntry &x, const core::NvmeErrorEntry &y) {
                                                return entry(x) == entry(y);
                                            });
}

bool sameHealth(const core::HealthView &a, const core::HealthView &b)
{
    return a.health == b.health && a.remainingLife == b.remainingLife && a.temperature == b.temperature &&
           a.warningTemperature == b.warningTemperature && a.reasons == b.reasons && a.lifeSource == b.lifeSource &&
           a.verdict == b.verdict;
}

bool sameRecord(const CachedDisk &a, const CachedDisk &b)
{
    // Decides whether applyRead() replaces the shown record. The memcmp parts include padding
    // bytes: a stray difference there costs one needless update but cannot hide a change. The
    // reading is left out because its time is taken anew with each read.
    return a.state == b.state && a.identityKnown == b.identityKnown && a.isZelSsd == b.isZelSsd &&
           std::memcmp(&a.basicInfo, &b.basicInfo, sizeof a.basicInfo) == 0 &&
           std::memcmp(&a.smartInfo, &b.smartInfo, sizeof a.smartInfo) == 0 && sameHealth(a.health, b.health) &&
           a.thresholdsKnown == b.thresholdsKnown &&
           std::memcmp(a.smartThresholds, b.smartThresholds, sizeof a.smartThresholds) == 0 &&
           std::equal(a.attributes.begin(), a.attributes.end(), b.attributes.begin(), b.attributes.end(), sameFacts) &&
           a.attributeNames == b.attributeNames && a.modelFamily == b.modelFamily &&
           a.percentageUsed == b.percentageUsed && a.logicalSectorSize == b.logicalSectorSize &&
           sameStatistics(a.deviceStatistics, b.deviceStatistics) && sameAtaLog(a.errorLog, b.errorLog) &&
           sameNvmeLog(a.nvmeErrorLog, b.nvmeErrorLog) && a.device == b.device && a.byId == b.byId;
}

CachedDisk placeholder()
{
    // Stands in for a newly listed drive until applyRead() delivers its record; the state Reading
    // is also what markNotAnswering() looks for.
    CachedDisk disk;
    disk.state = DiskReadState::Reading;
    disk.smartInfo.remainLife = -1;
    disk.smartInfo.tempeaure = -1;
    return disk;
}

} // namespace

GlobalMap *GlobalMap::instance()
{
    if (globalMapHolder.isDestroyed()) {
        return nullptr;
    }
    return &globalMapHolder->map;
}

GlobalMap::GlobalMap() : QObject(nullptr)
{
    // Every byte 0xFF makes an unused entry 0xFFFFFFFF, which cannot be mistaken for position 0.
    std::memset(indexMap, 0xFF, sizeof indexMap);
    std::memset(diskList, 0, sizeof diskList);
    patience_ = new QTimer(this);
    patience_->setSingleShot(true);
    connect(patience_, &QTimer::timeout, this, &GlobalMap::markNotAnswering);
    // Records that arrive close together are announced once.
    countSignal_ = new QTimer(this);
    countSignal_->setSingleShot(true);
    countSignal_->setInterval(30);
    connect(countSignal_, &QTimer::timeout, this, [this]() {
        told_ = true;
        emit sigDiskNumChange();
    });
    // Without an application object there is no aboutToQuit to connect to, and the destructor
    // alone stops the threads.
    if (QCoreApplication::instance() != nullptr) {
        // The drives' threads end before the program does, and before the library goes away.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this]() {
            {
                // The inner block releases the mutex before stopWorkers(). The readers take it in
                // post(), so joining them while holding it would deadlock.
                std::lock_guard<std::mutex> lock(postMutex_);
                closing_ = true;
            }
            stopWorkers();
        });
    }
    TW_TRACE("globalmap", "GlobalMap::GlobalMap");
}

GlobalMap::~GlobalMap()
{
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        // From here post() drops its calls, so that the threads still being waited for queue
        // nothing for an object that is going away.
        closing_ = true;
    }
    stopWorkers();
}

void GlobalMap::stopWorkers()
{
    // A drive that does not answer keeps its thread until the command ends; the wait is here, once,
    // and never in a refresh.
    if (coordinator_.joinable()) {
        coordinator_.join();
    }
}

void GlobalMap::resetForTesting()
{
    stopWorkers();
    // Calls still in the event queue carry the old number and are ignored by applyListing() and
    // applyRead(); the zero below does the same for applyFinished().
    ++generation_;
    runningGeneration_ = 0;
    running_ = false;
    rerun_ = false;
    synchronous_ = true;
    patienceMs_ = 2000;
    patience_->stop();
    countSignal_->stop();
    slots_.clear();
    diskCount = 0xFFFFFFFFu;
    systemDiskNumber = -1;
    currentIndex = 0;
    currentDiskNumber = -1;
    std::memset(indexMap, 0xFF, sizeof indexMap);
    std::memset(diskList, 0, sizeof diskList);
    disks.clear();
    refreshHeld_ = false;
    refreshPending_ = false;
    deniedCount_ = 0;
}

const DiskInfo &GlobalMap::diskInfoAt(int index) const
{
    // Goes from the shown index to the position in the listing, which differ once a drive is
    // dropped: with position 1 of three dropped, index 1 leads to diskList[2]. The index is not
    // checked here and must be below disks.size().
    return diskList[indexMap[index]];
}

const CachedDisk *GlobalMap::currentDisk() const
{
    if (disks.isEmpty() || currentIndex >= static_cast<uint32_t>(disks.size())) {
        return nullptr;
    }
    // The pointer leads into disks, which rebuild() clears and fills again, so callers should
    // fetch it anew after a refresh and not keep it.
    return &disks[static_cast<int>(currentIndex)];
}

const DiskInfo *GlobalMap::currentDiskInfo() const
{
    if (currentDisk() == nullptr) {
        return nullptr;
    }
    return &diskInfoAt(static_cast<int>(currentIndex));
}

// Identify strings are ASCII by the standards; a byte beyond that is shown as Latin-1, not dropped.
QString driveDescription(const core::Disk &disk)
{
    const QString size = QString::fromStdString(core::sizeText(disk.size));
    // The arg() call with all four strings replaces the markers in one pass, so a "%1" inside a
    // model name is not taken for a marker.
    return QCoreApplication::translate("DriveDescription", "物理磁盘%1（%2，序列号 %3，%4）")
        .arg(QString::number(disk.number), QString::fromLatin1(disk.model.c_str()),
             QString::fromLatin1(disk.serial.c_str()), size);
}

core::Disk GlobalMap::currentTarget() const
{
    if (currentDisk() == nullptr) {
        return core::Disk{};
    }
    return targetAt(static_cast<int>(currentIndex));
}

core::Disk GlobalMap::targetAt(int index) const
{
    // An index outside the list gives a default Disk, as does a drive not yet read; callers must
    // be ready for that.
    if (index < 0 || index >= disks.size()) {
        return core::Disk{};
    }
    const CachedDisk &disk = disks[index];
    if (disk.state != DiskReadState::Read) {
        return core::Disk{}; // nothing to start a task on before the drive has been read
    }
    // basicInfo is zero when the identity could not be read: no bus, model or serial then.
    return core::diskFrom(diskInfoAt(index), &disk.basicInfo);
}

void GlobalMap::setRefreshHeld(bool held)
{
    const bool changed = refreshHeld_ != held;
    refreshHeld_ = held;
    if (held && running_) {
        // The list the task starts from stays as it is: what the running refresh still reads is
        // dropped, and the refresh runs again once the task has ended.
        ++generation_;
        // With generation_ moved on, the results still to come are ignored, but runningGeneration_
        // stays. If refresh 7 was running, generation_ is now 8: applyRead(7) returns at once,
        // while applyFinished(7) still passes and clears running_.
        patience_->stop();
        countSignal_->stop();
        refreshPending_ = true;
    }
    if (changed) {
        emit sigRefreshHeldChange(held);
    }
    if (!held && refreshPending_) {
        refreshPending_ = false;
        qCDebug(lcTarnwell) << "run the refresh held back during the task";
        // Runs from the event loop after the caller has returned. If a new hold begins before
        // that, refreshDiskMap() finds it and marks the refresh as pending again.
        QTimer::singleShot(0, this, &GlobalMap::refreshDiskMap);
    }
}

uint GlobalMap::getSystemDiskPhysicalNumber()
{
    int number = -1;
    if (ostra_get_system_disk_number(&number) != ST_OK || number < 0) {
        // All bits set means unknown; runRefresh() casts it to a signed 32-bit number, which makes
        // it -1.
        return 0xFFFFFFFFu;
    }
    return static_cast<uint>(number);
}

void GlobalMap::refreshDiskMap()
{
    TW_TRACE("globalmap", "GlobalMap::refreshDiskMap");
    if (refreshHeld_) {
        // A task works on a drive of the current list; the list changes only when it has ended.
        refreshPending_ = true;
        qCDebug(lcTarnwell) << "refresh held back while a task runs";
        return;
    }
    if (running_) {
        // A flag and not a counter: five requests during one refresh lead to a single further one.
        rerun_ = true; // once the running one has ended, so that the newest state is read
        return;
    }
    startRefresh();
}

void GlobalMap::startRefresh()
{
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        if (closing_) {
            return;
        }
    }
    const unsigned generation = ++generation_;
    runningGeneration_ = generation;
    // Set before the signal, so that a receiver asking for a refresh only sets rerun_ and does not
    // start a second one.
    running_ = true;
    listed_ = false;
    told_ = false;
    emit sigRefreshingChange(true);
    if (synchronous_) {
        runRefresh(generation);
        return;
    }
    // Assigning to a std::thread that is still joinable ends the program, so the old one has to be
    // joined first.
    stopWorkers(); // the previous coordinator has posted its end already
    coordinator_ = std::thread([this, generation]() { runRefresh(generation); });
}

void GlobalMap::post(std::function<void()> apply)
{
    // Synchronous mode has no other thread, so the step is applied at once and in the order of the
    // calls.
    if (synchronous_) {
        apply();
        return;
    }
    // The mutex covers both the test and the queuing. Once closing_ has been set under it, no
    // thread can be caught between the two and queue a late call.
    std::lock_guard<std::mutex> lock(postMutex_);
    if (!closing_) {
        QMetaObject::invokeMethod(this, std::move(apply), Qt::QueuedConnection);
    }
}

void GlobalMap::runRefresh(unsigned generation)
{
    auto listing = std::make_shared<Listing>();
    listing->systemDisk = static_cast<int32_t>(getSystemDiskPhysicalNumber());
    core::listDrives(listing->disks, &listing->status);
    // Posted before any reader starts, so that slots_ has its new size and order when the first
    // applyRead() arrives. The captured pointer keeps the listing alive until then.
    post([this, generation, listing]() { applyListing(generation, listing); });
    if (listing->status != ST_OK) {
        // The end is posted after a failed listing too; otherwise running_ would stay true and
        // later requests would only set rerun_.
        post([this, generation]() { applyFinished(generation); });
        return;
    }
    const int count = static_cast<int>(listing->disks.size());
    if (synchronous_) {
        for (int j = 0; j < count; ++j) {
            Slot slot;
            readSlot(listing->disks[static_cast<size_t>(j)], slot.disk, slot.dropped);
            applyRead(generation, j, slot);
        }
    } else {
        // One thread per drive: a drive that does not answer holds up only itself.
        std::vector<std::thread> readers;
        readers.reserve(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j) {
            readers.emplace_back([this, generation, listing, j]() {
                Slot slot;
                readSlot(listing->disks[static_cast<size_t>(j)], slot.disk, slot.dropped);
                // The slot is captured by value, so the record outlives the reader's own variable.
                post([this, generation, j, slot]() { applyRead(generation, j, slot); });
            });
        }
        // Waits for all readers, which puts applyFinished() behind every applyRead() in the queue.
        // A thread object destroyed without its join would also end the program.
        for (std::thread &reader : readers) {
            reader.join();
        }
    }
    post([this, generation]() { applyFinished(generation); });
}

void GlobalMap::applyListing(unsigned generation, const std::shared_ptr<Listing> &listing)
{
    // The refresh was abandoned by a hold or a reset, so the tables stay as they are.
    if (generation != generation_) {
        return;
    }
    systemDiskNumber = listing->systemDisk;
    qCDebug(lcTarnwell).noquote() << QStringLiteral("getSystemDiskPhysicalNumber is %1").arg(systemDiskNumber);
    if (listing->status != ST_OK) {
        qCDebug(lcTarnwell).noquote() << QStringLiteral("读取磁盘信息失败 errcode:%1").arg(listing->status);
        // The old list and its records stay in place. listed_ is still false, so applyFinished()
        // announces no new count.
        return;
    }
    // A drive listed before under the same number, path and size keeps its record until its new
    // one arrives; a new drive shows as being read.
    std::vector<Slot> fresh;
    fresh.reserve(listing->disks.size());
    for (const DiskInfo &listed : listing->disks) {
        Slot slot;
        slot.disk = placeholder();
        // slots_ and diskList still describe the previous listing here, position by position, so
        // this search and the comparison below must come before diskList is overwritten.
        for (size_t old = 0; old < slots_.size() && old < static_cast<size_t>(OSTRA_MAX_DISKS); ++old) {
            const DiskInfo &before = diskList[old];
            if (before.diskNumber == listed.diskNumber && before.diskSize == listed.diskSize &&
                std::strncmp(before.diskPath, listed.diskPath, sizeof before.diskPath) == 0) {
                // The dropped flag comes along with the record: a drive left out before stays out
                // until a read of it succeeds, and does not flash up in the list.
                slot = slots_[old];
                break;
            }
        }
        fresh.push_back(slot);
    }
    // The same drives as before, each with its record: nothing to show until a record changes.
    bool unchanged = fresh.size() == slots_.size();
    // Order counts as well, since position j is compared with position j. A placeholder or a
    // dropped drive makes the list count as changed.
    for (size_t j = 0; unchanged && j < fresh.size(); ++j) {
        unchanged = fresh[j].disk.state == DiskReadState::Read && !fresh[j].dropped &&
                    std::memcmp(&diskList[j], &listing->disks[j], sizeof(DiskInfo)) == 0;
    }
    slots_ = std::move(fresh);
    listed_ = true;
    diskCount = static_cast<uint32_t>(listing->disks.size());
    std::memset(diskList, 0, sizeof diskList);
    std::copy(listing->disks.begin(), listing->disks.end(), diskList);
    qCDebug(lcTarnwell) << "磁盘数量:" << diskCount;
    // Counted anew in each refresh; applyRead() adds one for every dropped drive.
    deniedCount_ = 0;
    if (synchronous_) {
        return; // told once, at the end
    }
    patience_->start(patienceMs_);
    // indexMap and disks still fit because the positions are the same. told_ stays false, so
    // applyFinished() still sends the count once.
    if (unchanged) {
        return;
    }
    const bool replaced = rebuild();
    if (replaced) {
        emit sigCurrentDiskChange();
    }
    told_ = true;
    emit sigDiskNumChange();
}

void GlobalMap::applyRead(unsigned generation, int position, const Slot &slot)
{
    // The position is an index into slots_ and is valid only for the listing of the same
    // generation.
    if (generation != generation_ || position < 0 || position >= static_cast<int>(slots_.size())) {
        return;
    }
    const bool wasListed = !slots_[static_cast<size_t>(position)].dropped;
    slots_[static_cast<size_t>(position)] = slot;
    if (slot.dropped) {
        ++deniedCount_;
    }
    if (synchronous_) {
        return;
    }
    // The drive has just left the shown list or come back to it. That shifts the indexes behind
    // it, so all tables are rebuilt: if position 1 of three is dropped, position 2 moves from
    // index 2 to index 1.
    if (wasListed != !slot.dropped) {
        const bool replaced = rebuild();
        if (replaced) {
            emit sigCurrentDiskChange();
        }
        // The count is sent right below, so a delayed signal still waiting would only repeat it.
        countSignal_->stop();
        told_ = true;
        emit sigDiskNumChange();
        return;
    }
    // Left out before and still left out: nothing on the pages changes.
    if (slot.dropped) {
        return;
    }
    for (int i = 0; i < disks.size(); ++i) {
        if (indexMap[i] == static_cast<uint32_t>(position)) {
            if (sameRecord(disks[i], slot.disk)) {
                disks[i].reading = slot.disk.reading; // the history keeps each read's time
                return;                               // read again, unchanged: the pages stay as they are
            }
            // Reached also when a placeholder gets its first record, because sameRecord() compares
            // the state too.
            disks[i] = slot.disk;
            emit sigDiskRead(i);
            if (static_cast<uint32_t>(i) == currentIndex) {
                emit sigCurrentDiskChange();
            }
            break;
        }
    }
    scheduleCountSignal();
}

void GlobalMap::applyFinished(unsigned generation)
{
    if (generation != runningGeneration_) {
        return; // a coordinator that was waited for already
    }
    // The posted end was the coordinator's last act, so this join waits only for the thread to
    // return.
    stopWorkers();
    running_ = false;
    runningGeneration_ = 0;
    patience_->stop();
    // False when a hold abandoned the refresh or the listing failed; then only the end of
    // refreshing is announced.
    if (generation == generation_ && listed_) {
        if (synchronous_) {
            TW_TRACE("globalmap", "GlobalMap::refreshDiskMap");
            // Synchronous reads only filled slots_, so the shown tables are built here, in one go.
            if (rebuild()) {
                emit sigCurrentDiskChange();
            }
            emit sigDiskNumChange();
        } else if (countSignal_->isActive() || !told_) {
            // Every refresh that listed the drives ends with the count, once at least.
            countSignal_->stop();
            emit sigDiskNumChange();
        }
    }
    emit sigRefreshingChange(false);
    // Comes last, when running_ is already false and the end has been announced, so that the next
    // refresh starts from a settled state.
    if (rerun_ && !refreshHeld_) {
        rerun_ = false;
        startRefresh();
    }
}
void GlobalMap::setCurrentIndex(uint idx)
{
    if (idx >= static_cast<uint>(disks.size())) {
        return;
    }
    if (refreshHeld_) {
        // A task shows its results for the drive it was started on; the selection waits for its end.
        qCDebug(lcTarnwell) << "current drive kept while a task runs";
        return;
    }
    currentIndex = idx;
    // The drive's number is kept beside its index, so that rebuild() can find the same drive when
    // its index has changed.
    currentDiskNumber = diskInfoAt(static_cast<int>(idx)).diskNumber;
    emit sigCurrentDiskChange();
}

void GlobalMap::markNotAnswering()
{
    bool any = false;
    for (int i = 0; i < disks.size(); ++i) {
        Slot &slot = slots_[indexMap[i]];
        if (slot.disk.state == DiskReadState::Reading) {
            // Set in the slot as well as in the shown record, or the next rebuild() would bring
            // back Reading. An answer that comes later still replaces both through applyRead().
            slot.disk.state = DiskReadState::NotAnswering;
            disks[i].state = DiskReadState::NotAnswering;
            any = true;
            emit sigDiskRead(i);
            if (static_cast<uint32_t>(i) == currentIndex) {
                emit sigCurrentDiskChange();
            }
        }
    }
    if (any) {
        scheduleCountSignal();
    }
}

void GlobalMap::scheduleCountSignal()
{
    // A running timer is not restarted. Records arriving at 0, 10 and 25 ms share the signal at 30
    // ms, and a steady stream of them cannot put it off.
    if (!countSignal_->isActive()) {
        countSignal_->start();
    }
}

bool GlobalMap::rebuild()
{
    std::memset(indexMap, 0xFF, sizeof indexMap);
    disks.clear();
    bool found = false;
    int n = 0;
    for (size_t j = 0; j < slots_.size(); ++j) {
        if (slots_[j].dropped) {
            continue;
        }
        // The selection follows the drive's number: if drive 2 was at index 2 and a drive before
        // it is dropped, currentIndex becomes 1 and the same drive stays selected.
        if (diskList[j].diskNumber == currentDiskNumber) {
            currentIndex = static_cast<uint32_t>(n);
            found = true;
        }
        indexMap[n] = static_cast<uint32_t>(j);
        disks.append(slots_[j].disk);
        ++n;
    }
    // The selected drive is gone, or none was selected yet, so the first one takes its place and
    // true tells the caller to announce it. With an empty list the old number is kept, and that
    // drive is selected again if it returns.
    if (!found && !disks.isEmpty()) {
        currentIndex = 0;
        currentDiskNumber = diskInfoAt(0).diskNumber;
        return true;
    }
    return false;
}
