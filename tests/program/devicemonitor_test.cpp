// SPDX-License-Identifier: GPL-3.0-or-later
// The device monitor fed real uevent messages over netlink: in a network namespace of its own, so
// that nothing on this machine hears them, a socket sends what the kernel sends for a disk, a
// partition and a network device; the monitor reports the disks only.
#include <QSignalSpy>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <linux/netlink.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/devicemonitor.h"

namespace {

constexpr unsigned kUdevGroup = 2; // the group udev sends to and its monitors listen on

// A uevent in the kernel's own form: "action@devpath" and the properties, each ending in a zero.
std::string uevent(const std::string &action, const std::string &devpath, const std::string &subsystem,
                   const std::string &devtype, int seqnum)
{
    const std::vector<std::string> fields = {
        action + "@" + devpath,
        "ACTION=" + action,
        "DEVPATH=" + devpath,
        "SUBSYSTEM=" + subsystem,
        devtype.empty() ? std::string("IFINDEX=2") : "DEVTYPE=" + devtype,
        "SEQNUM=" + std::to_string(seqnum),
    };
    std::string message;
    for (const auto &f : fields) {
        message += f;
        message.push_back('\0');
    }
    return message;
}

} // namespace

class DeviceMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A network namespace of this process alone: its netlink groups reach no other process.
        if (::unshare(CLONE_NEWNET) != 0) {
            QVERIFY2(errno == EPERM, strerror(errno));
            QSKIP("no network namespace of its own without the right to make one (run as root)");
        }
        sender_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
        QVERIFY(sender_ >= 0);
        sockaddr_nl own{};
        own.nl_family = AF_NETLINK;
        QCOMPARE(::bind(sender_, reinterpret_cast<sockaddr *>(&own), sizeof own), 0);
    }
    void cleanupTestCase()
    {
        if (sender_ >= 0) {
            ::close(sender_);
        }
    }

    void reportsDiskArrivalsAndRemovalsOnly()
    {
        DeviceMonitor monitor(nullptr, DeviceMonitor::Source::Udev);
        QVERIFY(monitor.isActive());
        QSignalSpy arrived(&monitor, &DeviceMonitor::diskArrived);
        QSignalSpy removed(&monitor, &DeviceMonitor::diskRemoved);

        const std::string disk = "/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sdz";
        int seqnum = 100;
        for (const std::string &message : {
                 uevent("add", disk, "block", "disk", ++seqnum),
                 uevent("add", disk + "/sdz1", "block", "partition", ++seqnum),
                 uevent("change", disk, "block", "disk", ++seqnum),
                 uevent("add", "/devices/virtual/net/dummy0", "net", "", ++seqnum),
                 uevent("remove", disk + "/sdz1", "block", "partition", ++seqnum),
                 uevent("remove", disk, "block", "disk", ++seqnum),
                 uevent("add", "/devices/virtual/nvme-subsystem/nvme-subsys0/nvme0n1", "block", "disk", ++seqnum),
             }) {
            QVERIFY(send(message));
        }
        // The messages arrive in order: once the last one is reported, every one before it has been
        // read.
        QVERIFY(arrived.wait(10000) || arrived.count() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 2, 10000);
        QCOMPARE(arrived.at(0).at(0).toString(), QStringLiteral("sdz"));
        QCOMPARE(arrived.at(1).at(0).toString(), QStringLiteral("nvme0n1"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("sdz"));
    }

private:
    bool send(const std::string &message)
    {
        sockaddr_nl group{};
        group.nl_family = AF_NETLINK;
        group.nl_groups = kUdevGroup;
        return ::sendto(sender_, message.data(), message.size(), 0, reinterpret_cast<sockaddr *>(&group),
                        sizeof group) == static_cast<ssize_t>(message.size());
    }

    int sender_ = -1;
};

QTEST_GUILESS_MAIN(DeviceMonitorTest)
#include "devicemonitor_test.moc"
