// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program finds its data folder and the benchmark child: in a build tree (beside the
// program) and in an installed tree (share/tarnwell and libexec/tarnwell beside bin/).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/datadir.h"

namespace {

// Creates the files named by the paths (relative to root); those ending in '*' become executables.
void makeTree(const QString &root, const QStringList &paths)
{
    for (QString path : paths) {
        const bool executable = path.endsWith(QLatin1Char('*'));
        if (executable) {
            path.chop(1);
        }
        const QString full = QDir(root).filePath(path);
        QVERIFY(QDir().mkpath(QFileInfo(full).absolutePath()));
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable) {
            permissions |= QFileDevice::ExeOwner;
        }
        QVERIFY(file.setPermissions(permissions));
    }
    QVERIFY(QDir().mkpath(QDir(root).filePath(QStringLiteral("usr/bin"))));
}

} // namespace

class DataDirTest : public QObject {
    Q_OBJECT

private slots:
    // Each row: which lookup, the files of the tree below usr/, and what the lookup from usr/bin finds.
    void lookup_data()
    {
        QTest::addColumn<bool>("child");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::newRow("data: build tree") << false << QStringList{"usr/bin/smart_config.json"} << "usr/bin";
        QTest::newRow("data: installed") << false << QStringList{"usr/share/tarnwell/smart_config.json"}
                                         << "usr/share/tarnwell";
        QTest::newRow("data: own folder first")
            << false << QStringList{"usr/bin/smart_config.json", "usr/share/tarnwell/smart_config.json"} << "usr/bin";
        QTest::newRow("data: share folder without the data")
            << false << QStringList{"usr/share/tarnwell/other.json"} << "";
        QTest::newRow("child: build tree")
            << true << QStringList{"usr/bin/diskspd/diskspd*"} << "usr/bin/diskspd/diskspd";
        QTest::newRow("child: installed")
            << true << QStringList{"usr/libexec/tarnwell/diskspd*"} << "usr/libexec/tarnwell/diskspd";
        QTest::newRow("child: build tree first")
            << true << QStringList{"usr/bin/diskspd/diskspd*", "usr/libexec/tarnwell/diskspd*"}
            << "usr/bin/diskspd/diskspd";
        QTest::newRow("child: not executable") << true << QStringList{"usr/libexec/tarnwell/diskspd"} << "";
        // The data folder of an installed tree holds data only.
        QTest::newRow("child: beside the installed data")
            << true << QStringList{"usr/share/tarnwell/diskspd/diskspd*"} << "";
        QTest::newRow("child: none") << true << QStringList{} << "";
    }

    void lookup()
    {
        QFETCH(bool, child);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QTemporaryDir root;
        makeTree(root.path(), files);
        const QString programDir = QDir(root.path()).filePath(QStringLiteral("usr/bin"));
        const QString found = child ? findBenchmarkChild(programDir) : findDataDir(programDir);
        QCOMPARE(found, expected.isEmpty() ? QString() : QDir(root.path()).filePath(expected));
    }
};

QTEST_GUILESS_MAIN(DataDirTest)
#include "datadir_test.moc"
