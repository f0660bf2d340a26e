// SPDX-License-Identifier: GPL-3.0-or-later
#include "globalmap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGlobalStatic>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "debuglog.h"
#include "size_text.h"
#include "trace.h"

struct GlobalMapHolder {
    GlobalMap map;
};

Q_GLOBAL_STATIC(GlobalMapHolder, globalMapHolder)

namespace {

// The S.M.A.R.T. configuration and family a drive of this bus is rated with; null for a bus the
// registry does not keep.
struct SmartConfig {
    const char *file;
    const char *family;
};

const SmartConfig *smartConfigFor(int busType)
{
    static const SmartConfig sata{"./smart_config.json", "Q482"};
    static const SmartConfig nvme{"./smart_nvme_config.json", "normal"};
    switch (busType) {
    case BUS_SATA:
        return &sata;
    case BUS_NVME:
        return &nvme;
    default:
        return nullptr;
    }
}

bool lackOfRights(int status)
{
    const int osError = ostra_get_zelerror();
    return status == ERR_OPEN && (osError == EACCES || osError == EPERM);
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
    std::memset(indexMap, 0xFF, sizeof indexMap);
    std::memset(diskList, 0, sizeof diskList);
    TW_TRACE("globalmap", "GlobalMap::GlobalMap");
}

void GlobalMap::resetForTesting()
{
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
    return diskList[indexMap[index]];
}

const CachedDisk *GlobalMap::currentDisk() const
{
    if (disks.isEmpty() || currentIndex >= static_cast<uint32_t>(disks.size())) {
        return nullptr;
    }
    return &disks[static_cast<int>(currentIndex)];
}

const DiskInfo *GlobalMap::currentDiskInfo() const
{
    if (currentDisk() == nullptr) {
        return nullptr;
    }
    return &diskInfoAt(static_cast<int>(currentIndex));
}

bool DiskTarget::sameDrive(const DiskTarget &other) const
{
    return diskNumber == other.diskNumber && diskPath == other.diskPath && diskSize == other.diskSize &&
           model == other.model && serial == other.serial;
}

QString driveDescription(const DiskTarget &target)
{
    const QString size = QString::fromStdString(core::sizeText(target.diskSize));
    return QCoreApplication::translate("DriveDescription", "物理磁盘%1（%2，序列号 %3，%4）")
        .arg(QString::number(target.diskNumber), target.model, target.serial, size);
}

DiskTarget GlobalMap::currentTarget() const
{
    if (currentDisk() == nullptr) {
        return DiskTarget{};
    }
    return targetAt(static_cast<int>(currentIndex));
}

DiskTarget GlobalMap::targetAt(int index) const
{
    DiskTarget target;
    if (index < 0 || index >= disks.size()) {
        return target;
    }
    const CachedDisk &disk = disks[index];
    const DiskInfo &info = diskInfoAt(index);
    target.diskNumber = info.diskNumber;
    target.diskPath = QByteArray(info.diskPath, static_cast<int>(strnlen(info.diskPath, sizeof info.diskPath)));
    target.diskSize = info.diskSize;
    target.busType = disk.basicInfo.busType;
    target.systemDiskNumber = systemDiskNumber;
    const IdentifyInfo &identify = disk.basicInfo.identifyInfo;
    target.model =
        QString::fromLatin1(identify.mn, static_cast<int>(strnlen(identify.mn, sizeof identify.mn))).trimmed();
    target.serial =
        QString::fromLatin1(identify.sn, static_cast<int>(strnlen(identify.sn, sizeof identify.sn))).trimmed();
    return target;
}

void GlobalMap::setRefreshHeld(bool held)
{
    const bool changed = refreshHeld_ != held;
    refreshHeld_ = held;
    if (changed) {
        emit sigRefreshHeldChange(held);
    }
    if (!held && refreshPending_) {
        refreshPending_ = false;
        qCDebug(lcTarnwell) << "run the refresh held back during the task";
        QTimer::singleShot(0, this, &GlobalMap::refreshDiskMap);
    }
}

uint GlobalMap::getSystemDiskPhysicalNumber()
{
    int number = -1;
    if (ostra_get_system_disk_number(&number) != ST_OK || number < 0) {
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
    systemDiskNumber = static_cast<int32_t>(getSystemDiskPhysicalNumber());
    qCDebug(lcTarnwell).noquote() << QStringLiteral("getSystemDiskPhysicalNumber is %1").arg(systemDiskNumber);

    int count = 0;
    DiskInfo listed[OSTRA_MAX_DISKS];
    const int status = ostra_get_alldiskinfo(&count, listed);
    if (status != ST_OK) {
        qCDebug(lcTarnwell).noquote() << QStringLiteral("读取磁盘信息失败 errcode:%1").arg(status);
        return;
    }
    diskCount = static_cast<uint32_t>(count);
    std::memcpy(diskList, listed, sizeof diskList);
    qCDebug(lcTarnwell) << "磁盘数量:" << diskCount;
    std::memset(indexMap, 0xFF, sizeof indexMap);
    disks.clear();
    deniedCount_ = 0;

    bool found = false;
    int n = 0;
    for (int j = 0; j < count; ++j) {
        TW_TRACE("globalmap", "GlobalMap::refreshDiskMap");
        const char *path = diskList[j].diskPath;
        CachedDisk record;
        const int basic = ostra_get_basicinfo(path, &record.basicInfo);
        if (basic != ST_OK) {
            if (lackOfRights(basic)) {
                ++deniedCount_;
            }
            qCDebug(lcTarnwell) << "get basicinfo err";
            continue;
        }
        DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
        const int opened = ostra_open_file(path, &handle);
        if (opened != ST_OK) {
            if (lackOfRights(opened)) {
                ++deniedCount_;
            }
            qCDebug(lcTarnwell) << "open file err";
            continue;
        }
        unsigned char buffer[512] = {};
        const int busType = record.basicInfo.busType;
        const SmartConfig *config = smartConfigFor(busType);
        if (ostra_smart(busType, handle, buffer, sizeof buffer) != ST_OK) {
            qCDebug(lcTarnwell) << "get smart err";
        } else if (config == nullptr) {
            // Drives behind USB bridges are not kept.
        } else {
            char configPath[260] = {};
            char family[128] = {};
            std::strncpy(configPath, config->file, sizeof configPath - 1);
            std::strncpy(family, config->family, sizeof family - 1);
            if (ostra_analyse_smart_data_withdescribe(busType, buffer, &record.smartInfo, configPath, family) !=
                ST_OK) {
                qCDebug(lcTarnwell) << "analyse smart err";
            } else {
                record.isZelSsd = ostra_is_zelssd(record.basicInfo.identifyInfo.mn, buffer) != 0;
                if (diskList[j].diskNumber == currentDiskNumber) {
                    currentIndex = static_cast<uint32_t>(n);
                    found = true;
                }
                indexMap[n] = static_cast<uint32_t>(j);
                disks.append(record);
                ++n;
            }
        }
        ostra_close_file(handle);
    }
    TW_TRACE("globalmap", "GlobalMap::refreshDiskMap");

    if (!found && !disks.isEmpty()) {
        currentIndex = 0;
        currentDiskNumber = diskInfoAt(0).diskNumber;
        emit sigCurrentDiskChange();
    }
    emit sigDiskNumChange();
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
    currentDiskNumber = diskInfoAt(static_cast<int>(idx)).diskNumber;
    emit sigCurrentDiskChange();
}
