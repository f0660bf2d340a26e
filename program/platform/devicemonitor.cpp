// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/devicemonitor.h"

#include <QDebug>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>
#include <libudev.h>
#include <unistd.h>

#include "debuglog.h"

// Each step that fails returns early and leaves notifier_ null, which is what isActive() reads.
// Whatever was created by then stays in udev_ and monitor_ for the destructor to release.
DeviceMonitor::DeviceMonitor(QObject *parent, Source source) : QObject(parent)
{
    udev_ = udev_new();
    if (udev_ == nullptr) {
        qCDebug(lcTarnwell) << "device monitor: no udev";
        return;
    }
    // Events after udev has made the device node; the kernel's own where no udev daemon runs.
    if (source == Source::Auto) {
        source = ::access("/run/udev/control", F_OK) == 0 ? Source::Udev : Source::Kernel;
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, source == Source::Udev ? "udev" : "kernel");
    // The order matters: a null monitor stops the chain before it is used, and the filter is set
    // before receiving is enabled, so that it applies from the first event on.
    if (monitor_ == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        qCDebug(lcTarnwell) << "device monitor: cannot listen for disk events";
        return;
    }
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0) {
        return;
    }
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DeviceMonitor::readEvents);
}

DeviceMonitor::~DeviceMonitor()
{
    // The notifier has to go first, because it watches the descriptor that belongs to the monitor.
    // Left to QObject's own clean-up of children, it would outlive that descriptor. It may be null
    // here, which delete accepts.
    delete notifier_;
    if (monitor_ != nullptr) {
        udev_monitor_unref(monitor_);
    }
    if (udev_ != nullptr) {
        udev_unref(udev_);
    }
}

bool DeviceMonitor::isDiskArrivalOrRemoval(const QString &action, const QString &subsystem, const QString &devtype)
{
    return subsystem == QLatin1String("block") && devtype == QLatin1String("disk") &&
           (action == QLatin1String("add") || action == QLatin1String("remove"));
}

void DeviceMonitor::readEvents()
{
    // The socket is non-blocking: read every event that is queued.
    while (udev_device *device = udev_monitor_receive_device(monitor_)) {
        // The strings udev returns belong to the device, so they are copied before the unref below
        // releases it.
        const QString action = QString::fromUtf8(udev_device_get_action(device));
        const QString subsystem = QString::fromUtf8(udev_device_get_subsystem(device));
        const QString devtype = QString::fromUtf8(udev_device_get_devtype(device));
        const QString name = QString::fromUtf8(udev_device_get_sysname(device));
        udev_device_unref(device);
        // The monitor's filter goes by subsystem and type, not by action, so a "change" event of a
        // disk still gets this far and is dropped here.
        if (!isDiskArrivalOrRemoval(action, subsystem, devtype)) {
            continue;
        }
        qCDebug(lcTarnwell).noquote() << "device event:" << action << name;
        if (action == QLatin1String("add")) {
            emit diskArrived(name);
        } else {
            emit diskRemoved(name);
        }
    }
}

void DeviceMonitor::watchLabFile(const QString &path)
{
    // Only the first call with a path takes effect; the object follows one lab file for its whole
    // life.
    if (labWatch_ != nullptr || path.isEmpty()) {
        return;
    }
    // The absolute path is kept because it is later compared with the watcher's own list, and it
    // stays right if the working directory changes.
    labFile_ = QFileInfo(path).absoluteFilePath();
    labWatch_ = new QFileSystemWatcher(this);
    labSettle_ = new QTimer(this);
    labSettle_->setSingleShot(true);
    // Each change starts the timer anew, so the signal comes 100 ms after the last one: writes at
    // 0, 40 and 90 ms give a single signal at about 190 ms.
    labSettle_->setInterval(100);
    connect(labSettle_, &QTimer::timeout, this, [this]() {
        // A file replaced by a rename is a new file: watch it again.
        if (!labWatch_->files().contains(labFile_) && QFileInfo::exists(labFile_)) {
            labWatch_->addPath(labFile_);
        }
        qCDebug(lcTarnwell).noquote() << "lab file changed:" << labFile_;
        emit labFileChanged();
    });
    const auto changed = [this](const QString &) { labSettle_->start(); };
    connect(labWatch_, &QFileSystemWatcher::fileChanged, this, changed);
    // The folder tells of the file's replacement; other files there are no concern.
    connect(labWatch_, &QFileSystemWatcher::directoryChanged, this, [this](const QString &) {
        // While the file is still watched, fileChanged reports its edits. This branch is for a
        // file that was removed and has come back: the timer's handler then adds it to the watcher
        // again.
        const bool watched = labWatch_->files().contains(labFile_);
        if (!watched && QFileInfo::exists(labFile_)) {
            labSettle_->start();
        }
    });
    // A file that does not exist yet cannot be added; the folder's watch then notices its
    // creation.
    labWatch_->addPath(labFile_);
    labWatch_->addPath(QFileInfo(labFile_).absolutePath());
}
