// SPDX-License-Identifier: GPL-3.0-or-later
// The S.M.A.R.T. page's copy read back from the X clipboard by another program (xclip), on a real
// X server (run under xvfb-run with the xcb platform).
#include <QEventLoop>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <cstring>

#include "Smart/smartwidget.h"
#include "globalmap.h"

namespace {

SmartAttr nvmeAttr(uint8_t id, const char *describe, uint8_t raw0)
{
    SmartAttr a{};
    a.id = id;
    a.raw[0] = raw0;
    a.rawValue = raw0;
    std::strncpy(a.describe, describe, sizeof a.describe - 1);
    return a;
}

// xclip's view of the clipboard. The page owns the selection and answers xclip's request from the
// event loop, so the loop runs while xclip does.
QString clipboardSeenByXclip()
{
    QProcess xclip;
    QEventLoop loop;
    QObject::connect(&xclip, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&xclip, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    loop.exec();
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished();
        return QStringLiteral("<xclip did not finish>");
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace

class SmartClipboardX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        GlobalMap *map = GlobalMap::instance();
        map->resetForTesting();
        CachedDisk disk;
        disk.basicInfo.busType = BUS_NVME;
        disk.smartInfo.attrCount = 2;
        disk.smartInfo.attrs[0] = nvmeAttr(0x01, "Critical Warning", 0);
        disk.smartInfo.attrs[1] = nvmeAttr(0xC2, "温度", 0x1F);
        map->disks.append(disk);
        map->indexMap[0] = 0;
    }

    void copy_data()
    {
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<QString>("expected");
        // Decimal identifiers, the NVMe field's name as the page shows it.
        QTest::newRow("whole table") << -1
                                     << QStringLiteral("1 严重警告 00 00 00 00 00 00  \n"
                                                       "194 温度 00 00 00 00 00 1F  \n");
        QTest::newRow("second row selected") << 1 << QStringLiteral("194 温度 00 00 00 00 00 1F  \n");
    }

    void copy()
    {
        QFETCH(int, selectedRow);
        QFETCH(QString, expected);
        smartWidget page;
        page.show();
        GlobalMap::instance()->setCurrentIndex(0);
        if (selectedRow >= 0) {
            page.tableView()->selectRow(selectedRow);
        }
        page.copyBtClicked();
        QCOMPARE(clipboardSeenByXclip(), expected);
    }
};

QTEST_MAIN(SmartClipboardX11)
#include "smart_clipboard_x11.moc"
